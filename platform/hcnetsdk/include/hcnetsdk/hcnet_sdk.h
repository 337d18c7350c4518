#pragma once

/*
 * Our stand-in for the recorder vendor's network library: the calls the
 * Hikvision plug-in makes and the record layouts it reads, served by simulated
 * recorders that live in the calling process (see hiksim_control.h).
 *
 * Conventions of the vendor library kept here: a call succeeds with a nonzero
 * result or a handle other than -1; after a failure NET_DVR_GetLastError gives
 * the error code of the calling thread (0: no error recorded).
 */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define HCNET_API __attribute__((visibility("default")))

#define HC_INVALID_HANDLE (-1)

/* Data types passed to a live-stream data callback. */
#define HC_DATA_STREAM_HEADER 1 /* the 40-byte stream header, once, first */
#define HC_DATA_STREAM 2        /* a block of the program stream */

/* Audio modes of NET_DVR_SetAudioMode. */
#define HC_AUDIO_MODE_SHARED 2

/* Error codes the simulated recorders report (the vendor's numbering). */
#define HC_ERR_NONE 0
#define HC_ERR_PASSWORD 1
#define HC_ERR_NOT_INITIALISED 3
#define HC_ERR_CHANNEL 4
#define HC_ERR_CONNECT 7
#define HC_ERR_ORDER 12
#define HC_ERR_PARAMETER 17
#define HC_ERR_NOT_SUPPORTED 23
#define HC_ERR_CREATE_FILE 34
#define HC_ERR_BUFFER_TOO_SMALL 43
#define HC_ERR_NO_SUCH_USER_ID 47
#define HC_ERR_NO_FILE 72 /* nothing recorded in the range */

/* Device information filled by NET_DVR_Login_V30 (80 bytes). */
typedef struct HcDeviceInfo {
    uint8_t serialNumber[48]; /* 0: NUL-padded text */
    uint8_t alarmInCount;     /* 48 */
    uint8_t alarmOutCount;    /* 49 */
    uint8_t diskCount;        /* 50 */
    uint8_t deviceType;       /* 51 */
    uint8_t analogChanCount;  /* 52 */
    uint8_t firstAnalogChan;  /* 53 */
    uint8_t audioChanCount;   /* 54 */
    uint8_t ipChanCountLow;   /* 55: low byte of the IP channel count */
    uint8_t reserved1[11];    /* 56 */
    uint8_t firstTalkChan;    /* 67: first digital voice-talk channel */
    uint8_t ipChanCountHigh;  /* 68: high byte of the IP channel count */
    uint8_t reserved2[11];    /* 69 */
} HcDeviceInfo;

/* NET_DVR_GetDVRConfig command: the IP-channel configuration (50792 bytes). */
#define HC_GET_IPCHAN_CONFIG 1062
#define HC_IPCHAN_CONFIG_SIZE 50792

typedef struct HcIpChanConfig {
    uint32_t size;            /* 0: HC_IPCHAN_CONFIG_SIZE */
    uint8_t reserved1[12];    /* 4 */
    int32_t firstDigitalChan; /* 16: number of the first IP channel */
    uint8_t reserved2[HC_IPCHAN_CONFIG_SIZE - 20];
} HcIpChanConfig;

/* What NET_DVR_RealPlay_V40 opens. Zero every field not used. */
typedef struct HcPreviewInfo {
    int32_t channel;             /* 0 */
    uint32_t streamType;         /* 4: 0 main stream, 1 sub stream */
    uint32_t linkMode;           /* 8: 0 TCP */
    uint32_t reserved1;          /* 12 */
    uintptr_t window;            /* 16: X11 window to draw into, 0 none */
    uint32_t displayBufferCount; /* 24 */
    uint32_t blocked;            /* 28: 1 waits for the stream to be set up */
    uint8_t passbackRecord;      /* 32 */
    uint8_t previewMode;         /* 33 */
    uint8_t protocolType;        /* 34 */
    uint8_t reserved2[221];      /* 35: the record is 256 bytes */
} HcPreviewInfo;

/* Local time of the recorder (24 bytes). */
typedef struct HcTime {
    uint32_t year;
    uint32_t month;
    uint32_t day;
    uint32_t hour;
    uint32_t minute;
    uint32_t second;
} HcTime;

/* Answers of NET_DVR_FindNextFile_V40. */
#define HC_FIND_FOUND 1000     /* one record filled */
#define HC_FIND_NO_MORE 1001   /* the search is done */
#define HC_FIND_SEARCHING 1002 /* nothing yet: ask again */

/* What NET_DVR_FindFile_V40 looks for (160 bytes). Zero every field not used. */
typedef struct HcFileCond {
    int32_t channel;        /* 0 */
    uint32_t fileType;      /* 4: 0xFF all */
    uint32_t lockState;     /* 8: 0xFF all */
    uint32_t useCardNumber; /* 12 */
    uint8_t cardNumber[32]; /* 16 */
    HcTime begin;           /* 48 */
    HcTime end;             /* 72 */
    uint8_t reserved1[2];   /* 96 */
    uint8_t quickSearch;    /* 98: 1 answers from the recorder's index */
    uint8_t reserved2[61];  /* 99 */
} HcFileCond;

/* One record of a search (160 bytes). */
typedef struct HcFindData {
    char fileName[100];  /* 0: NUL-terminated */
    HcTime begin;        /* 100 */
    HcTime end;          /* 124 */
    uint32_t fileSize;   /* 148: bytes; 0xFFFFFFFF for 4 GiB and more */
    uint8_t reserved[8]; /* 152 */
} HcFindData;

/* What NET_DVR_PlayBackByTime_V40 plays (160 bytes). Zero every field not used. */
#pragma pack(push, 4)
typedef struct HcPlayCond {
    uint32_t size;         /* 0: 160 */
    uint32_t streamIdSize; /* 4: 72 */
    uint8_t streamId[32];  /* 8 */
    int32_t channel;       /* 40 */
    uint8_t reserved1[32]; /* 44 */
    HcTime begin;          /* 76 */
    HcTime end;            /* 100 */
    uintptr_t window;      /* 124: X11 window to draw into, 0 none */
    uint8_t reserved2[28]; /* 132 */
} HcPlayCond;
#pragma pack(pop)

/* What NET_DVR_GetFileByTime_V40 downloads (116 bytes). */
typedef struct HcDownloadCond {
    int32_t channel;      /* 0 */
    HcTime begin;         /* 4 */
    HcTime end;           /* 28 */
    uint8_t reserved[64]; /* 52 */
} HcDownloadCond;

/* Commands of NET_DVR_PlayBackControl_V40. */
#define HC_PLAY_START 1 /* playbacks and downloads: start sending */
#define HC_PLAY_PAUSE 3
#define HC_PLAY_RESUME 4
#define HC_PLAY_FAST 5 /* double the speed, up to 16 times */
#define HC_PLAY_SLOW 6 /* halve the speed, down to 1/16 */
#define HC_PLAY_NORMAL 7
#define HC_PLAY_FRAME 8 /* one frame, then paused */
#define HC_PLAY_START_AUDIO 9
#define HC_PLAY_STOP_AUDIO 10

/* Download positions besides 0 to 100. */
#define HC_DOWNLOAD_FAILED 200 /* the transfer broke off */

/* Receives a playback's stream on the library's own thread: data type 1 (the
   header) once, then data type 2 blocks. */
typedef void (*HcPlayDataCallback)(int32_t playHandle, uint32_t dataType, uint8_t* buffer, uint32_t size, void* user);

/* Receives the stream of a live play on the library's own thread. */
typedef void (*HcRealDataCallback)(int32_t realHandle, uint32_t dataType, uint8_t* buffer, uint32_t size, void* user);

HCNET_API int32_t NET_DVR_Init(void);
HCNET_API int32_t NET_DVR_Cleanup(void);
HCNET_API int32_t NET_DVR_SetAudioMode(uint32_t mode);
HCNET_API uint32_t NET_DVR_GetLastError(void);

/* Gives a user id (0 or more), or -1. */
HCNET_API int32_t NET_DVR_Login_V30(const char* host, uint16_t port, const char* user, const char* password,
                                    HcDeviceInfo* info);
HCNET_API int32_t NET_DVR_Logout(int32_t userId);

HCNET_API int32_t NET_DVR_GetDVRConfig(int32_t userId, uint32_t command, int32_t channel, void* buffer,
                                       uint32_t bufferSize, uint32_t* returned);

/* Gives a play handle (0 or more), or -1. Without a callback nothing is delivered. */
HCNET_API int32_t NET_DVR_RealPlay_V40(int32_t userId, const HcPreviewInfo* preview, HcRealDataCallback callback,
                                       void* user);
/* Returns once the play's thread has delivered its last block. */
HCNET_API int32_t NET_DVR_StopRealPlay(int32_t realHandle);
HCNET_API int32_t NET_DVR_MakeKeyFrame(int32_t userId, int32_t channel);

/* Record search: a search handle, or -1. */
HCNET_API int32_t NET_DVR_FindFile_V40(int32_t userId, const HcFileCond* cond);
/* HC_FIND_FOUND with data filled, HC_FIND_SEARCHING, HC_FIND_NO_MORE, or -1. */
HCNET_API int32_t NET_DVR_FindNextFile_V40(int32_t findHandle, HcFindData* data);
HCNET_API int32_t NET_DVR_FindClose_V30(int32_t findHandle);

/* Playback of a time range: a playback handle, or -1. Silent until started by
   NET_DVR_PlayBackControl_V40 with HC_PLAY_START. */
HCNET_API int32_t NET_DVR_PlayBackByTime_V40(int32_t userId, const HcPlayCond* cond);
HCNET_API int32_t NET_DVR_SetPlayDataCallBack_V40(int32_t playHandle, HcPlayDataCallback callback, void* user);
/* Controls a playback or a download (HC_PLAY_*). */
HCNET_API int32_t NET_DVR_PlayBackControl_V40(int32_t playHandle, uint32_t command, const void* in, uint32_t inSize,
                                              void* out, uint32_t* outSize);
/* The recorder time of the picture the playback shows now. */
HCNET_API int32_t NET_DVR_GetPlayBackOsdTime(int32_t playHandle, HcTime* time);
HCNET_API int32_t NET_DVR_PlayBackCaptureFile(int32_t playHandle, const char* path);
/* Returns once the playback's thread has made its last callback. */
HCNET_API int32_t NET_DVR_StopPlayBack(int32_t playHandle);

/* Download of a time range into a file: a handle, or -1. Writes nothing until
   started by NET_DVR_PlayBackControl_V40 with HC_PLAY_START. */
HCNET_API int32_t NET_DVR_GetFileByTime_V40(int32_t userId, const char* path, const HcDownloadCond* cond);
/* Percent written (100 once the file is complete), HC_DOWNLOAD_FAILED, or -1. */
HCNET_API int32_t NET_DVR_GetDownloadPos(int32_t downloadHandle);
HCNET_API int32_t NET_DVR_StopGetFile(int32_t downloadHandle);

#ifdef __cplusplus
}

static_assert(sizeof(HcDeviceInfo) == 80, "device information is 80 bytes");
static_assert(offsetof(HcDeviceInfo, analogChanCount) == 52, "layout");
static_assert(offsetof(HcDeviceInfo, firstAnalogChan) == 53, "layout");
static_assert(offsetof(HcDeviceInfo, ipChanCountLow) == 55, "layout");
static_assert(offsetof(HcDeviceInfo, firstTalkChan) == 67, "layout");
static_assert(offsetof(HcDeviceInfo, ipChanCountHigh) == 68, "layout");
static_assert(sizeof(HcIpChanConfig) == HC_IPCHAN_CONFIG_SIZE, "IP-channel configuration size");
static_assert(offsetof(HcIpChanConfig, firstDigitalChan) == 16, "layout");
static_assert(sizeof(HcPreviewInfo) == 256, "preview record size");
static_assert(sizeof(HcTime) == 24, "time record size");
static_assert(sizeof(HcFileCond) == 160, "search condition size");
static_assert(offsetof(HcFileCond, begin) == 48, "layout");
static_assert(offsetof(HcFileCond, end) == 72, "layout");
static_assert(offsetof(HcFileCond, quickSearch) == 98, "layout");
static_assert(sizeof(HcFindData) == 160, "search record size");
static_assert(offsetof(HcFindData, fileSize) == 148, "layout");
static_assert(sizeof(HcPlayCond) == 160, "playback record size");
static_assert(offsetof(HcPlayCond, channel) == 40, "layout");
static_assert(offsetof(HcPlayCond, begin) == 76, "layout");
static_assert(offsetof(HcPlayCond, end) == 100, "layout");
static_assert(offsetof(HcPlayCond, window) == 124, "layout");
static_assert(sizeof(HcDownloadCond) == 116, "download condition size");
static_assert(offsetof(HcDownloadCond, begin) == 4, "layout");
static_assert(offsetof(HcDownloadCond, end) == 28, "layout");
#endif

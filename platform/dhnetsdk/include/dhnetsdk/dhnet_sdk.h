#pragma once

/*
 * Our stand-in for the second recorder make's network library: the calls the
 * Dahua plug-in makes and the record layouts it reads, served by simulated
 * recorders that live in the calling process (see dhsim_control.h).
 *
 * Conventions kept here: a call succeeds with a nonzero result (a login id
 * or play handle is never 0); after a failure CLIENT_GetLastError gives the
 * calling thread's error code, one of the 0x8000xxxx codes below (0: none
 * recorded). Streams are our "DHAV" framing (media/dhav), H.264 inside.
 */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DHNET_API __attribute__((visibility("default")))

/* Data type passed to a real-play data callback: a block of the stream. */
#define DH_DATA_STREAM 0

/* Stream types of CLIENT_StartRealPlay. */
#define DH_STREAM_MAIN 0
#define DH_STREAM_MAIN_WINDOW 2 /* the main stream, as plays drawn into a window ask for it */
#define DH_STREAM_SUB 3

/* Error codes the simulated recorders report (as unsigned 32-bit values). */
#define DH_ERR_NONE 0u
#define DH_ERR_NETWORK 0x80000002u        /* nothing answers at that address and port */
#define DH_ERR_INVALID_HANDLE 0x80000004u /* no such login id or play handle */
#define DH_ERR_OPEN_CHANNEL 0x80000005u   /* the device has no such channel or stream */
#define DH_ERR_PARAMETER 0x80000007u
#define DH_ERR_NOT_INITIALISED 0x80000008u
#define DH_ERR_NOT_SUPPORTED 0x80000017u
#define DH_ERR_PASSWORD 0x80000064u /* wrong password */
#define DH_ERR_NO_USER 0x80000065u  /* no such user on the device */

typedef uint32_t DhWindow; /* an X11 window id; 0 for none */

/* The device information a login fills in. */
typedef struct DhDeviceInfo {
    uint8_t serialNumber[48];
    uint8_t alarmInCount;
    uint8_t alarmOutCount;
    uint8_t diskCount;
    uint8_t deviceType;
    uint8_t channelCount; /* byte 52 */
    uint8_t reserved[11];
} DhDeviceInfo;

/* Called when a device drops a login, and when it comes back. */
typedef void (*DhDisconnectCallback)(int32_t loginId, const char* host, int32_t port, void* user);
typedef void (*DhReconnectCallback)(int32_t loginId, const char* host, int32_t port, void* user);
/* A block of a live stream, on the play's own thread. */
typedef void (*DhRealDataCallback)(int32_t realHandle, uint32_t dataType, uint8_t* data, uint32_t size, int32_t param,
                                   void* user);

/* Starts the library (reading the simulated recorders on first use). */
DHNET_API int32_t CLIENT_Init(DhDisconnectCallback onDisconnect, void* user);
/* Stops every play and ends every login; the recorders stay. */
DHNET_API void CLIENT_Cleanup(void);
DHNET_API void CLIENT_SetAutoReconnect(DhReconnectCallback onReconnect, void* user);
DHNET_API uint32_t CLIENT_GetLastError(void);

/* Login id, or 0 with the reason in *error (when not null) and the last error. */
DHNET_API int32_t CLIENT_Login(const char* host, uint16_t port, const char* user, const char* password,
                               DhDeviceInfo* info, int32_t* error);
DHNET_API int32_t CLIENT_Logout(int32_t loginId);

/* A live play of a channel (1 to the channel count) and stream type. The
   blocks go to onData, which gets user as its last argument, and are drawn
   into the window when one is given; without either nothing is sent.
   reserved must be 0. Answers within waitMs, or fails. */
DHNET_API int32_t CLIENT_StartRealPlay(int32_t loginId, int32_t channel, DhWindow window, int32_t streamType,
                                       DhRealDataCallback onData, int32_t reserved, void* user, uint32_t waitMs);
/* When it returns, the play's callback has returned for good. */
DHNET_API int32_t CLIENT_StopRealPlay(int32_t realHandle);
DHNET_API int32_t CLIENT_MakeKeyFrame(int32_t loginId, int32_t channel, int32_t subStream);

/* ---- Recordings: search, playback and download by time ---- */

#define DH_ERR_NO_RECORD 0x80000018u  /* the range holds no recording */
#define DH_ERR_FILE 0x80000013u       /* a local file cannot be created */
#define DH_ERR_WRITE_FILE 0x8000014Du /* a download's file refused its bytes */

/* Recorder time, its local clock without time zone. */
typedef struct DhTime {
    uint32_t year;
    uint32_t month;
    uint32_t day;
    uint32_t hour;
    uint32_t minute;
    uint32_t second;
} DhTime;

/* One recording a search finds: 196 bytes. */
typedef struct DhRecordFile {
    uint32_t channel;      /* 0 */
    char fileName[128];    /* 4: the recorder's name for it */
    uint32_t size;         /* 132: bytes of the whole recording */
    DhTime begin;          /* 136 */
    DhTime end;            /* 160 */
    uint32_t driveNo;      /* 184 */
    uint32_t startCluster; /* 188 */
    uint8_t recordType;    /* 192: 0 ordinary */
    uint8_t importance;    /* 193 */
    uint8_t reserved;      /* 194 */
    uint8_t flag;          /* 195: nonzero for a part the recorder lists but cannot play back */
} DhRecordFile;

/* Progress of a playback or download: total and done so far. */
typedef void (*DhPosCallback)(int32_t handle, uint32_t total, uint32_t done, void* user);
/* A block of a played-back range on the playback's own thread; answer 1. */
typedef int32_t (*DhPlayDataCallback)(int32_t handle, uint32_t dataType, uint8_t* data, uint32_t size, void* user);

/* A search of a channel's recordings touching [begin, end). fileType 0 is
   every kind; cardNo must be null; byTime must be 1. Find next answers 1 with
   the record filled, 0 after the last one. */
DHNET_API int32_t CLIENT_FindFile(int32_t loginId, int32_t channel, int32_t fileType, const char* cardNo,
                                  const DhTime* begin, const DhTime* end, int32_t byTime, uint32_t waitMs);
DHNET_API int32_t CLIENT_FindNextFile(int32_t findHandle, DhRecordFile* record);
DHNET_API int32_t CLIENT_FindClose(int32_t findHandle);

/* A playback of [begin, end) to onData (with window 0) or drawn into a
   window; it starts at once. */
DHNET_API int32_t CLIENT_PlayBackByTimeEx(int32_t loginId, int32_t channel, const DhTime* begin, const DhTime* end,
                                          DhWindow window, DhPosCallback onPos, void* posUser,
                                          DhPlayDataCallback onData, void* dataUser);
DHNET_API int32_t CLIENT_PlayBackByTime(int32_t loginId, int32_t channel, const DhTime* begin, const DhTime* end,
                                        DhWindow window, DhPosCallback onPos, void* posUser);
/* When it returns, the playback's callback has returned for good. */
DHNET_API int32_t CLIENT_StopPlayBack(int32_t playHandle);
DHNET_API int32_t CLIENT_PausePlayBack(int32_t playHandle, int32_t pause);
/* Speed steps of a power of two, 1/16 to 16 times; beyond, they fail. */
DHNET_API int32_t CLIENT_FastPlayBack(int32_t playHandle);
DHNET_API int32_t CLIENT_SlowPlayBack(int32_t playHandle);
DHNET_API int32_t CLIENT_NormalPlayBack(int32_t playHandle);
/* stop 0: pause and show one more frame; stop 1: leave single steps. */
DHNET_API int32_t CLIENT_StepPlayBack(int32_t playHandle, int32_t stop);
/* To offsetSeconds from the range's begin; offsetBytes must be 0xFFFFFFFF. */
DHNET_API int32_t CLIENT_SeekPlayBack(int32_t playHandle, uint32_t offsetSeconds, uint32_t offsetBytes);
/* The recorder time of the frame shown (or last sent), and the range. */
DHNET_API int32_t CLIENT_GetPlayBackOsdTime(int32_t playHandle, DhTime* shown, DhTime* begin, DhTime* end);

/* Writes [begin, end) of a channel into a local file; recordType 0 is every
   kind. */
DHNET_API int32_t CLIENT_DownloadByTime(int32_t loginId, int32_t channel, int32_t recordType, const DhTime* begin,
                                        const DhTime* end, const char* path, DhPosCallback onPos, void* user);
/* total in bytes (0xFFFFFFFF for 4 GiB and more), done in KiB; done equals
   total once the file is complete. After a write to the file failed it
   fails with DH_ERR_WRITE_FILE (once the position it ended at was given). */
DHNET_API int32_t CLIENT_GetDownloadPos(int32_t downloadHandle, uint32_t* total, uint32_t* done);
/* Returns once the file is closed. */
DHNET_API int32_t CLIENT_StopDownload(int32_t downloadHandle);

/* ---- Extras of a play drawn into a window (live or playback handle) ---- */

/* A JPEG of the picture shown. */
DHNET_API int32_t CLIENT_CapturePicture(int32_t playHandle, const char* path);
/* Live handles: the stream as the device sends it, into a local file. */
DHNET_API int32_t CLIENT_SaveRealData(int32_t realHandle, const char* path);
DHNET_API int32_t CLIENT_StopSaveRealData(int32_t realHandle);
/* The sound of one play at a time; closing takes no handle. */
DHNET_API int32_t CLIENT_OpenSound(int32_t playHandle);
DHNET_API int32_t CLIENT_CloseSound(void);

/* ---- Pan/tilt/zoom head of a channel ---- */

#define DH_PTZ_UP 0
#define DH_PTZ_DOWN 1
#define DH_PTZ_LEFT 2
#define DH_PTZ_RIGHT 3
#define DH_PTZ_ZOOM_IN 4
#define DH_PTZ_ZOOM_OUT 6
#define DH_PTZ_GOTO_PRESET 10 /* value: the preset */
#define DH_PTZ_SET_PRESET 11  /* value: the preset */

/* Movements start with stop 0 at speed value (1 to 7) and end with stop 1;
   presets ignore stop. */
DHNET_API int32_t CLIENT_PTZControl(int32_t loginId, int32_t channel, uint32_t code, int32_t stop, int32_t value);

/* ---- Voice talk with the recorder ---- */

typedef void (*DhTalkDataCallback)(int32_t talkHandle, uint8_t* data, uint32_t size, void* user);
/* Chooses how the next talk is carried; mode and reserved 0. */
DHNET_API int32_t CLIENT_SetTalkMode(int32_t loginId, int32_t mode, int32_t reserved);
/* One talk per login at a time. */
DHNET_API int32_t CLIENT_StartTalk(int32_t loginId, DhTalkDataCallback onData, void* user);
DHNET_API int32_t CLIENT_StopTalk(int32_t talkHandle);

/* ---- Configuration, held per channel ---- */

#define DH_CONFIG_CHANNEL 3     /* DhChannelConfig */
#define DH_CONFIG_RECORD_PLAN 5 /* DhRecordPlanConfig */
#define DH_CONFIG_CLOCK 8       /* DhTime, channel 0 */

/* Command 3: 340 bytes; the channel's name (GBK, NUL-terminated) first. */
typedef struct DhChannelConfig {
    char name[32];
    uint8_t reserved[308];
} DhChannelConfig;

/* One period of a day's recording. */
typedef struct DhRecordPeriod {
    int32_t flags; /* bit 2 (value 4): enabled */
    int32_t beginHour, beginMinute, beginSecond;
    int32_t endHour, endMinute, endSecond;
} DhRecordPeriod;

/* Command 5: 1184 bytes; 7 days (Sunday first) of 6 periods from byte 4. */
typedef struct DhRecordPlanConfig {
    uint32_t size; /* 1184 */
    DhRecordPeriod periods[7][6];
    uint8_t reserved[4];
} DhRecordPlanConfig;

/* A configuration record of a channel into buffer; size must be the
   command's record size; *returned gets the bytes written. */
DHNET_API int32_t CLIENT_GetDevConfig(int32_t loginId, uint32_t command, int32_t channel, void* buffer, uint32_t size,
                                      uint32_t* returned, uint32_t waitMs);
DHNET_API int32_t CLIENT_SetDevConfig(int32_t loginId, uint32_t command, int32_t channel, const void* buffer,
                                      uint32_t size, uint32_t waitMs);

#ifdef __cplusplus
}
#endif

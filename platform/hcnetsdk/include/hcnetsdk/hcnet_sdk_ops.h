#pragma once

/*
 * The control side of our stand-in for the recorder vendor's network library:
 * pan/tilt/zoom heads, capture and saving of a live play, sound share, voice
 * talk, configuration records and the decoder-device (matrix) calls. Same
 * conventions as hcnet_sdk.h.
 */

#include <hcnetsdk/hcnet_sdk.h>

#ifdef __cplusplus
extern "C" {
#endif

/* PTZ commands of NET_DVR_PTZControl_Other and NET_DVR_PTZControlWithSpeed. */
#define HC_PTZ_LIGHT_ON 2
#define HC_PTZ_ZOOM_IN 11
#define HC_PTZ_ZOOM_OUT 12
#define HC_PTZ_FOCUS_NEAR 13
#define HC_PTZ_FOCUS_FAR 14
#define HC_PTZ_IRIS_OPEN 15
#define HC_PTZ_IRIS_CLOSE 16
#define HC_PTZ_TILT_UP 21
#define HC_PTZ_TILT_DOWN 22
#define HC_PTZ_PAN_LEFT 23
#define HC_PTZ_PAN_RIGHT 24
#define HC_PTZ_UP_LEFT 25
#define HC_PTZ_UP_RIGHT 26
#define HC_PTZ_DOWN_LEFT 27
#define HC_PTZ_DOWN_RIGHT 28
#define HC_PTZ_PAN_AUTO 29

/* Preset commands of NET_DVR_PTZPreset. */
#define HC_PRESET_SET 8
#define HC_PRESET_CLEAR 9
#define HC_PRESET_GOTO 39
#define HC_PRESET_MAX 255

/* NET_DVR_SetDVRConfig command: the recorder clock (an HcTime). */
#define HC_SET_TIME_CONFIG 119

/* Channel-name overlay (77140 bytes), read with 6179 and written with 6180. */
#define HC_GET_PIC_CONFIG 6179
#define HC_SET_PIC_CONFIG 6180
#define HC_PIC_CONFIG_SIZE 77140
#define HC_CHAN_NAME_SIZE 32

typedef struct HcPicConfig {
    uint32_t size;                          /* 0 */
    uint8_t channelName[HC_CHAN_NAME_SIZE]; /* 4: NUL-padded GBK text */
    uint8_t reserved1[68];                  /* 36 */
    uint32_t showChannelName;               /* 104 */
    uint16_t nameX;                         /* 108 */
    uint16_t nameY;                         /* 110 */
    uint8_t reserved2[HC_PIC_CONFIG_SIZE - 112];
} HcPicConfig;

/* Weekly record plan (508 bytes), read with 1004 and written with 1005. */
#define HC_GET_RECORD_CONFIG 1004
#define HC_SET_RECORD_CONFIG 1005
#define HC_RECORD_CONFIG_SIZE 508
#define HC_DAYS 7
#define HC_DAY_PERIODS 8

typedef struct HcRecordAllDay {
    uint16_t allDay; /* nonzero: records the whole day */
    uint8_t recordType;
    uint8_t reserved;
} HcRecordAllDay;

typedef struct HcRecordPeriod {
    uint8_t startHour;
    uint8_t startMinute;
    uint8_t stopHour;
    uint8_t stopMinute;
    uint8_t recordType;
    uint8_t reserved[3];
} HcRecordPeriod;

typedef struct HcRecordConfig {
    uint32_t size;                                    /* 0 */
    uint32_t recordEnabled;                           /* 4 */
    HcRecordAllDay allDay[HC_DAYS];                   /* 8 + 4d */
    HcRecordPeriod schedule[HC_DAYS][HC_DAY_PERIODS]; /* 36 + 64d */
    uint8_t reserved[24];                             /* 484 */
} HcRecordConfig;

/* NET_DVR_GetDeviceAbility type: the decoder channels of a decoder device. */
#define HC_DECODER_ABILITY 512
#define HC_DECODER_ABILITY_SIZE 276

typedef struct HcDecoderAbility {
    uint32_t size;            /* 0 */
    uint8_t decoderChanCount; /* 4 */
    uint8_t firstDecoderChan; /* 5 */
    uint8_t videoOutCount;    /* 6: decoder channels wired to an output */
    uint8_t reserved[269];    /* 7 */
} HcDecoderAbility;

/* Source makers of a decoder's stream source. */
#define HC_FACTORY_HIKVISION 0
#define HC_FACTORY_DAHUA 14

#define HC_SOURCE_HOST_SIZE 64
#define HC_SOURCE_USER_SIZE 32
#define HC_SOURCE_PASSWORD_SIZE 16

/* Where a decoder channel takes its stream from (264 bytes). */
typedef struct HcStreamSource {
    uint8_t reserved1[112];                 /* 0 */
    uint32_t channel;                       /* 112 */
    uint8_t reserved2[24];                  /* 116 */
    char host[HC_SOURCE_HOST_SIZE];         /* 140: NUL-terminated */
    uint16_t port;                          /* 204 */
    uint8_t reserved3;                      /* 206 */
    uint8_t transProtocol;                  /* 207: 0 TCP */
    uint8_t streamType;                     /* 208 */
    uint8_t factoryType;                    /* 209 */
    uint8_t channelKind;                    /* 210: 2 a recorder's channel */
    uint8_t reserved4[2];                   /* 211 */
    uint8_t streamMode;                     /* 213: 4 pulled from the device */
    uint8_t reserved5[2];                   /* 214 */
    char user[HC_SOURCE_USER_SIZE];         /* 216: NUL-terminated */
    char password[HC_SOURCE_PASSWORD_SIZE]; /* 248: NUL-terminated */
} HcStreamSource;

/* NET_DVR_MatrixStartDynamic_V41's record (372 bytes). */
#define HC_DYNAMIC_DECODE_SIZE 372
typedef struct HcDynamicDecode {
    uint32_t size;          /* 0 */
    uint8_t streamMode;     /* 4: 1 from a device */
    uint8_t reserved1[3];   /* 5 */
    HcStreamSource source;  /* 8 */
    uint8_t reserved2[100]; /* 272 */
} HcDynamicDecode;

/* NET_DVR_MatrixSetLoopDecChanInfo_V41's record (19480 bytes). */
#define HC_LOOP_DECODE_SIZE 19480
#define HC_LOOP_SOURCES 64
typedef struct HcLoopEntry {
    uint8_t enabled;       /* 0 */
    uint8_t streamMode;    /* 1: 1 from a device */
    uint8_t reserved1[2];  /* 2 */
    HcStreamSource source; /* 4 */
    uint8_t reserved2[36]; /* 268 */
} HcLoopEntry;

typedef struct HcLoopDecode {
    uint32_t size;                        /* 0 */
    uint32_t pollInterval;                /* 4: seconds */
    HcLoopEntry entries[HC_LOOP_SOURCES]; /* 8 */
    uint8_t reserved[16];                 /* 19464 */
} HcLoopDecode;

/* Receives a voice talk's audio; unused by the simulated recorders. */
typedef void (*HcVoiceDataCallback)(int32_t talkHandle, char* buffer, uint32_t size, uint8_t flag, void* user);

/* Heads: `stop` 0 starts (or keeps) the movement, 1 stops it. */
HCNET_API int32_t NET_DVR_PTZControl_Other(int32_t userId, int32_t channel, uint32_t command, uint32_t stop);
HCNET_API int32_t NET_DVR_PTZControlWithSpeed(int32_t realHandle, uint32_t command, uint32_t stop, uint32_t speed);
HCNET_API int32_t NET_DVR_PTZPreset(int32_t realHandle, uint32_t command, uint32_t preset);

/* Capture of the picture a live play shows in its window (mode 1: JPEG). */
HCNET_API int32_t NET_DVR_SetCapturePictureMode(uint32_t mode);
HCNET_API int32_t NET_DVR_CapturePicture(int32_t realHandle, const char* path);
HCNET_API int32_t NET_DVR_SaveRealData(int32_t realHandle, const char* path);
HCNET_API int32_t NET_DVR_StopSaveRealData(int32_t realHandle);
HCNET_API int32_t NET_DVR_OpenSoundShare(int32_t realHandle);
HCNET_API int32_t NET_DVR_CloseSoundShare(int32_t realHandle);

/* Voice talk: a talk handle, or -1. */
HCNET_API int32_t NET_DVR_StartVoiceCom_V30(int32_t userId, uint32_t channel, int32_t needEncodedData,
                                            HcVoiceDataCallback callback, void* user);
HCNET_API int32_t NET_DVR_StopVoiceCom(int32_t talkHandle);

HCNET_API int32_t NET_DVR_SetDVRConfig(int32_t userId, uint32_t command, int32_t channel, const void* buffer,
                                       uint32_t bufferSize);
HCNET_API int32_t NET_DVR_GetDeviceAbility(int32_t userId, uint32_t type, const void* in, uint32_t inSize, void* out,
                                           uint32_t outSize);

/* Decoder devices. */
HCNET_API int32_t NET_DVR_MatrixStartDynamic_V41(int32_t userId, uint32_t decoderChan, const void* record);
HCNET_API int32_t NET_DVR_MatrixStopDynamic(int32_t userId, uint32_t decoderChan);
HCNET_API int32_t NET_DVR_MatrixSetLoopDecChanInfo_V41(int32_t userId, uint32_t decoderChan, const void* record);
HCNET_API int32_t NET_DVR_MatrixSetLoopDecChanEnable(int32_t userId, uint32_t decoderChan, uint32_t enable);

#ifdef __cplusplus
}

static_assert(sizeof(HcPicConfig) == HC_PIC_CONFIG_SIZE, "overlay record size");
static_assert(offsetof(HcPicConfig, channelName) == 4, "layout");
static_assert(offsetof(HcPicConfig, showChannelName) == 104, "layout");
static_assert(offsetof(HcPicConfig, nameX) == 108, "layout");
static_assert(offsetof(HcPicConfig, nameY) == 110, "layout");
static_assert(sizeof(HcRecordConfig) == HC_RECORD_CONFIG_SIZE, "record plan size");
static_assert(offsetof(HcRecordConfig, allDay) == 8, "layout");
static_assert(offsetof(HcRecordConfig, schedule) == 36, "layout");
static_assert(sizeof(HcDecoderAbility) == HC_DECODER_ABILITY_SIZE, "ability size");
static_assert(offsetof(HcStreamSource, channel) == 112, "layout");
static_assert(offsetof(HcStreamSource, host) == 140, "layout");
static_assert(offsetof(HcStreamSource, port) == 204, "layout");
static_assert(offsetof(HcStreamSource, transProtocol) == 207, "layout");
static_assert(offsetof(HcStreamSource, streamType) == 208, "layout");
static_assert(offsetof(HcStreamSource, factoryType) == 209, "layout");
static_assert(offsetof(HcStreamSource, channelKind) == 210, "layout");
static_assert(offsetof(HcStreamSource, streamMode) == 213, "layout");
static_assert(offsetof(HcStreamSource, user) == 216, "layout");
static_assert(offsetof(HcStreamSource, password) == 248, "layout");
static_assert(sizeof(HcDynamicDecode) == HC_DYNAMIC_DECODE_SIZE, "dynamic decode record size");
static_assert(offsetof(HcDynamicDecode, source) == 8, "layout");
static_assert(sizeof(HcLoopEntry) == 304, "loop entry size");
static_assert(offsetof(HcLoopEntry, source) == 4, "layout");
static_assert(sizeof(HcLoopDecode) == HC_LOOP_DECODE_SIZE, "loop decode record size");
static_assert(offsetof(HcLoopDecode, entries) == 8, "layout");
#endif

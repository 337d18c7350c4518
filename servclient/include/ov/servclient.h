#pragma once

/*
 * The management-server client as a flat C interface.
 *
 * Call KelSms_Init first and KelSms_Cleanup once per KelSms_Init at the end;
 * in between, log in, work with the handles the calls hand out and close
 * them. Every function returns an int32: 0 success, -1 a failure the client
 * detected (unknown or wrong handle, no answer within 5000 ms, empty answer,
 * library not initialised), any other value the "retcode" of the server's
 * answer passed through. No function throws.
 *
 * Handles: one process-wide series starting at 1, never reused. Each function
 * accepts handles of one kind only (login, search, ...) and answers -1 to any
 * other; KelSms_CloseHandle accepts every kind. Closing a login handle leaves
 * the searches and streams opened through it alone.
 *
 * Texts are zero-terminated, in the system's code page (GBK), owned by the
 * caller and read during the call only. Output values are written only on
 * success.
 *
 * The header is valid C (C99 on) and C++, with the same record layouts in both.
 */

#include <stdint.h>

#include <ov/ovsms_shared.h>

#define KELSMS_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KelSmsLoginOpt {
    const char* addr; /* numeric host address, optionally ":" and port (default 6888) */
    const char* user;
    const char* passw;
} KelSmsLoginOpt;

/* A search on a channel of a device the server reaches. */
typedef struct KelSmsFindOpt {
    int32_t login;
    const char* type; /* device type name */
    const char* addr;
    const char* user;
    const char* passw;
    const char* chan; /* channel name on that device */
    int32_t startYear, startMonth, startDay, startHour, startMinute, startSecond;
    int32_t endYear, endMonth, endDay, endHour, endMinute, endSecond;
} KelSmsFindOpt;

typedef struct KelSmsFindByIdOpt {
    int32_t login;
    const char* id; /* the server's channel id */
    int32_t startYear, startMonth, startDay, startHour, startMinute, startSecond;
    int32_t endYear, endMonth, endDay, endHour, endMinute, endSecond;
} KelSmsFindByIdOpt;

typedef struct KelSmsPtzOpt {
    int32_t login;
    const char* type;
    const char* addr;
    const char* user;
    const char* passw;
    const char* chan;
    int32_t cmd;   /* passed to the server unchanged */
    int32_t param; /* passed to the server unchanged */
} KelSmsPtzOpt;

typedef struct KelSmsPtzByIdOpt {
    int32_t login;
    const char* id;
    int32_t cmd;
    int32_t param;
} KelSmsPtzByIdOpt;

/*
 * Live streams and playbacks run on connections of their own, logged in with
 * the login handle's credentials; they outlive their login handle. When a
 * connection breaks, it is made again (login and the stream request again)
 * every 5 s for as long as the handle lives.
 */

/* One media frame for a raw-stream callback; valid only during the call. */
typedef struct RealData {
    int32_t handle;     /* the stream handle */
    int32_t streamType; /* selects the decoder: 0 H.264, 1 Hikvision, 2 Dahua */
    const uint8_t* data;
    int32_t len;
    int64_t pts; /* the server's presentation time stamp */
    void* user;  /* as given when the stream was opened */
} RealData;

/* Called on the library's own threads, one frame at a time per stream. */
typedef void (*KelSmsRealDataCallback)(RealData* data);

/* The raw stream of a channel of a device the server reaches. */
typedef struct KelSmsRealStreamOpt {
    int32_t login;
    const char* type;
    const char* addr;
    const char* user;
    const char* passw;
    const char* chan;
    int32_t mode; /* stream mode, passed to the server */
    KelSmsRealDataCallback callback;
    void* userData; /* handed back in RealData.user */
} KelSmsRealStreamOpt;

typedef struct KelSmsRealStreamByIdOpt {
    int32_t login;
    const char* id;
    int32_t mode;
    KelSmsRealDataCallback callback;
    void* userData;
} KelSmsRealStreamByIdOpt;

/* A stream decoded and shown in a window. */
typedef struct KelSmsRealPlayOpt {
    int32_t login;
    const char* type;
    const char* addr;
    const char* user;
    const char* passw;
    const char* chan;
    int32_t mode;
    OvWindowHandle wnd;
} KelSmsRealPlayOpt;

typedef struct KelSmsRealPlayByIdOpt {
    int32_t login;
    const char* id;
    int32_t mode;
    OvWindowHandle wnd;
} KelSmsRealPlayByIdOpt;

/* Capture and recording of a stream. */
typedef struct KelSmsFileOpt {
    int32_t stream;
    const char* path;
} KelSmsFileOpt;

/* Playback of a device channel's recordings between two times. */
typedef struct KEL_PLAY_BACK_BY_ALL {
    int32_t login;
    const char* type;
    const char* addr;
    const char* user;
    const char* passw;
    const char* chan;
    OvWindowHandle wnd;
    int32_t startYear, startMonth, startDay, startHour, startMinute, startSecond;
    int32_t endYear, endMonth, endDay, endHour, endMinute, endSecond;
} KEL_PLAY_BACK_BY_ALL;

typedef struct KEL_PLAY_BACK_BY_ID {
    int32_t login;
    const char* id;
    OvWindowHandle wnd;
    int32_t startYear, startMonth, startDay, startHour, startMinute, startSecond;
    int32_t endYear, endMonth, endDay, endHour, endMinute, endSecond;
} KEL_PLAY_BACK_BY_ID;

typedef struct KelSmsPlayBackSpeed {
    int32_t playback;
    float speed; /* handed to the decoder unchanged */
} KelSmsPlayBackSpeed;

/* The time shown in a playback picture: the handle in, the time out. */
typedef struct KelSmsPlayBackTime {
    int32_t playback;
    int32_t year, month, day, hour, minute, second;
} KelSmsPlayBackTime;

/* The three values have no effect. 0 (-1 when the device layer failed to start). */
KELSMS_API int32_t KelSms_Init(int32_t a, int32_t b, int32_t c);
/*
 * 0; -1 without a matching KelSms_Init. The last one stops the library's
 * threads and closes every handle still open.
 */
KELSMS_API int32_t KelSms_Cleanup(void);

/*
 * Connects and logs in: 0 and a login handle, the server's code, or -1
 * (no connection, no answer within 5000 ms, a host that is not numeric).
 */
KELSMS_API int32_t KelSms_Login(KelSmsLoginOpt* opt, int32_t* login);
KELSMS_API int32_t KelSms_Logout(int32_t login);

/* The server's database connection data; texts are cut to their fields. */
KELSMS_API int32_t KelSms_GetDB(int32_t login, OvSmsDBInfo* info);

/*
 * Record search: 0 and a search handle, or -1 (also when the server refuses:
 * its code is not passed on).
 */
KELSMS_API int32_t KelSms_Find_Rcd(KelSmsFindOpt* opt, int32_t* search);
KELSMS_API int32_t KelSms_Find_Rcd_ByID(KelSmsFindByIdOpt* opt, int32_t* search);
/*
 * The next result: 0, or -1 when there is no further entry. Time fields the
 * server's text does not supply keep their values.
 */
KELSMS_API int32_t KelSms_Find_Next(int32_t search, OvSmsFindData* data);
KELSMS_API int32_t KelSms_Find_Close(int32_t search);

/*
 * Queued to the server without waiting for an answer: 0 even while the
 * connection is down (the command goes out once it is back).
 */
KELSMS_API int32_t KelSms_PTZCtrol_Other(KelSmsPtzOpt* opt);
KELSMS_API int32_t KelSms_PTZCtrol_ByID(KelSmsPtzByIdOpt* opt);

/*
 * Live streams: 0 and a stream handle, the server's code, or -1. A raw
 * stream's callback runs on the library's threads, one frame at a time, with
 * the stream handle set already on the first frame; the connection reads
 * nothing more while it runs. A displayed stream is decoded by the device
 * plug-ins into the window; while its connection is made again the window
 * shows a notice, and the first frame after it gets a fresh decoder.
 */
KELSMS_API int32_t KelSms_GetrealStream(KelSmsRealStreamOpt* opt, int32_t* stream);
KELSMS_API int32_t KelSms_GetrealStreamByID(KelSmsRealStreamByIdOpt* opt, int32_t* stream);
KELSMS_API int32_t KelSms_Playrealstream(KelSmsRealPlayOpt* opt, int32_t* stream);
KELSMS_API int32_t KelSms_PlayrealstreamByID(KelSmsRealPlayByIdOpt* opt, int32_t* stream);
/* Bytes of the last second and in all. */
KELSMS_API int32_t KelSms_GetrealStreamSpeed(int32_t stream, OvSmsRealStreamState* state);
/*
 * Closes the stream and waits until its connection has ended: 0, or -1 for an
 * unknown handle or when a callback still holds the stream after 10 s (the
 * handle is closed all the same). Called from the stream's own callback it
 * returns 0 at once; the connection ends when the callback returns.
 */
KELSMS_API int32_t KelSms_Stoprealstream(int32_t stream);
/* A displayed stream's picture as a JPEG file: 0 or -1. */
KELSMS_API int32_t KelSms_CapturePicture(KelSmsFileOpt* opt);
/* A displayed stream's decoder records, plays sound: its result, or -1. */
KELSMS_API int32_t KelSms_SaveRealData(KelSmsFileOpt* opt);
KELSMS_API int32_t KelSms_StopSaveRealData(int32_t stream);
KELSMS_API int32_t KelSms_PlaySound(int32_t stream);
KELSMS_API int32_t KelSms_StopSound(int32_t stream);

/*
 * Playback of a time range into a window: 0 and a playback handle, the
 * server's code, or -1 (also for a start date that does not exist). The texts
 * are copied: a restart asks for the same range again.
 */
KELSMS_API int32_t KelSms_PlayBack(KEL_PLAY_BACK_BY_ALL* opt, int32_t* playback);
KELSMS_API int32_t KelSms_PlayBack_By_ID(KEL_PLAY_BACK_BY_ID* opt, int32_t* playback);
/* The decoder's result, or -1 before the first frame arrived. */
KELSMS_API int32_t KelSms_PlayBackSetSpeed(KelSmsPlayBackSpeed* opt);
/* The time in the picture: the range's start plus what has been played. */
KELSMS_API int32_t KelSms_PlayBackGetOsdTime(KelSmsPlayBackTime* opt);
/*
 * Plays the range again from its start (only the handle is read). When the
 * server refuses, the running playback goes on and its code is returned.
 */
KELSMS_API int32_t KelSms_PlayBackSetOsdTime(KelSmsPlayBackTime* opt);
KELSMS_API int32_t KelSms_StopPlayBack(int32_t playback);

KELSMS_API int32_t KelSms_CloseHandle(int32_t handle);

#ifdef __cplusplus
}
#endif

#pragma once

/*
 * libplayctrl.so: our stand-in for the recorder vendor's player library,
 * over the player engine of platform/player (its README.md describes ports,
 * their states and every call). Ports are numbered 0 to PLAYM4_MAX_PORTS - 1.
 * Every call is safe from any thread and never throws. Results: nonzero
 * (PLAYM4_TRUE) on success; after a failure PlayM4_GetLastError(port) gives
 * the reason.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PLAYM4_API __attribute__((visibility("default")))

#define PLAYM4_TRUE 1
#define PLAYM4_FALSE 0
#define PLAYM4_MAX_PORTS 256

/* PlayM4_SetStreamOpenMode */
#define PLAYM4_STREAM_LIVE 0
#define PLAYM4_STREAM_FILE 1

/* The 40-byte stream header that opens a recorder stream, beginning "IMKH". */
#define PLAYM4_HEADER_SIZE 40

/* Codes of PlayM4_GetLastError. */
#define PLAYM4_NOERROR 0
#define PLAYM4_PARA_OVER 1        /* an argument out of range */
#define PLAYM4_ORDER_ERROR 2      /* the call does not fit the port's state */
#define PLAYM4_BUF_OVER 11        /* the stream buffer is full: offer the data again later */
#define PLAYM4_NOT_SUPPORT 12     /* a live stream has no speed */
#define PLAYM4_OPEN_FILE_ERROR 13 /* no such file, or no program stream in it */
#define PLAYM4_HEADER_ERROR 14    /* the header given is not a stream header */
#define PLAYM4_NO_PICTURE 15      /* nothing shown yet to capture */
#define PLAYM4_BUF_TOO_SMALL 16   /* the JPEG needs more room: see the size returned */
#define PLAYM4_NO_FREE_PORT 17
#define PLAYM4_INJECTED_FAULT 99 /* a failure queued by PlayCtrlSim_FailNext without a code */

/* An X11 window id; 0 decodes without drawing. */
typedef uintptr_t PLAYM4_HWND;

PLAYM4_API int32_t PlayM4_GetPort(int32_t* port);
PLAYM4_API int32_t PlayM4_FreePort(int32_t port);
PLAYM4_API uint32_t PlayM4_GetLastError(int32_t port);

/* Stream mode: set the open mode, then open with the stream header (or with
   none: null and 0, the stream is then found by its pack headers). A 40-byte
   chunk that is not a stream header fails with PLAYM4_HEADER_ERROR and leaves
   the port as it was, so the caller can open without a header and hand the
   chunk over as data. bufferSize: 65536 to 67108864 bytes, 0 for 2 MiB. */
PLAYM4_API int32_t PlayM4_SetStreamOpenMode(int32_t port, uint32_t mode);
PLAYM4_API int32_t PlayM4_OpenStream(int32_t port, const uint8_t* header, uint32_t headerSize, uint32_t bufferSize);
/* Takes all of the bytes or none: PLAYM4_BUF_OVER while the buffer is full. */
PLAYM4_API int32_t PlayM4_InputData(int32_t port, const uint8_t* data, uint32_t size);
PLAYM4_API int32_t PlayM4_CloseStream(int32_t port);

/* Files written as recorder streams (the header, then the program stream). */
PLAYM4_API int32_t PlayM4_OpenFile(int32_t port, const char* path);
PLAYM4_API int32_t PlayM4_CloseFile(int32_t port);
/* 0 to 1 of the file's time; -1 on failure. */
PLAYM4_API float PlayM4_GetPlayPos(int32_t port);
PLAYM4_API int32_t PlayM4_SetPlayPos(int32_t port, float position);
/* Whole seconds; 0xFFFFFFFF on failure. */
PLAYM4_API uint32_t PlayM4_GetFileTime(int32_t port);

PLAYM4_API int32_t PlayM4_Play(int32_t port, PLAYM4_HWND window);
PLAYM4_API int32_t PlayM4_Pause(int32_t port, uint32_t pause);
/* One step of twice (half) the speed, from 1/16 to 16 times; Play returns to
   normal speed. */
PLAYM4_API int32_t PlayM4_Fast(int32_t port);
PLAYM4_API int32_t PlayM4_Slow(int32_t port);
/* Pauses and shows the next picture. */
PLAYM4_API int32_t PlayM4_OneByOne(int32_t port);
PLAYM4_API int32_t PlayM4_Stop(int32_t port);
/* Milliseconds of the stream's clock from the first picture shown to the one
   shown now. */
PLAYM4_API uint32_t PlayM4_GetPlayedTimeEx(int32_t port);

/* The picture shown now as a JPEG. A null or too small buffer fails with
   PLAYM4_BUF_TOO_SMALL and the size needed in *jpegSize. */
PLAYM4_API int32_t PlayM4_GetJPEG(int32_t port, uint8_t* buffer, uint32_t bufferSize, uint32_t* jpegSize);

/* These machines have no sound output: the calls succeed while a stream or
   file is open and only keep the switch. */
PLAYM4_API int32_t PlayM4_PlaySoundShare(int32_t port);
PLAYM4_API int32_t PlayM4_StopSoundShare(int32_t port);

#ifdef __cplusplus
}
#endif

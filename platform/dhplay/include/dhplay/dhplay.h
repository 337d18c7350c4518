#pragma once

/*
 * libdhplay.so: our stand-in for the second recorder make's player library,
 * a face over the player engine of platform/player (its README.md describes
 * ports, their states and the engine's calls), reading our "DHAV" framing
 * (media/dhav). Ports are numbered 0 to DHPLAY_MAX_PORTS - 1. Every call is
 * safe from any thread and never throws. Results: nonzero on success; after a
 * failure PLAY_GetLastError(port) gives the reason.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DHPLAY_API __attribute__((visibility("default")))

#define DHPLAY_TRUE 1
#define DHPLAY_FALSE 0
#define DHPLAY_MAX_PORTS 256

/* PLAY_SetStreamOpenMode */
#define DHPLAY_STREAM_LIVE 0
#define DHPLAY_STREAM_FILE 1

/* PLAY_CatchPicEx: the picture formats a capture can be written in. */
#define DHPLAY_PICTURE_JPEG 1

/* Codes of PLAY_GetLastError. */
#define DHPLAY_NOERROR 0
#define DHPLAY_PARA_OVER 1        /* an argument out of range, or no such port */
#define DHPLAY_ORDER_ERROR 2      /* the call does not fit the port's state */
#define DHPLAY_BUF_OVER 11        /* the stream buffer is full: offer the data again later */
#define DHPLAY_NOT_SUPPORT 12     /* a live stream has no speed; a picture format we cannot write */
#define DHPLAY_OPEN_FILE_ERROR 13 /* no such file, or no DHAV frame in it */
#define DHPLAY_NO_PICTURE 15      /* nothing shown yet to capture */
#define DHPLAY_BUF_TOO_SMALL 16   /* the JPEG needs more room: see the length returned */
#define DHPLAY_NO_FREE_PORT 17
#define DHPLAY_WRITE_ERROR 18    /* the capture file could not be written whole */
#define DHPLAY_INJECTED_FAULT 99 /* a failure queued by DhPlaySim_FailNext without a code */

/* An X11 window id; 0 decodes without drawing. */
typedef uintptr_t DHPLAY_HWND;

DHPLAY_API int32_t PLAY_GetFreePort(int32_t* port);
DHPLAY_API int32_t PLAY_ReleasePort(int32_t port);
DHPLAY_API uint32_t PLAY_GetLastError(int32_t port);

/* Stream mode: set the open mode, then open without a header (the frames are
   found by their own headers): header null and headerSize 0, anything else
   fails with DHPLAY_PARA_OVER. bufferSize: 65536 to 67108864 bytes, 0 for
   2 MiB. */
DHPLAY_API int32_t PLAY_SetStreamOpenMode(int32_t port, uint32_t mode);
DHPLAY_API int32_t PLAY_OpenStream(int32_t port, const uint8_t* header, uint32_t headerSize, uint32_t bufferSize);
/* Takes all of the bytes (1) or none: DHPLAY_BUF_OVER while the buffer is
   full. */
DHPLAY_API int32_t PLAY_InputData(int32_t port, const uint8_t* data, uint32_t size);
DHPLAY_API int32_t PLAY_CloseStream(int32_t port);

/* Files of DHAV frames, as recorders and decoders save them. */
DHPLAY_API int32_t PLAY_OpenFile(int32_t port, const char* path);
DHPLAY_API int32_t PLAY_CloseFile(int32_t port);
/* 0 to 1 of the file's time; -1 on failure. */
DHPLAY_API float PLAY_GetPlayPos(int32_t port);
DHPLAY_API int32_t PLAY_SetPlayPos(int32_t port, float position);
/* Whole seconds; 0xFFFFFFFF on failure. */
DHPLAY_API uint32_t PLAY_GetFileTime(int32_t port);

DHPLAY_API int32_t PLAY_Play(int32_t port, DHPLAY_HWND window);
DHPLAY_API int32_t PLAY_Pause(int32_t port, uint32_t pause);
/* One step of twice (half) the speed, from 1/16 to 16 times; Play returns to
   normal speed. */
DHPLAY_API int32_t PLAY_Fast(int32_t port);
DHPLAY_API int32_t PLAY_Slow(int32_t port);
/* Pauses and shows the next picture. */
DHPLAY_API int32_t PLAY_OneByOne(int32_t port);
DHPLAY_API int32_t PLAY_Stop(int32_t port);
/* Milliseconds of the stream's clock from the first picture shown to the one
   shown now. */
DHPLAY_API uint32_t PLAY_GetPlayedTime(int32_t port);

/* The picture shown now as a JPEG of the given quality (1 to 100, the
   libjpeg scale). A null or too small buffer fails with DHPLAY_BUF_TOO_SMALL
   and the length needed in *jpegLength. */
DHPLAY_API int32_t PLAY_GetPicJPEG(int32_t port, uint8_t* buffer, uint32_t bufferSize, uint32_t* jpegLength,
                                   int32_t quality);
/* The picture shown now written to a file; only DHPLAY_PICTURE_JPEG. */
DHPLAY_API int32_t PLAY_CatchPicEx(int32_t port, const char* path, int32_t format);

/* These machines have no sound output: the calls succeed while a stream or
   file is open and only keep the switch. */
DHPLAY_API int32_t PLAY_PlaySound(int32_t port);
DHPLAY_API int32_t PLAY_StopSound(int32_t port);

#ifdef __cplusplus
}
#endif

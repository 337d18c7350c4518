#pragma once

/*
 * Our stand-in for the second recorder make's stream analyzer: cuts a byte
 * stream of our "DHAV" framing (media/dhav), fed in blocks of any size, into
 * its frames. Results: 0 on success; -1 on failure or, for
 * ANALYZER_NextFrame, when no whole frame is buffered.
 */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DHANALYZER_API __attribute__((visibility("default")))

typedef void* SaHandle;

/* Frame types, sub types and video codecs of a frame record. */
#define SA_FRAME_VIDEO 1
#define SA_FRAME_AUDIO 2
#define SA_SUBTYPE_KEY 0
#define SA_SUBTYPE_OTHER 1
#define SA_CODEC_H264 0
#define SA_CODEC_H265 1

/*
 * The 92-byte frame record. Callers read type (offset 0), sub type (4),
 * the video codec (16, SA_CODEC_*), length (28), data and the time stamp's
 * seconds (64). The vendor's record
 * keeps a 4-byte data pointer at 24, where an 8-byte pointer would overlap
 * the length at 28; here the data pointer has 8 bytes at offset 32, and 24
 * to 27 are unused. Every other offset stays where it was.
 */
#pragma pack(push, 4)
typedef struct SaFrameInfo {
    int32_t frameType;     /*  0: SA_FRAME_* */
    int32_t frameSubType;  /*  4: SA_SUBTYPE_* */
    uint32_t sequence;     /*  8: the frame's sequence number */
    uint32_t milliseconds; /* 12: of the time stamp, 0 to 999 */
    int32_t videoCodec;    /* 16: SA_CODEC_* of a video frame, 0 otherwise */
    uint8_t reserved1[8];  /* 20 */
    int32_t length;        /* 28: bytes at data */
    union {
        const uint8_t* data; /* 32: valid until the next call on the handle */
        uint64_t dataSpace;
    };
    uint8_t reserved2[24]; /* 40 */
    uint32_t timeStamp;    /* 64: seconds of the time stamp */
    uint8_t reserved3[24]; /* 68 */
} SaFrameInfo;
#pragma pack(pop)

/* mode must be 0. */
DHANALYZER_API int32_t ANALYZER_Create(int32_t mode, SaHandle* handle);
/* Buffers a block; fails when more than about two frames' worth (see
   DHAV's bound) lie unread, so a caller that never asks for frames cannot
   grow it without bound. */
DHANALYZER_API int32_t ANALYZER_Feed(SaHandle handle, const uint8_t* data, uint32_t size);
/* 0 with the next whole frame in *frame; -1 when none is buffered. */
DHANALYZER_API int32_t ANALYZER_NextFrame(SaHandle handle, SaFrameInfo* frame);
DHANALYZER_API int32_t ANALYZER_Destroy(SaHandle handle);

#ifdef __cplusplus
}

static_assert(sizeof(SaFrameInfo) == 92, "the frame record has 92 bytes");
static_assert(offsetof(SaFrameInfo, videoCodec) == 16, "codec at 16");
static_assert(offsetof(SaFrameInfo, length) == 28, "length at 28");
static_assert(offsetof(SaFrameInfo, data) == 32, "data pointer at 32");
static_assert(offsetof(SaFrameInfo, timeStamp) == 64, "seconds at 64");
#endif

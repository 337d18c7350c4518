#pragma once

/*
 * Test control of what the simulated recorders were told besides their
 * streams: heads, clocks, voice talks and decoder channels. Same conventions
 * as hiksim_control.h (0 or a count on success, -1 with the reason in
 * HikSim_LastMessage()). HikSim_Reset forgets all of it.
 */

#include <stdint.h>

#include <hcnetsdk/hiksim_control.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Where the head of a recorder's channel points now: pan and tilt in degrees,
   zoom as a magnification. A head never steered points at (0, 0) with zoom 1. */
HCNET_API int32_t HikSim_HeadPosition(const char* host, int32_t port, int32_t channel, double* pan, double* tilt,
                                      double* zoom);

/* The recorder clock minus the machine's, in seconds (0 until set). */
HCNET_API int32_t HikSim_ClockOffset(const char* host, int32_t port, int64_t* seconds);

/* Voice talks open now, and opened since the last reset. */
HCNET_API int32_t HikSim_OpenTalks(void);
HCNET_API int64_t HikSim_TalksOpened(void);

/* Decoder-channel records as last sent: kind 0 the dynamic-decode record
   (empty once stopped), kind 1 the loop-decode record. Copies up to size
   bytes and returns the record's length (0: none). */
#define HIKSIM_DYNAMIC_RECORD 0
#define HIKSIM_LOOP_RECORD 1
HCNET_API int32_t HikSim_DecoderRecord(const char* host, int32_t port, int32_t decoderChannel, int32_t kind,
                                       uint8_t* buffer, int32_t size);
/* What a decoder channel shows through dynamic decoding: 1 while it pulls a
   source that is one of our simulated recorders (its "host:port channel N"
   copied into source, and the stream blocks received so far into blocks),
   else 0. */
HCNET_API int32_t HikSim_DecoderState(const char* host, int32_t port, int32_t decoderChannel, char* source,
                                      int32_t size, int64_t* blocks);

/* 1 when the decoder channel's loop decoding is enabled, else 0. */
HCNET_API int32_t HikSim_LoopEnabled(const char* host, int32_t port, int32_t decoderChannel);

#ifdef __cplusplus
}
#endif

#pragma once

/*
 * Test control of libdhplay.so: the journal of player calls, failures to
 * inject and what the ports have done. Safe from any thread; never throws.
 */

#include <stdint.h>

#include <dhplay/dhplay.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Makes the next call of the named function (for example "PLAY_OpenStream")
   fail with the given code (0: DHPLAY_INJECTED_FAULT). Calls queue up per
   function. 0, or -1 for a name that is not a player call. */
DHPLAY_API int32_t DhPlaySim_FailNext(const char* function, uint32_t error);
DHPLAY_API void DhPlaySim_ClearFaults(void);

/* The journal: one line per player call, oldest first, such as
     PLAY_OpenStream(3, NULL, 0, 10240000) -> 1
     PLAY_InputData(3, 65536 bytes) -> 0 (error 11)
   Only the most recent 100000 calls are kept. */
DHPLAY_API int32_t DhPlaySim_JournalCount(void);
/* Copies entry `index` with its terminator into buffer; returns the entry's
   length without terminator, or -1 when there is no such entry. A buffer too
   small (or null) receives nothing. */
DHPLAY_API int32_t DhPlaySim_JournalEntry(int32_t index, char* buffer, int32_t size);
DHPLAY_API int32_t DhPlaySim_CountCalls(const char* function);
DHPLAY_API void DhPlaySim_ClearJournal(void);

/* Ports taken by PLAY_GetFreePort and not yet released. */
DHPLAY_API int32_t DhPlaySim_OpenPorts(void);

/* What a port has done since its stream or file was opened; -1 for a port
   not taken. */
typedef struct DhPlaySimPortStats {
    int64_t picturesDecoded;
    int64_t picturesShown;
    int64_t picturesDropped;
    int64_t picturesDrawn;
    int64_t bytesRefused;
    int64_t bufferedBytes;
    int64_t maxBufferedBytes;
} DhPlaySimPortStats;
DHPLAY_API int32_t DhPlaySim_PortStats(int32_t port, DhPlaySimPortStats* stats);

#ifdef __cplusplus
}
#endif

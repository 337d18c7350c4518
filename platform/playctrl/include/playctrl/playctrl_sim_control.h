#pragma once

/*
 * Test control of libplayctrl.so: the journal of player calls, failures to
 * inject and what the ports have done. Safe from any thread; never throws.
 */

#include <stdint.h>

#include <playctrl/play_m4.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Makes the next call of the named function (for example
   "PlayM4_OpenStream") fail with the given code (0: PLAYM4_INJECTED_FAULT).
   Calls queue up per function. 0, or -1 for a name that is not a player call. */
PLAYM4_API int32_t PlayCtrlSim_FailNext(const char* function, uint32_t error);
PLAYM4_API void PlayCtrlSim_ClearFaults(void);

/* The journal: one line per player call, oldest first, such as
     PlayM4_OpenStream(3, header "IMKH", 40, 20971520) -> 1
     PlayM4_InputData(3, 65536 bytes) -> 0 (error 11)
   Only the most recent 100000 calls are kept. */
PLAYM4_API int32_t PlayCtrlSim_JournalCount(void);
/* Copies entry `index` with its terminator into buffer; returns the entry's
   length without terminator, or -1 when there is no such entry. A buffer too
   small (or null) receives nothing. */
PLAYM4_API int32_t PlayCtrlSim_JournalEntry(int32_t index, char* buffer, int32_t size);
PLAYM4_API int32_t PlayCtrlSim_CountCalls(const char* function);
PLAYM4_API void PlayCtrlSim_ClearJournal(void);

/* Ports taken by PlayM4_GetPort and not yet freed. */
PLAYM4_API int32_t PlayCtrlSim_OpenPorts(void);

/* What a port has done since its stream or file was opened; -1 for a port
   not taken. */
typedef struct PlayCtrlSimPortStats {
    int64_t picturesDecoded;
    int64_t picturesShown;
    int64_t picturesDropped;
    int64_t bytesRefused;
    int64_t bufferedBytes;
    int64_t maxBufferedBytes;
} PlayCtrlSimPortStats;
PLAYM4_API int32_t PlayCtrlSim_PortStats(int32_t port, PlayCtrlSimPortStats* stats);

#ifdef __cplusplus
}
#endif

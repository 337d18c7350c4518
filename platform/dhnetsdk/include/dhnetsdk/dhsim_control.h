#pragma once

/*
 * Test control of the simulated recorders behind libdhnetsdk.so.
 *
 * At CLIENT_Init the library reads the recorders from the JSON file named by
 * the environment variable OV_DHSIM_FILE, else from "dhsim.json" beside the
 * library (a missing default file means no recorders). The calls below change
 * that set at run time, inject failures and read back what the vendor calls
 * were. Every call is safe from any thread and never throws. Results: 0 or a
 * count on success, -1 on failure with the reason in DhSim_LastMessage().
 */

#include <stdint.h>

#include <dhnetsdk/dhnet_sdk.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Stops every play, ends every login, forgets every recorder, injected
   failure and journal entry. The library stays as initialised as it was. */
DHNET_API int32_t DhSim_Reset(void);

/* Adds the recorders of a JSON file (format: platform/dhnetsdk/README.md);
   relative stream paths are taken from the file's folder. Returns the number
   of recorders added; on any error none is added. */
DHNET_API int32_t DhSim_LoadFile(const char* path);
/* Adds or replaces one recorder given as one JSON device object; relative
   stream paths are taken from the working folder. */
DHNET_API int32_t DhSim_AddDevice(const char* deviceJson);
/* Forgets a recorder: later logins to it fail with DH_ERR_NETWORK. */
DHNET_API int32_t DhSim_RemoveDevice(const char* host, int32_t port);

/* Makes the next call of the named vendor function (for example
   "CLIENT_Login") fail and report the given error code; 0 makes it fail
   without a code. Calls queue up per function. */
DHNET_API int32_t DhSim_FailNext(const char* function, uint32_t error);
DHNET_API void DhSim_ClearFaults(void);

/* The journal: one line per vendor call, oldest first, such as
     CLIENT_Login("127.0.0.1", 37777, "admin", "admin") -> 1
     CLIENT_StartRealPlay(1, 9, 0, 0, callback, 0, 10000) -> 0 (error 2147483653)
   Only the most recent 100000 calls are kept. */
DHNET_API int32_t DhSim_JournalCount(void);
/* Copies entry `index` with its terminator into buffer; returns the entry's
   length without terminator, or -1 when there is no such entry. A buffer too
   small (or null) receives nothing. */
DHNET_API int32_t DhSim_JournalEntry(int32_t index, char* buffer, int32_t size);
DHNET_API int32_t DhSim_CountCalls(const char* function);
DHNET_API void DhSim_ClearJournal(void);

/* Open logins and running live plays. */
DHNET_API int32_t DhSim_ActiveLogins(void);
DHNET_API int32_t DhSim_ActivePlays(void);
/* Running playbacks and downloads are not plays; talks. */
DHNET_API int32_t DhSim_ActivePlayBacks(void);
DHNET_API int32_t DhSim_ActiveTalks(void);
/* Where the head of a recorder's channel points now (made on first use). */
DHNET_API int32_t DhSim_HeadPosition(const char* host, int32_t port, int32_t channel, double* pan, double* tilt,
                                     double* zoom);
/* Callbacks made so far by a running play, or -1. */
DHNET_API int64_t DhSim_DeliveredBlocks(int32_t realHandle);
/* Exceptions that left a data callback (the simulated thread survives them,
   a real one would not): any count above 0 is a fault of the caller. */
DHNET_API int64_t DhSim_EscapedExceptions(void);

/* Why the calling thread's last control call failed ("" if it did not). */
DHNET_API const char* DhSim_LastMessage(void);

#ifdef __cplusplus
}
#endif

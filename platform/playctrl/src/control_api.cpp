// The test control of libplayctrl.so.
#include <playctrl/playctrl_sim_control.h>

#include <ov/player/port_control.h>

#include "play_m4_face.h"

namespace {

// Every function below forwards to a static member of the port control built over the player
// face's table.
typedef ovplay::PortControl<playsim::Face::Table> Control;

}  // namespace

extern "C" {

PLAYM4_API int32_t PlayCtrlSim_FailNext(const char* function, uint32_t error) {
    // The "PlayM4_" prefix goes along with the caller's function name.
    return Control::failNext("PlayM4_", function, error);
}

PLAYM4_API void PlayCtrlSim_ClearFaults(void) {
    Control::clearFaults();
}

PLAYM4_API int32_t PlayCtrlSim_JournalCount(void) {
    return Control::journalCount();
}

PLAYM4_API int32_t PlayCtrlSim_JournalEntry(int32_t index, char* buffer, int32_t size) {
    return Control::journalEntry(index, buffer, size);
}

PLAYM4_API int32_t PlayCtrlSim_CountCalls(const char* function) {
    return Control::countCalls(function);
}

PLAYM4_API void PlayCtrlSim_ClearJournal(void) {
    Control::clearJournal();
}

PLAYM4_API int32_t PlayCtrlSim_OpenPorts(void) {
    return Control::openPorts();
}

PLAYM4_API int32_t PlayCtrlSim_PortStats(int32_t port, PlayCtrlSimPortStats* stats) {
    // A null stats pointer gives -1 at once, the same answer as a port not taken, and the port
    // control is not consulted.
    if (stats == nullptr) {
        return -1;
    }
    // The lambda fills the caller's struct with the common counters. portStats decides the result.
    return Control::portStats(port, [stats](const ovplay::PortStats& s) { Control::copyCommonStats(s, stats); });
}

}  // extern "C"

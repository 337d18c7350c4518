// The test control of libdhplay.so.
#include <dhplay/dhplay_sim_control.h>

#include <ov/player/port_control.h>

#include "dhplay_face.h"

namespace {

// Every call below forwards to the shared port control instantiated on this library's face table.
typedef ovplay::PortControl<dhplaysim::Face::Table> Control;

}  // namespace

extern "C" {

DHPLAY_API int32_t DhPlaySim_FailNext(const char* function, uint32_t error) {
    return Control::failNext("PLAY_", function, error);
}

DHPLAY_API void DhPlaySim_ClearFaults(void) {
    Control::clearFaults();
}

DHPLAY_API int32_t DhPlaySim_JournalCount(void) {
    return Control::journalCount();
}

DHPLAY_API int32_t DhPlaySim_JournalEntry(int32_t index, char* buffer, int32_t size) {
    return Control::journalEntry(index, buffer, size);
}

DHPLAY_API int32_t DhPlaySim_CountCalls(const char* function) {
    return Control::countCalls(function);
}

DHPLAY_API void DhPlaySim_ClearJournal(void) {
    Control::clearJournal();
}

DHPLAY_API int32_t DhPlaySim_OpenPorts(void) {
    return Control::openPorts();
}

DHPLAY_API int32_t DhPlaySim_PortStats(int32_t port, DhPlaySimPortStats* stats) {
    // A null stats pointer fails with -1 before any port is looked at.
    if (stats == nullptr) {
        return -1;
    }
    // portStats decides the result; the lambda fills the fields every face shares, then
    // picturesDrawn, which this library's stats carry.
    return Control::portStats(port, [stats](const ovplay::PortStats& s) {
        Control::copyCommonStats(s, stats);
        stats->picturesDrawn = s.picturesDrawn;
    });
}

}  // extern "C"

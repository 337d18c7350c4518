// The test control of libplayctrl.so.
#include <playctrl/playctrl_sim_control.h>

#include <cstring>
#include <string>

#include "port_table.h"

using playsim::PortTable;

namespace {

template <class Body>
int32_t controlCall(Body body) noexcept {
    try {
        return body();
    } catch (...) {
        return -1;
    }
}

}  // namespace

extern "C" {

PLAYM4_API int32_t PlayCtrlSim_FailNext(const char* function, uint32_t error) {
    return controlCall([=] {
        if (function == nullptr || std::strncmp(function, "PlayM4_", 7) != 0) {
            return -1;
        }
        PortTable::get().faults().failNext(function, error);
        return 0;
    });
}

PLAYM4_API void PlayCtrlSim_ClearFaults(void) {
    controlCall([] {
        PortTable::get().faults().clear();
        return 0;
    });
}

PLAYM4_API int32_t PlayCtrlSim_JournalCount(void) {
    return controlCall([] { return int32_t(PortTable::get().journal().count()); });
}

PLAYM4_API int32_t PlayCtrlSim_JournalEntry(int32_t index, char* buffer, int32_t size) {
    return controlCall([=] {
        std::string line;
        if (index < 0 || !PortTable::get().journal().entry(std::size_t(index), line)) {
            return -1;
        }
        if (buffer != nullptr && size > 0 && line.size() < std::size_t(size)) {
            std::memcpy(buffer, line.c_str(), line.size() + 1);
        }
        return int32_t(line.size());
    });
}

PLAYM4_API int32_t PlayCtrlSim_CountCalls(const char* function) {
    return controlCall([=] { return function == nullptr ? -1 : PortTable::get().journal().countCalls(function); });
}

PLAYM4_API void PlayCtrlSim_ClearJournal(void) {
    controlCall([] {
        PortTable::get().journal().clear();
        return 0;
    });
}

PLAYM4_API int32_t PlayCtrlSim_OpenPorts(void) {
    return controlCall([] { return PortTable::get().count(); });
}

PLAYM4_API int32_t PlayCtrlSim_PortStats(int32_t port, PlayCtrlSimPortStats* stats) {
    return controlCall([=] {
        const std::shared_ptr<playsim::Port> found = PortTable::get().find(port);
        if (!found || stats == nullptr) {
            return -1;
        }
        const ovplay::PortStats s = found->player.stats();
        stats->picturesDecoded = s.picturesDecoded;
        stats->picturesShown = s.picturesShown;
        stats->picturesDropped = s.picturesDropped;
        stats->bytesRefused = s.bytesRefused;
        stats->bufferedBytes = int64_t(s.bufferedBytes);
        stats->maxBufferedBytes = int64_t(s.maxBufferedBytes);
        return 0;
    });
}

}  // extern "C"

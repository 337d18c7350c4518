// The test control of libdhplay.so.
#include <dhplay/dhplay_sim_control.h>

#include <cstring>
#include <string>

#include "port_call.h"

using dhplaysim::PortTable;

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

DHPLAY_API int32_t DhPlaySim_FailNext(const char* function, uint32_t error) {
    return controlCall([=] {
        if (function == nullptr || std::strncmp(function, "PLAY_", 5) != 0) {
            return -1;
        }
        PortTable::get().faults().failNext(function, error);
        return 0;
    });
}

DHPLAY_API void DhPlaySim_ClearFaults(void) {
    controlCall([] {
        PortTable::get().faults().clear();
        return 0;
    });
}

DHPLAY_API int32_t DhPlaySim_JournalCount(void) {
    return controlCall([] { return int32_t(PortTable::get().journal().count()); });
}

DHPLAY_API int32_t DhPlaySim_JournalEntry(int32_t index, char* buffer, int32_t size) {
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

DHPLAY_API int32_t DhPlaySim_CountCalls(const char* function) {
    return controlCall([=] { return function == nullptr ? -1 : PortTable::get().journal().countCalls(function); });
}

DHPLAY_API void DhPlaySim_ClearJournal(void) {
    controlCall([] {
        PortTable::get().journal().clear();
        return 0;
    });
}

DHPLAY_API int32_t DhPlaySim_OpenPorts(void) {
    return controlCall([] { return PortTable::get().count(); });
}

DHPLAY_API int32_t DhPlaySim_PortStats(int32_t port, DhPlaySimPortStats* stats) {
    return controlCall([=] {
        const std::shared_ptr<dhplaysim::Port> found = PortTable::get().find(port);
        if (!found || stats == nullptr) {
            return -1;
        }
        const ovplay::PortStats s = found->player.stats();
        stats->picturesDecoded = s.picturesDecoded;
        stats->picturesShown = s.picturesShown;
        stats->picturesDropped = s.picturesDropped;
        stats->picturesDrawn = s.picturesDrawn;
        stats->bytesRefused = s.bytesRefused;
        stats->bufferedBytes = int64_t(s.bufferedBytes);
        stats->maxBufferedBytes = int64_t(s.maxBufferedBytes);
        return 0;
    });
}

}  // extern "C"

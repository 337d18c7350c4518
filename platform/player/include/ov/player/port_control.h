#pragma once

// The test control every face over the engine offers, on its own port table:
// queued failures, the journal, the ports taken and what a port has done.
// Each C export of a face's control is one of these; none throws, and a
// failure inside is -1 (or nothing, for the calls without a result).

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include <ov/player/player.h>

namespace ovplay {

template <class Table>
struct PortControl {
    template <class Body>
    static int32_t guarded(Body body) noexcept {
        try {
            return body();
        } catch (...) {
            return -1;
        }
    }

    // Only names that begin with the face's prefix are its calls.
    static int32_t failNext(const char* prefix, const char* function, uint32_t error) {
        return guarded([=] {
            if (function == nullptr || std::strncmp(function, prefix, std::strlen(prefix)) != 0) {
                return -1;
            }
            Table::get().faults().failNext(function, error);
            return 0;
        });
    }
    static void clearFaults() {
        guarded([] {
            Table::get().faults().clear();
            return 0;
        });
    }
    static int32_t journalCount() {
        return guarded([] { return int32_t(Table::get().journal().count()); });
    }
    // A buffer too small (or null) receives nothing.
    static int32_t journalEntry(int32_t index, char* buffer, int32_t size) {
        return guarded([=] {
            std::string line;
            if (index < 0 || !Table::get().journal().entry(std::size_t(index), line)) {
                return -1;
            }
            if (buffer != nullptr && size > 0 && line.size() < std::size_t(size)) {
                std::memcpy(buffer, line.c_str(), line.size() + 1);
            }
            return int32_t(line.size());
        });
    }
    static int32_t countCalls(const char* function) {
        return guarded([=] { return function == nullptr ? -1 : Table::get().journal().countCalls(function); });
    }
    static void clearJournal() {
        guarded([] {
            Table::get().journal().clear();
            return 0;
        });
    }
    static int32_t openPorts() {
        return guarded([] { return Table::get().count(); });
    }
    // The counts every face's record has, by the same names; a face copies
    // any further ones itself.
    template <class Record>
    static void copyCommonStats(const PortStats& from, Record* to) {
        to->picturesDecoded = from.picturesDecoded;
        to->picturesShown = from.picturesShown;
        to->picturesDropped = from.picturesDropped;
        to->bytesRefused = from.bytesRefused;
        to->bufferedBytes = int64_t(from.bufferedBytes);
        to->maxBufferedBytes = int64_t(from.maxBufferedBytes);
    }
    // fill(const PortStats&) copies the engine's counts into the face's record.
    template <class Fill>
    static int32_t portStats(int32_t port, Fill fill) {
        return guarded([&] {
            const auto found = Table::get().find(port);
            if (!found) {
                return -1;
            }
            fill(found->player.stats());
            return 0;
        });
    }
};

}  // namespace ovplay

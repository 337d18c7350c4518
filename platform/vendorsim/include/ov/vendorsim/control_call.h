#pragma once

#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#include "journal.h"

namespace vendorsim {

// The reason the calling thread's last control call failed ("" if it did
// not); each stand-in's copy is its own.
std::string& ControlMessage();

// -1 with the reason kept, for a control call's body to return.
inline int32_t Refuse(const char* why) {
    ControlMessage() = why;
    return -1;
}

// Runs a test-control call: the body's result (0 or a count) on success, -1
// with the reason kept when it throws. Nothing leaves.
template <class Body>
int32_t ControlCall(Body body) {
    try {
        ControlMessage().clear();
        return body();
    } catch (const std::exception& e) {
        ControlMessage() = e.what();
    } catch (...) {
        ControlMessage() = "unknown failure";
    }
    return -1;
}

// Copies journal entry `index` with its terminator into buffer when it fits;
// the entry's length without terminator, or -1 when there is none.
inline int32_t CopyJournalEntry(const Journal& journal, int32_t index, char* buffer, int32_t size) {
    std::string line;
    if (index < 0 || !journal.entry(std::size_t(index), line)) {
        return Refuse("no such journal entry");
    }
    if (buffer != nullptr && size > 0 && line.size() < std::size_t(size)) {
        std::memcpy(buffer, line.c_str(), line.size() + 1);
    }
    return int32_t(line.size());
}

}  // namespace vendorsim

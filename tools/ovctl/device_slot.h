#pragma once

// A device type's record of operations as the commands reach it: the record
// itself, the one way of saying that a type does not offer an operation, and
// the one way of reporting a result code.

#include <cstdint>
#include <string>

#include <boost/shared_ptr.hpp>

#include <ov/facade.h>
#include <ov/ovnexception.h>
#include <ov/videodevsdk.h>

namespace ovctl {

// The record of the type; an unknown type is the device layer's -3001, with
// its text.
boost::shared_ptr<VideoDevSDK> deviceSdk(const std::string& type);

// "This type does not offer that", for an empty slot of the record and for
// an empty member of a handle record it filled alike: the device layer's
// code -3002 and one text.
[[noreturn]] void throwNotOffered(const std::string& type, const std::string& what);

// The slot or member itself, or throwNotOffered.
template <class Slot>
const Slot& requireSlot(const Slot& slot, const std::string& type, const std::string& what) {
    if (slot.empty()) {
        throwNotOffered(type, what);
    }
    return slot;
}

// The result code with what it means, when the device layer names it:
// "-2002 (no login to the device)".
std::string resultText(int32_t result);

// Prints "<what>: device answered <result text>" and gives the exit code: 0
// for a result of 0.
int report(const std::string& what, int32_t result);

}  // namespace ovctl

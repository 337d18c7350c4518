#pragma once

// The server-style operations of a device type, reached through its record
// of operations.

#include <string>

#include <boost/shared_ptr.hpp>

#include <ov/facade.h>
#include <ov/ovnexception.h>
#include <ov/videodevsdk.h>

namespace ovctl {

// The record of the type; throws when the type is unknown.
boost::shared_ptr<VideoDevSDK> deviceSdk(const std::string& type);

// The slot itself, or an ovnexception saying the type does not offer it.
template <class Slot>
const Slot& requireSlot(const Slot& slot, const std::string& type, const char* what) {
    if (!slot) {
        throw OV::ovnexception_imp(-1, "type \"" + type + "\" offers no " + what);
    }
    return slot;
}

// Prints "<what>: <result>" and gives the exit code: 0 for a result of 0.
int report(const char* what, int32_t result);

}  // namespace ovctl

#pragma once

// The channel of a device that the device commands name on their command line.

#include <string>

#include "args.h"

namespace ovctl {

struct DeviceChannel {
    std::string type, addr, user, pass, chan;
};

// --type and --chan are required; --addr, --user and --pass default to empty.
DeviceChannel parseDeviceChannel(Args& args);

}  // namespace ovctl

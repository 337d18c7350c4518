#pragma once

// Live play straight into a window through a type's server-style live play
// (the record's RealPlay), for the types whose live-channel slots deliver
// nothing ovctl could decode itself.

#include <optional>
#include <string>

#include <ov/contracts.h>
#include <ov/window/top_window.h>

#include "device_channel.h"

namespace ovctl {

struct WindowPlayRequest {
    DeviceChannel device;
    bool sub = false;
    OV::WindowHandle wnd = 0;
    ovwin::WindowId ownWindow = 0;  // a window made for the run: closing it ends the run
    std::optional<long long> seconds;
    std::optional<std::string> record, snapshot;
};

// Plays until the seconds have passed, the own window is closed, or Ctrl-C;
// then captures and stops recording. Gives the exit code; throws when the
// play cannot start.
int runWindowPlay(const WindowPlayRequest& request);

}  // namespace ovctl

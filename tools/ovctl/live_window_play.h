#pragma once

// Live play straight into a window through a type's server-style live play
// (the record's RealPlay), for the types whose live-channel slots deliver
// nothing ovctl could decode itself.

#include <optional>
#include <string>

#include "device_channel.h"
#include "run_window.h"

namespace ovctl {

struct WindowPlayRequest {
    DeviceChannel device;
    bool sub = false;
    RunWindow* window = nullptr;  // shows the play; its going away ends the run
    std::optional<long long> seconds;
    std::optional<std::string> record, snapshot;
};

// Plays until the seconds have passed, the window is closed or gone, or
// Ctrl-C; then captures and stops recording. Gives the exit code; throws when
// the play cannot start.
int runWindowPlay(const WindowPlayRequest& request);

}  // namespace ovctl

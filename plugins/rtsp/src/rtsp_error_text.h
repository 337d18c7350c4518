#pragma once

#include <string>

#include "rtsp_target.h"

namespace rtsp {

// Why a camera's stream could not be opened, for the user who has to mend
// it: what failed, FFmpeg's words for it (with the server's status code where
// the server answered), and what to check. `error` is FFmpeg's result;
// `waitedOut` says that the deadline of `waitSeconds` cut the wait short.
std::string OpenFailureText(const RtspTarget& target, int error, bool waitedOut, int waitSeconds);

// The stream opened, but it carries nothing this device type hands out.
std::string NoVideoText(const RtspTarget& target);
std::string UnsupportedCodecText(const RtspTarget& target, const char* codecName);

}  // namespace rtsp

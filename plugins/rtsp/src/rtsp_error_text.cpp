/*
 * Builds the messages shown to a user when a camera's RTSP stream cannot be opened or carries no
 * usable video. OpenFailureText picks its wording by FFmpeg's error code, names the camera's
 * address and the stream, and adds FFmpeg's own text and a hint of what to check.
 */
#include "rtsp_error_text.h"

#include <cerrno>

extern "C" {
#include <libavutil/error.h>
}

namespace rtsp {
namespace {

std::string FfmpegText(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    // av_strerror fails for a code it cannot describe; the message then carries the bare number
    // instead.
    if (av_strerror(error, text, sizeof text) < 0) {
        return "error " + std::to_string(error);
    }
    return text;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

}  // namespace

std::string OpenFailureText(const RtspTarget& target, int error, bool waitedOut, int waitSeconds) {
    const std::string camera = "the camera at " + target.address;
    // Checked before the code: when the deadline ended the wait, the error code is not used at
    // all.
    if (waitedOut) {
        return camera + " did not answer " + target.shown + " within " + std::to_string(waitSeconds) +
               " s: check that the address is the camera's RTSP port";
    }
    const std::string why = FfmpegText(error);
    switch (error) {
        case AVERROR_HTTP_UNAUTHORIZED:
            // With no user name given, a refused login means the credentials are missing rather
            // than wrong.
            if (target.user.empty()) {
                return camera + " asks for a user name and password (" + why + "): give them";
            }
            return camera + " refused the login of user " + Quoted(target.user) + " (" + why +
                   "): check the user name and password";
        case AVERROR_HTTP_FORBIDDEN:
            return camera + " does not let user " + Quoted(target.user) + " see " + target.shown + " (" + why +
                   "): check the user's rights on the camera";
        case AVERROR_HTTP_NOT_FOUND:
            return camera + " has no stream " + target.shown + " (" + why +
                   "): check the channel, the path of the "
                   "camera's stream URL";
        case AVERROR(ECONNREFUSED):
            return "nothing takes RTSP connections at " + target.address + " (" + why + "): check the address and port";
        default:
            return "cannot open " + target.shown + " (" + why + ")";
    }
}

std::string NoVideoText(const RtspTarget& target) {
    return target.shown + " offers no video stream: check the channel";
}

std::string UnsupportedCodecText(const RtspTarget& target, const char* codecName) {
    // A null codec name reads as "unknown".
    return target.shown + " sends " + std::string(codecName ? codecName : "unknown") +
           " video, which this device type does not hand out: set the camera's stream to H.264";
}

}  // namespace rtsp

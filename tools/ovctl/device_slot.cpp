/*
 * Gives the commands one way to reach a device type's operation record, one way to fail when an
 * operation is absent, and one way to turn a device result code into text and an exit code. report
 * builds on resultText, which looks the code up in a fixed table of server-style result constants.
 */
#include "device_slot.h"

#include <cstdio>

namespace ovctl {

boost::shared_ptr<VideoDevSDK> deviceSdk(const std::string& type) {
    return ::GetVideoDevSDK(type.c_str());
}

void throwNotOffered(const std::string& type, const std::string& what) {
    throw OV::ovnexception_imp(OV::OVN_NO_OPERATION, "device type \"" + type + "\" does not offer " + what);
}

// A linear search over a small static table; a code missing from it, including 0, comes back as
// the bare number, so 0 reads "0".
std::string resultText(int32_t result) {
    struct Meaning {
        int32_t code;
        const char* text;
    };
    // the server-style operations' codes as <ov/videodevsdk.h> names them
    static const Meaning kMeanings[] = {
        {OV::OVSMS_FAILED, "failed; the device layer gives no reason"},
        {OV::OVSMS_NO_LOGIN, "no login to the device"},
        {OV::OVSMS_LIVE_REFUSED, "live play refused"},
        {OV::OVSMS_SEARCH_REFUSED, "search refused"},
        {OV::OVSMS_PLAYBACK_REFUSED, "playback refused"},
        {OV::OVSMS_UNKNOWN_COMMAND, "unknown command"},
        {OV::OVSMS_CLOCK_NOT_SET, "clock not set"},
        {OV::OVSMS_NOT_CAPTURED, "nothing captured"},
        {OV::OVSMS_NOT_RECORDING, "not recording"},
        {OV::OVSMS_DOWNLOAD_REFUSED, "download refused"},
        {OV::OVSMS_NO_MORE, "no more"},
        {OV::OVSMS_CONTROL_REFUSED, "control refused"},
        {OV::OVSMS_SOUND_NOT_ON, "sound not switched on"},
        {OV::OVSMS_SOUND_NOT_OFF, "sound not switched off"},
    };
    for (const Meaning& m : kMeanings) {
        if (m.code == result) {
            return std::to_string(result) + " (" + m.text + ")";
        }
    }
    return std::to_string(result);
}

int report(const std::string& what, int32_t result) {
    std::printf("%s: device answered %s\n", what.c_str(), resultText(result).c_str());
    // Prints whatever the result is and maps only 0 to exit code 0; any other code, named or not,
    // gives 1.
    return result == 0 ? 0 : 1;
}

}  // namespace ovctl

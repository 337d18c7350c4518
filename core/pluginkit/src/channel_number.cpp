/*
 * Reads a channel text strictly: the whole text must be one decimal int32, and a non-negative one.
 */
#include <ov/pluginkit/channel_number.h>

#include <charconv>
#include <cstring>
#include <system_error>

namespace OV {
namespace pluginkit {

bool ChannelNumber(const char* text, int32_t* channel) {
    if (text == nullptr) {
        return false;
    }
    const char* const end = text + std::strlen(text);
    const std::from_chars_result r = std::from_chars(text, end, *channel, 10);
    // from_chars accepts a leading minus sign, hence the last check.
    return text != end && r.ptr == end && r.ec == std::errc() && *channel >= 0;
}

}  // namespace pluginkit
}  // namespace OV

/*
 * Builds the media messages that carry frames to clients, gives device channel keys an ordering so
 * they can index a map, and parses the address and time texts of stream and playback requests.
 */
#include "media_frame.h"

#include <cstdio>
#include <tuple>

#include "bson_msg.h"
#include "kel_documents.h"

namespace smssim {

// A negative size becomes an empty "d" field instead of wrapping to a huge unsigned length.
sms::KelMsgPtr mediaMsg(const uint8_t* data, int32_t size, int64_t pts, int32_t kind, int32_t streamType) {
    sms::DocBuilder b;
    b.i32("fcode", sms::FC_MEDIA)
        .binary("d", data, static_cast<uint32_t>(size > 0 ? size : 0))
        .i64("pts", pts)
        .i32("t", kind)
        .i32("st", streamType);
    return sms::makeMsg(b.finish());
}

sms::KelMsgPtr mediaMsg(const OV::StreamFrame& frame) {
    return mediaMsg(frame.data, frame.size, frame.time, frame.kind, frame.streamType);
}

bool DeviceKey::operator<(const DeviceKey& other) const {
    // std::tie compares field by field in this order, the strict weak ordering std::map needs; the
    // password counts, so the same channel under two passwords is two keys.
    return std::tie(type, addr, user, password, chan, mode) <
           std::tie(other.type, other.addr, other.user, other.password, other.chan, other.mode);
}

std::string DeviceKey::describe() const {
    return type + " " + addr + " user \"" + user + "\" chan \"" + chan + "\" mode " + std::to_string(mode);
}

bool splitDevAddr(const std::string& devaddr, DeviceKey* key) {
    // the address holds no "@"; the password may hold anything
    const std::size_t at = devaddr.find('@');
    if (at == std::string::npos) {
        return false;
    }
    key->addr = devaddr.substr(0, at);
    const std::string credentials = devaddr.substr(at + 1);
    const std::size_t colon = credentials.find(':');
    // Without a colon, substr(0, npos) keeps all the credential text as the user and the password
    // stays empty.
    key->user = credentials.substr(0, colon);
    key->password = colon == std::string::npos ? std::string() : credentials.substr(colon + 1);
    return true;
}

boost::optional<OV::DevTime> parseTimeText(const std::string& text) {
    OV::DevTime t{};
    int used = 0;
    // %n does not count toward the 6 conversions; comparing it with the length rejects any
    // trailing text.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second,
                    &used) != 6 ||
        static_cast<std::size_t>(used) != text.size()) {
        return boost::none;
    }
    return t;
}

}  // namespace smssim

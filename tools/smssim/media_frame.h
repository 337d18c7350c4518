#pragma once

// The media frames a stream connection carries (fcode 50) and the channel
// addresses of the stream and playback requests.

#include <cstddef>
#include <cstdint>
#include <string>

#include <ov/contracts.h>
#include <boost/optional.hpp>

#include "kel_msg.h"

namespace smssim {

// A frame as the device gave it: "d" its bytes, "pts" its time, "t" its kind,
// "st" its stream type.
sms::KelMsgPtr mediaMsg(const uint8_t* data, int32_t size, int64_t pts, int32_t kind, int32_t streamType);
sms::KelMsgPtr mediaMsg(const OV::StreamFrame& frame);

// A device channel as the core opens it, with the stream mode of the request:
// bit 0 the sub stream, bit 1 H.264 frames instead of the device's own stream.
struct DeviceKey {
    std::string type, addr, user, password, chan;
    int32_t mode = 0;

    bool operator<(const DeviceKey& other) const;
    std::string describe() const;  // for the log; without the password
};

// "addr@user:password" of the requests into its parts; none without the "@".
bool splitDevAddr(const std::string& devaddr, DeviceKey* key);

// "YYYY-MM-DD hh:mm:ss"; none when the text has another form.
boost::optional<OV::DevTime> parseTimeText(const std::string& text);

}  // namespace smssim

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <ov/vendorsim/device_file.h>

#include "dhav_source.h"
#include "recordings.h"

namespace dhsim {

// The port a recorder listens on unless its entry names another.
const int32_t kDefaultPort = 37777;

// The streams and recordings of one channel. A channel without a sub stream
// sends its main stream for both.
struct ChannelStreams {
    std::shared_ptr<const DhavSource> main;
    std::shared_ptr<const DhavSource> sub;
    std::vector<Recording> recordings;  // sorted by begin, without overlaps

    const std::shared_ptr<const DhavSource>& stream(int32_t type) const { return type == 3 && sub ? sub : main; }
};

// One simulated recorder as the JSON file describes it.
struct SimDevice {
    vendorsim::DeviceBasics basics;
    std::string serialNumber;
    int32_t channelCount = 0;                    // channels 1 to channelCount
    std::map<int32_t, ChannelStreams> channels;  // streams of particular channels
    ChannelStreams anyChannel;                   // streams of every other channel, may be empty

    std::string key() const { return basics.key(); }
    bool hasChannel(int32_t channel) const { return channel >= 1 && channel <= channelCount; }
    // Null when the channel does not exist or has no stream.
    std::shared_ptr<const DhavSource> stream(int32_t channel, int32_t type) const;
    // Empty when the channel does not exist or keeps no recordings.
    std::vector<Recording> recordings(int32_t channel) const;
};

// Reads recorders; relative stream paths are taken from baseFolder. Throws
// std::runtime_error with a readable reason.
std::vector<std::shared_ptr<SimDevice>> parseDeviceFile(const std::string& text, const std::string& baseFolder);
std::shared_ptr<SimDevice> parseDevice(const std::string& text, const std::string& baseFolder);

}  // namespace dhsim

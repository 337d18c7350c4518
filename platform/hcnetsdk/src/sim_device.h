#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <ov/vendorsim/live_camera.h>

#include "ps_source.h"
#include "recordings.h"

namespace hiksim {

// A live-rendered channel: what its camera looks at and the pictures it makes.
struct RenderedCamera {
    std::shared_ptr<const vendorsim::Panorama> panorama;
    vendorsim::CameraFormat format;
};

// The streams of one channel. A channel without a sub stream sends its main
// stream for both; a live-rendered one renders both live and keeps its stream
// files for recordings.
struct ChannelStreams {
    std::shared_ptr<const PsSource> main;
    std::shared_ptr<const PsSource> sub;
    std::shared_ptr<const RenderedCamera> rendered;
    std::vector<Recording> recordings;  // sorted by begin, without overlaps
    // Seconds of continuous recording up to the recorder's clock now (0: none).
    int32_t recordsLast = 0;

    const std::shared_ptr<const PsSource>& stream(uint32_t type) const { return type == 1 && sub ? sub : main; }
};

// One simulated recorder as the JSON file describes it.
struct SimDevice {
    std::string host;
    int32_t port = 8000;
    std::map<std::string, std::string> users;  // name -> password
    std::string serialNumber;
    int32_t analogChannels = 0;
    int32_t firstAnalogChannel = 1;
    int32_t ipChannels = 0;
    int32_t firstDigitalChannel = 33;
    int32_t firstTalkChannel = 1;
    bool realTime = true;                        // pace by the packs' clock, else as fast as taken
    int32_t searchWaits = 0;                     // "still searching" answers before each search record
    std::map<int32_t, ChannelStreams> channels;  // streams of particular channels
    ChannelStreams anyChannel;                   // streams of every other channel, may be empty
    // A decoder device has decoder channels (a recorder none), numbered from the first.
    int32_t decoderChannels = 0;
    int32_t firstDecoderChannel = 1;

    std::string key() const { return host + ":" + std::to_string(port); }
    bool hasChannel(int32_t channel) const;
    // Null when the channel does not exist or has no stream.
    std::shared_ptr<const PsSource> stream(int32_t channel, uint32_t type) const;
    // Null unless the channel exists and is live-rendered.
    std::shared_ptr<const RenderedCamera> rendered(int32_t channel) const;
    // Empty when the channel does not exist or keeps no recordings. `now` is
    // the recorder's clock (seconds): a channel that records continuously has
    // one more recording ending there, after the ones of the file.
    std::vector<Recording> recordings(int32_t channel, int64_t now) const;

private:
    const ChannelStreams& streams(int32_t channel) const;
};

// Reads recorders; relative stream paths are taken from baseFolder. Throws
// std::runtime_error with a readable reason.
std::vector<std::shared_ptr<SimDevice>> parseDeviceFile(const std::string& text, const std::string& baseFolder);
std::shared_ptr<SimDevice> parseDevice(const std::string& text, const std::string& baseFolder);

}  // namespace hiksim

/*
 * Turns the JSON description of simulated recorders into SimDevice objects and answers what a
 * device has on each channel. readDevice reads the device basics and bounded number fields, then
 * each "channels" member: "*" fills the fallback anyChannel and numbered names must lie within the
 * device's channels. loadStreams checks each channel's rules: it needs main or rendered,
 * recordsLast needs main, and every recording needs a source. At query time hasChannel gates
 * stream, rendered and recordings, and streams() picks the channel's own entry or falls back to
 * anyChannel. recordings adds a live recording up to the recorder's clock when recordsLast is set.
 */
#include "sim_device.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include <ov/vendorsim/device_file.h>

namespace hiksim {
namespace {

// main is handed over so that recordings without their own stream can use it; loadStreams later
// rejects any recording left without a source.
std::vector<Recording> loadRecordings(const Json::Value& v, const std::shared_ptr<const PsSource>& main,
                                      const std::string& baseFolder, const std::string& context) {
    return vendorsim::ReadRecordings<Recording>(v, main, baseFolder, context, 0, [](const Json::Value&, Recording&) {});
}

std::shared_ptr<const RenderedCamera> loadRendered(const Json::Value& v, const std::string& baseFolder,
                                                   const std::string& context) {
    // Without a "rendered" member the channel is not live-rendered and its streams come only from
    // files.
    if (!v.isMember("rendered")) {
        return nullptr;
    }
    const Json::Value& r = v["rendered"];
    if (!r.isObject()) {
        throw std::runtime_error(context + "\"rendered\" must be an object");
    }
    auto camera = std::make_shared<RenderedCamera>();
    // even sizes: the pictures are 4:2:0 and the encoder would drop an odd last row
    camera->format.width = vendorsim::IntField(r, "width", 320, 16, 1920, context) & ~1;
    // Clearing the low bit rounds down to even, as in 241 becoming 240; the lower bound of 16 is
    // already even, so the result stays at least 16.
    camera->format.height = vendorsim::IntField(r, "height", 240, 16, 1080, context) & ~1;
    camera->format.fps = vendorsim::IntField(r, "fps", 25, 1, 60, context);
    // "source" is optional: without it the camera looks at a generated panorama, and with it the
    // path is resolved against baseFolder.
    if (r.isMember("source") && !r["source"].isString()) {
        throw std::runtime_error(context + "\"source\" must be a file path");
    }
    camera->panorama = std::make_shared<const vendorsim::Panorama>(
        r.isMember("source") ? vendorsim::Panorama::load(vendorsim::ResolvePath(r["source"].asString(), baseFolder))
                             : vendorsim::Panorama::generated());
    return camera;
}

// The checks run after all fields are read, so the error names the first rule broken: no main and
// no rendered, recordsLast without main, or a recording without a source.
ChannelStreams loadStreams(const Json::Value& v, const std::string& baseFolder, const std::string& context) {
    if (!v.isObject()) {
        throw std::runtime_error(context + "a channel must be an object with \"main\" and optionally \"sub\"");
    }
    ChannelStreams s;
    s.main = vendorsim::ReadStreamField<PsSource>(v, "main", baseFolder, context);
    s.sub = vendorsim::ReadStreamField<PsSource>(v, "sub", baseFolder, context);
    s.rendered = loadRendered(v, baseFolder, context);
    if (!s.main && !s.rendered) {
        throw std::runtime_error(context + "a channel needs a \"main\" stream or \"rendered\"");
    }
    s.recordings = loadRecordings(v, s.main, baseFolder, context);
    // At most 31 days of continuous recording, 2678400 seconds; 0 turns it off.
    s.recordsLast = vendorsim::IntField(v, "recordsLast", 0, 0, 31 * 86400, context);
    if (s.recordsLast > 0 && !s.main) {
        throw std::runtime_error(context + "\"recordsLast\" records the \"main\" stream, which is missing");
    }
    for (const Recording& r : s.recordings) {
        if (!r.source) {
            throw std::runtime_error(context + "a recording of a channel without \"main\" needs its own \"stream\"");
        }
    }
    return s;
}

// Every number field is read with a default and an allowed range; ReadDeviceBasics is given 8000
// alongside the JSON value.
std::shared_ptr<SimDevice> readDevice(const Json::Value& v, const std::string& baseFolder) {
    auto d = std::make_shared<SimDevice>();
    const vendorsim::DeviceBasics basics = vendorsim::ReadDeviceBasics(v, 8000);
    d->host = basics.host;
    d->port = basics.port;
    d->users = basics.users;
    d->realTime = basics.realTime;
    const std::string ctx = vendorsim::DeviceContext(basics);
    if (v.isMember("serialNumber")) {
        d->serialNumber = v["serialNumber"].asString();
    }
    d->analogChannels = vendorsim::IntField(v, "analogChannels", 0, 0, 255, ctx);
    d->firstAnalogChannel = vendorsim::IntField(v, "firstAnalogChannel", 1, 0, 255, ctx);
    d->ipChannels = vendorsim::IntField(v, "ipChannels", 0, 0, 65535, ctx);
    // The upper bound leaves room for up to 65535 IP channels after the first digital one without
    // passing INT32_MAX.
    d->firstDigitalChannel = vendorsim::IntField(v, "firstDigitalChannel", 33, 0, 0x7FFFFFFF - 65535, ctx);
    d->firstTalkChannel = vendorsim::IntField(v, "firstTalkChannel", 1, 0, 255, ctx);
    d->searchWaits = vendorsim::IntField(v, "searchWaits", 0, 0, 1000, ctx);
    d->decoderChannels = vendorsim::IntField(v, "decoderChannels", 0, 0, 255, ctx);
    d->firstDecoderChannel = vendorsim::IntField(v, "firstDecoderChannel", 1, 0, 255, ctx);
    // A missing "channels" is null and has no member names, so the device then has neither
    // numbered nor fallback streams.
    const Json::Value& channels = v["channels"];
    if (!channels.isNull() && !channels.isObject()) {
        throw std::runtime_error(ctx + "\"channels\" must be an object");
    }
    // The channel counts are already read, so hasChannel can check each numbered name against the
    // device's ranges.
    for (const std::string& name : channels.getMemberNames()) {
        if (name == "*") {
            d->anyChannel = loadStreams(channels[name], baseFolder, ctx);
            continue;
        }
        // A name that is not a channel number gives a negative value and stops the whole read with
        // an error.
        const int32_t number = vendorsim::ChannelNumber(name);
        if (number < 0) {
            throw std::runtime_error(ctx + "channel \"" + name + "\" is neither a channel number nor \"*\"");
        }
        if (!d->hasChannel(number)) {
            throw std::runtime_error(ctx + "channel " + name + " is outside the device's channels");
        }
        d->channels[number] = loadStreams(channels[name], baseFolder, ctx);
    }
    return d;
}

}  // namespace

// Analog channels count from firstAnalogChannel and digital ones from firstDigitalChannel; the
// digital test widens to int64_t because the first digital channel may be near INT32_MAX. For
// example, first 33 with 4 IP channels gives 33 to 36.
bool SimDevice::hasChannel(int32_t channel) const {
    const bool analog = channel >= firstAnalogChannel && channel - firstAnalogChannel < analogChannels;
    const bool digital = int64_t(channel) >= firstDigitalChannel && int64_t(channel) - firstDigitalChannel < ipChannels;
    return analog || digital;
}

// Channels without their own entry share anyChannel, which may have neither main nor rendered.
const ChannelStreams& SimDevice::streams(int32_t channel) const {
    auto it = channels.find(channel);
    return it != channels.end() ? it->second : anyChannel;
}

std::shared_ptr<const PsSource> SimDevice::stream(int32_t channel, uint32_t type) const {
    if (!hasChannel(channel)) {
        return nullptr;
    }
    const ChannelStreams& s = streams(channel);
    // A channel without main yields null even when it has a sub stream; otherwise type 1 picks sub
    // if there is one and any other type picks main.
    return s.main ? s.stream(type) : nullptr;
}

std::shared_ptr<const RenderedCamera> SimDevice::rendered(int32_t channel) const {
    return hasChannel(channel) ? streams(channel).rendered : nullptr;
}

// The file's recordings are copied so that the continuous recording can be appended without
// changing the device.
std::vector<Recording> SimDevice::recordings(int32_t channel, int64_t now) const {
    if (!hasChannel(channel)) {
        return {};
    }
    const ChannelStreams& s = streams(channel);
    std::vector<Recording> all = s.recordings;
    if (s.recordsLast > 0) {
        // the recording under way is dated by the recorder's clock, so it
        // moves with a clock that is set; it starts after the file's last one
        const int64_t begin = std::max(now - s.recordsLast, all.empty() ? now - s.recordsLast : all.back().end);
        // When a file recording ends at now or later, begin is not before now and nothing is
        // added.
        if (begin < now) {
            // s.main is set here because loading refused recordsLast without main.
            all.push_back(Recording{begin, now, s.main});
        }
    }
    return all;
}

// Reads a list of devices, each through readDevice with the same baseFolder.
std::vector<std::shared_ptr<SimDevice>> parseDeviceFile(const std::string& text, const std::string& baseFolder) {
    return vendorsim::ReadDeviceList(text, [&baseFolder](const Json::Value& v) { return readDevice(v, baseFolder); });
}

// Reads a single device from one JSON document.
std::shared_ptr<SimDevice> parseDevice(const std::string& text, const std::string& baseFolder) {
    return readDevice(vendorsim::ParseJson(text), baseFolder);
}

}  // namespace hiksim

/*
 * Builds simulated recorders from JSON. readDevice reads the basics, the serial number and the
 * channel count, then each entry of "streams" into the channel it names, or into anyChannel for
 * "*". A channel needs a main stream, and its sub stream is optional. Its recordings are read with
 * the main stream passed along. stream() and recordings() first check that the device has the
 * channel, then use that channel's own entry, or anyChannel if it has none.
 */
#include "sim_device.h"

#include <algorithm>
#include <stdexcept>

namespace dhsim {
namespace {

std::vector<Recording> loadRecordings(const Json::Value& v, const std::shared_ptr<const DhavSource>& main,
                                      const std::string& baseFolder, const std::string& context) {
    return vendorsim::ReadRecordings<Recording>(
        v, main, baseFolder, context, kFirstYear, [&context](const Json::Value& item, Recording& r) {
            // The flag may be 0 to 255 and defaults to 0, so the cast to one byte never cuts it.
            r.flag = uint8_t(vendorsim::IntField(item, "flag", 0, 0, 255, context));
        });
}

ChannelStreams loadStreams(const Json::Value& v, const std::string& baseFolder, const std::string& context) {
    // A channel given as anything but an object, such as a bare path string, is refused with the
    // device's context in the message.
    if (!v.isObject()) {
        throw std::runtime_error(context + "a channel must be an object with \"main\" and optionally \"sub\"");
    }
    ChannelStreams s;
    s.main = vendorsim::ReadStreamField<DhavSource>(v, "main", baseFolder, context);
    s.sub = vendorsim::ReadStreamField<DhavSource>(v, "sub", baseFolder, context);
    // The main stream is checked after both fields are read, so a bad sub field is reported even
    // when main is also missing.
    if (!s.main) {
        throw std::runtime_error(context + "a channel needs a \"main\" stream");
    }
    s.recordings = loadRecordings(v, s.main, baseFolder, context);
    return s;
}

std::shared_ptr<SimDevice> readDevice(const Json::Value& v, const std::string& baseFolder) {
    auto d = std::make_shared<SimDevice>();
    d->basics = vendorsim::ReadDeviceBasics(v, kDefaultPort);
    const std::string ctx = vendorsim::DeviceContext(d->basics);
    if (v.isMember("serialNumber")) {
        d->serialNumber = v["serialNumber"].asString();
    }
    // the login answer carries the count in one byte
    d->channelCount = vendorsim::IntField(v, "channels", 0, 0, 255, ctx);
    const Json::Value& streams = v["streams"];
    // A missing "streams" is allowed: its null value has no member names, so no channel gets
    // streams and lookups find no main stream.
    if (!streams.isNull() && !streams.isObject()) {
        throw std::runtime_error(ctx + "\"streams\" must be an object");
    }
    for (const std::string& name : streams.getMemberNames()) {
        if (name == "*") {
            d->anyChannel = loadStreams(streams[name], baseFolder, ctx);
            continue;
        }
        const int32_t number = vendorsim::ChannelNumber(name);
        // A named channel must be one of the device's channels. The "channels" count is therefore
        // read first, so that this check can be made.
        if (!d->hasChannel(number)) {
            throw std::runtime_error(ctx + "\"" + name + "\" is neither one of the device's channels nor \"*\"");
        }
        d->channels[number] = loadStreams(streams[name], baseFolder, ctx);
    }
    return d;
}

}  // namespace

std::shared_ptr<const DhavSource> SimDevice::stream(int32_t channel, int32_t type) const {
    if (!hasChannel(channel)) {
        return nullptr;
    }
    auto it = channels.find(channel);
    // A channel without an entry of its own uses the "*" streams. If neither was given, anyChannel
    // has no main stream and null is returned.
    const ChannelStreams& s = it != channels.end() ? it->second : anyChannel;
    return s.main ? s.stream(type) : nullptr;
}

std::vector<Recording> SimDevice::recordings(int32_t channel) const {
    if (!hasChannel(channel)) {
        return {};
    }
    auto it = channels.find(channel);
    // The vector is returned by value, so the caller gets its own copy of the recordings list and
    // each copy shares the same stream sources.
    return it != channels.end() ? it->second.recordings : anyChannel.recordings;
}

std::vector<std::shared_ptr<SimDevice>> parseDeviceFile(const std::string& text, const std::string& baseFolder) {
    return vendorsim::ReadDeviceList(text, [&baseFolder](const Json::Value& v) { return readDevice(v, baseFolder); });
}

// A single device is read from one JSON object, without the list handling parseDeviceFile goes
// through.
std::shared_ptr<SimDevice> parseDevice(const std::string& text, const std::string& baseFolder) {
    return readDevice(vendorsim::ParseJson(text), baseFolder);
}

}  // namespace dhsim

/*
 * Keeps the mutable state of each simulated recorder in maps behind one mutex, keyed by device
 * string or by device and channel. Getters fall back to defaults for keys never set: a zero clock
 * offset, defaultPicConfig and defaultRecordConfig. head and the decoder setters create entries on
 * first use. Decoder sessions are released outside the mutex, both in reset and by the caller of
 * setDynamic, because ending one stops a live play.
 */
#include "device_ops.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace hiksim {

DeviceOps& DeviceOps::get() {
    // A function-local static is built once, on the first call, and C++11 makes that construction
    // thread-safe.
    static DeviceOps ops;
    return ops;
}

void DeviceOps::reset() {
    std::map<ChannelKey, DecoderChannelState> decoders;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The swap moves every decoder state out under the lock, so the sessions can be destroyed
        // without holding it.
        decoders.swap(decoders_);
    }
    // sessions end outside the lock: ending one stops a play
    decoders.clear();
    // The lock is taken again only after the sessions have ended. Between the two sections,
    // another thread can see no decoder channels while the other maps are still filled.
    std::lock_guard<std::mutex> lock(mutex_);
    heads_.clear();
    clockOffsets_.clear();
    picConfigs_.clear();
    recordConfigs_.clear();
    talks_.clear();
    // nextTalk_ is not reset, so handles issued after a reset never equal ones issued before it.
    talksOpened_ = 0;
}

std::shared_ptr<vendorsim::PtzHead> DeviceOps::head(const std::string& device, int32_t channel) {
    std::lock_guard<std::mutex> lock(mutex_);
    // For a new key, operator[] inserts a null pointer, which is then filled just below.
    auto& h = heads_[ChannelKey(device, channel)];
    if (!h) {
        h = std::make_shared<vendorsim::PtzHead>();
    }
    return h;
}

std::shared_ptr<vendorsim::PtzHead> DeviceOps::existingHead(const std::string& device, int32_t channel) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = heads_.find(ChannelKey(device, channel));
    // Unlike head, this never inserts an entry.
    return it == heads_.end() ? nullptr : it->second;
}

void DeviceOps::setClockOffset(const std::string& device, int64_t seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    clockOffsets_[device] = seconds;
}

int64_t DeviceOps::clockOffset(const std::string& device) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = clockOffsets_.find(device);
    return it == clockOffsets_.end() ? 0 : it->second;
}

int64_t DeviceOps::clockMs(const std::string& device) const {
    const int64_t nowMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // the offset was taken against this machine's local time, so the recorder
    // shows local time moved by it
    const std::time_t now = std::time_t(nowMs / 1000);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff is the local zone's offset east of UTC in seconds. For example, at UTC+2 (7200)
    // with an offset of 30, the result is nowMs + 7230000.
    return nowMs + (int64_t(local.tm_gmtoff) + clockOffset(device)) * 1000;
}

HcPicConfig DeviceOps::picConfig(const std::string& device, int32_t channel) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = picConfigs_.find(ChannelKey(device, channel));
    // The default is built on each call and is never stored, so the first setPicConfig creates the
    // entry.
    return it == picConfigs_.end() ? defaultPicConfig(channel) : it->second;
}

void DeviceOps::setPicConfig(const std::string& device, int32_t channel, const HcPicConfig& config) {
    std::lock_guard<std::mutex> lock(mutex_);
    picConfigs_[ChannelKey(device, channel)] = config;
}

HcRecordConfig DeviceOps::recordConfig(const std::string& device, int32_t channel) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = recordConfigs_.find(ChannelKey(device, channel));
    return it == recordConfigs_.end() ? defaultRecordConfig() : it->second;
}

void DeviceOps::setRecordConfig(const std::string& device, int32_t channel, const HcRecordConfig& config) {
    std::lock_guard<std::mutex> lock(mutex_);
    recordConfigs_[ChannelKey(device, channel)] = config;
}

int32_t DeviceOps::openTalk(const std::string& device, int32_t channel) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Handles start at 0 and only grow, so closed handles are not reused.
    const int32_t handle = nextTalk_++;
    talks_[handle] = ChannelKey(device, channel);
    ++talksOpened_;
    return handle;
}

bool DeviceOps::closeTalk(int32_t handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns false for an unknown or already closed handle.
    return talks_.erase(handle) != 0;
}

int32_t DeviceOps::openTalks() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counts the talks open now, while talksOpened counts every talk opened since the last reset.
    return int32_t(talks_.size());
}

int64_t DeviceOps::talksOpened() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return talksOpened_;
}

bool DeviceOps::decoderChannel(const std::string& device, int32_t channel, DecoderChannelState& state) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = decoders_.find(ChannelKey(device, channel));
    if (it == decoders_.end()) {
        return false;
    }
    // The copy includes the shared_ptr, so the session stays alive while the caller holds the
    // copy.
    state = it->second;
    return true;
}

std::shared_ptr<DecoderSession> DeviceOps::setDynamic(const std::string& device, int32_t channel,
                                                      std::vector<uint8_t> record,
                                                      std::shared_ptr<DecoderSession> session) {
    std::lock_guard<std::mutex> lock(mutex_);
    DecoderChannelState& state = decoders_[ChannelKey(device, channel)];
    state.dynamic = std::move(record);
    // After the swap, the parameter holds the channel's previous session (null if there was none).
    // It is returned so that the caller destroys it after the lock is released.
    state.session.swap(session);
    return session;
}

void DeviceOps::setLoop(const std::string& device, int32_t channel, std::vector<uint8_t> record) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Creates the channel's state if it is new, leaving dynamic and session untouched.
    decoders_[ChannelKey(device, channel)].loop = std::move(record);
}

void DeviceOps::setLoopEnabled(const std::string& device, int32_t channel, bool enabled) {
    std::lock_guard<std::mutex> lock(mutex_);
    decoders_[ChannelKey(device, channel)].loopEnabled = enabled;
}

HcPicConfig defaultPicConfig(int32_t channel) {
    HcPicConfig c;
    std::memset(&c, 0, sizeof c);
    c.size = sizeof c;
    // snprintf truncates to the field and always terminates it; for example, channel 3 gives
    // "Camera 3".
    std::snprintf(reinterpret_cast<char*>(c.channelName), sizeof c.channelName, "Camera %d", int(channel));
    c.showChannelName = 1;
    c.nameX = 16;
    c.nameY = 16;
    return c;
}

HcRecordConfig defaultRecordConfig() {
    HcRecordConfig c;
    std::memset(&c, 0, sizeof c);
    c.size = sizeof c;
    c.recordEnabled = 1;
    for (HcRecordAllDay& day : c.allDay) {
        day.allDay = 1;
    }
    return c;
}

}  // namespace hiksim

// Extras of the simulated recorders: what a play drawn into a window offers,
// the pan/tilt/zoom heads, voice talk and the configuration records.
#include "world.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace dhsim {
namespace {

// One head per recorder channel, for example device key "a" and channel 2 give "a/2".
std::string headKey(const std::string& deviceKey, int32_t channel) {
    return deviceKey + "/" + std::to_string(channel);
}

// For example key "a", command 7 and channel 2 give "a/7/2", so each command and channel keeps its
// own record.
std::string configKey(const std::string& deviceKey, uint32_t command, int32_t channel) {
    return deviceKey + "/" + std::to_string(command) + "/" + std::to_string(channel);
}

// The record size of a configuration command; 0 for one not simulated.
uint32_t configSize(uint32_t command) {
    // getConfig and setConfig demand the caller's size equal this exactly; 0 makes them refuse the
    // command.
    switch (command) {
        case DH_CONFIG_CHANNEL:
            return sizeof(DhChannelConfig);
        case DH_CONFIG_RECORD_PLAN:
            return sizeof(DhRecordPlanConfig);
        case DH_CONFIG_CLOCK:
            return sizeof(DhTime);
        default:
            return 0;
    }
}

// A channel's records before anybody set them.
std::vector<uint8_t> defaultConfig(uint32_t command, int32_t channel) {
    // Zero-filled to the command's record size; the clock command is answered in getConfig before
    // defaults are needed.
    std::vector<uint8_t> bytes(configSize(command), 0);
    if (command == DH_CONFIG_CHANNEL) {
        DhChannelConfig c = {};
        // For example channel 3 is named "CH03"; snprintf truncates to the name field and
        // terminates it.
        std::snprintf(c.name, sizeof c.name, "CH%02d", int(channel));
        std::memcpy(bytes.data(), &c, sizeof c);
    } else if (command == DH_CONFIG_RECORD_PLAN) {
        DhRecordPlanConfig plan = {};
        plan.size = sizeof plan;
        // all day, every day, in the first period
        for (auto& day : plan.periods) {
            // Only the first period of each day is filled; the other periods stay zeroed from the
            // initialiser.
            day[0] = DhRecordPeriod{4, 0, 0, 0, 23, 59, 59};
        }
        std::memcpy(bytes.data(), &plan, sizeof plan);
    }
    return bytes;
}

// Local wall-clock time counted the same way toSeconds counts a DhTime, so it can be compared with
// a recorder's clock; localtime_r is the POSIX thread-safe form.
int64_t localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm tm = {};
    localtime_r(&now, &tm);
    int64_t seconds = 0;
    // struct tm counts years from 1900 and months from 0, hence the +1900 and +1.
    const DhTime t{uint32_t(tm.tm_year + 1900), uint32_t(tm.tm_mon + 1), uint32_t(tm.tm_mday),
                   uint32_t(tm.tm_hour),        uint32_t(tm.tm_min),     uint32_t(tm.tm_sec)};
    toSeconds(t, seconds);
    return seconds;
}

// Which way a code moves the head; false for a code that moves nothing.
bool motionOf(uint32_t code, vendorsim::HeadMotion& m) {
    // Sets only the axis the code names and leaves the others at HeadMotion's defaults; for
    // example DH_PTZ_LEFT gives pan -1.
    switch (code) {
        case DH_PTZ_UP:
            m.tilt = 1;
            return true;
        case DH_PTZ_DOWN:
            m.tilt = -1;
            return true;
        case DH_PTZ_LEFT:
            m.pan = -1;
            return true;
        case DH_PTZ_RIGHT:
            m.pan = 1;
            return true;
        case DH_PTZ_ZOOM_IN:
            m.zoom = 1;
            return true;
        case DH_PTZ_ZOOM_OUT:
            m.zoom = -1;
            return true;
        default:
            return false;
    }
}

}  // namespace

// Closes a file still open when the last holder lets go, for example a play stopped while saving.
SaveFile::~SaveFile() {
    if (file != nullptr) {
        std::fclose(file);
    }
}

// Runs on the play's thread for each block; the mutex orders it against saveRealData and
// stopSaveRealData, which open and close file. A write that fails is not reported.
void SaveFile::write(const uint8_t* data, std::size_t size) {
    std::lock_guard<std::mutex> lock(mutex);
    if (file != nullptr) {
        std::fwrite(data, 1, size, file);
    }
}

// Live plays are looked up before playbacks; both take handles from lastPlayHandle_, so one handle
// names at most one of them. Caller holds mutex_.
uint32_t World::sinkOf(int32_t handle, std::shared_ptr<WindowSink>& sink) const {
    auto live = plays_.find(handle);
    auto playback = playbacks_.find(handle);
    if (live != plays_.end()) {
        sink = live->second->sink;
    } else if (playback != playbacks_.end()) {
        sink = playback->second.sink;
    } else {
        return DH_ERR_INVALID_HANDLE;
    }
    // a play without a window has no picture and no sound
    return sink ? DH_ERR_NONE : DH_ERR_NOT_SUPPORTED;
}

// The sink is copied out under mutex_ and the JPEG is written after it is released; the shared_ptr
// keeps the sink alive even if the play stops meanwhile.
uint32_t World::capture(int32_t handle, const std::string& path) const {
    std::shared_ptr<WindowSink> sink;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (const uint32_t error = sinkOf(handle, sink)) {
            return error;
        }
    }
    // before its first picture a play has none to give
    return sink->capture(path) ? DH_ERR_NONE : DH_ERR_FILE;
}

// Hands out the shared SaveFile so callers lock only its own mutex after the world's is released,
// as the pump's writes do.
std::shared_ptr<SaveFile> World::saveFileOf(int32_t handle) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = plays_.find(handle);
    return it == plays_.end() ? nullptr : it->second->save;
}

// Only live plays can save, so a playback handle gives DH_ERR_INVALID_HANDLE.
uint32_t World::saveRealData(int32_t handle, const std::string& path) {
    const std::shared_ptr<SaveFile> save = saveFileOf(handle);
    if (!save) {
        return DH_ERR_INVALID_HANDLE;
    }
    std::lock_guard<std::mutex> lock(save->mutex);
    if (save->file != nullptr) {
        return 0x80000011u;  // already saving
    }
    // Opened under the SaveFile's mutex, so the next block the pump writes lands in the new file.
    save->file = std::fopen(path.c_str(), "wb");
    return save->file != nullptr ? DH_ERR_NONE : DH_ERR_FILE;
}

uint32_t World::stopSaveRealData(int32_t handle) {
    const std::shared_ptr<SaveFile> save = saveFileOf(handle);
    if (!save) {
        return DH_ERR_INVALID_HANDLE;
    }
    std::lock_guard<std::mutex> lock(save->mutex);
    if (save->file == nullptr) {
        return 0x80000012u;  // not saving
    }
    // file is cleared even when fclose fails, so a later saveRealData can start again.
    const bool closed = std::fclose(save->file) == 0;
    save->file = nullptr;
    return closed ? DH_ERR_NONE : DH_ERR_FILE;
}

// Holding mutex_ across the switch keeps soundOn_ and the sinks' flags in step; opening the play
// that already has sound turns it off and on again, leaving it on.
uint32_t World::openSound(int32_t handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::shared_ptr<WindowSink> sink;
    if (const uint32_t error = sinkOf(handle, sink)) {
        return error;
    }
    // one play's sound at a time: opening another closes the first
    if (soundOn_) {
        soundOn_->sound(false);
    }
    sink->sound(true);
    soundOn_ = sink;
    return DH_ERR_NONE;
}

// Succeeds even when no sound is open.
uint32_t World::closeSound() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (soundOn_) {
        soundOn_->sound(false);
        soundOn_.reset();
    }
    return DH_ERR_NONE;
}

// Made lazily under mutex_, so every caller for one channel shares one head; heads outlive logins
// and cleanup, and only reset drops them.
std::shared_ptr<vendorsim::PtzHead> World::head(const std::string& deviceKey, int32_t channel) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto d = devices_.find(deviceKey);
    if (d == devices_.end() || !d->second->hasChannel(channel)) {
        return nullptr;
    }
    auto& head = heads_[headKey(deviceKey, channel)];
    if (!head) {
        head = std::make_shared<vendorsim::PtzHead>();
    }
    return head;
}

// The device key is read under mutex_, and the lock is released before head() takes it again,
// since std::mutex is not recursive.
uint32_t World::ptz(int32_t loginId, int32_t channel, uint32_t code, int32_t stop, int32_t value) {
    std::string key;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto s = sessions_.find(loginId);
        if (s == sessions_.end()) {
            return DH_ERR_INVALID_HANDLE;
        }
        key = s->second.device->key();
    }
    std::shared_ptr<vendorsim::PtzHead> h = head(key, channel);
    if (!h) {
        return DH_ERR_OPEN_CHANNEL;
    }
    // One timestamp serves the whole command.
    const auto now = vendorsim::PtzHead::Clock::now();
    // Only setting a preset checks its number here (at least 1); gotoPreset decides which numbers
    // it accepts, and a refusal becomes DH_ERR_PARAMETER.
    if (code == DH_PTZ_GOTO_PRESET) {
        return h->gotoPreset(value, now) ? DH_ERR_NONE : DH_ERR_PARAMETER;
    }
    if (code == DH_PTZ_SET_PRESET) {
        if (value < 1) {
            return DH_ERR_PARAMETER;
        }
        h->setPreset(value, now);
        return DH_ERR_NONE;
    }
    // For motion codes an unknown code is refused even when stop is set; a nonzero stop halts the
    // head whatever the direction, and value is a speed checked only when starting.
    vendorsim::HeadMotion motion;
    if (!motionOf(code, motion)) {
        return DH_ERR_NOT_SUPPORTED;
    }
    if (stop != 0) {
        h->stop(now);
        return DH_ERR_NONE;
    }
    if (value < vendorsim::PtzHead::kMinSpeed || value > vendorsim::PtzHead::kMaxSpeed) {
        return DH_ERR_PARAMETER;
    }
    h->start(motion, value, now);
    return DH_ERR_NONE;
}

// Only checks that the login exists; no mode is stored.
uint32_t World::setTalkMode(int32_t loginId) {
    std::lock_guard<std::mutex> lock(mutex_);
    return sessions_.count(loginId) != 0 ? DH_ERR_NONE : DH_ERR_INVALID_HANDLE;
}

// At most one talk per login: the scan over talks_ refuses a login that already has one.
uint32_t World::startTalk(int32_t loginId, int32_t& handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sessions_.count(loginId) == 0) {
        return DH_ERR_INVALID_HANDLE;
    }
    for (const auto& t : talks_) {
        if (t.second == loginId) {
            return 0x8000001Au;  // busy: the login talks already
        }
    }
    handle = nextId(lastTalkHandle_);
    talks_[handle] = loginId;
    return DH_ERR_NONE;
}

uint32_t World::stopTalk(int32_t handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    return talks_.erase(handle) > 0 ? DH_ERR_NONE : DH_ERR_INVALID_HANDLE;
}

int32_t World::activeTalks() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return int32_t(talks_.size());
}

// Checks in order: the login, then the command and exact size, then the clock, which needs no
// channel, and last the channel.
uint32_t World::getConfig(int32_t loginId, uint32_t command, int32_t channel, void* buffer, uint32_t size,
                          uint32_t& returned) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto s = sessions_.find(loginId);
    if (s == sessions_.end()) {
        return DH_ERR_INVALID_HANDLE;
    }
    const SimDevice& d = *s->second.device;
    if (configSize(command) == 0 || size != configSize(command) || buffer == nullptr) {
        return DH_ERR_PARAMETER;
    }
    if (command == DH_CONFIG_CLOCK) {
        // The clock is computed, not stored: local time plus the offset setConfig left. For
        // example an offset of -3600 reads one hour behind; operator[] inserts 0 for a recorder
        // never set.
        const DhTime t = toDhTime(localNow() + clockOffsets_[d.key()]);
        std::memcpy(buffer, &t, sizeof t);
        returned = sizeof t;
        return DH_ERR_NONE;
    }
    if (!d.hasChannel(channel)) {
        return DH_ERR_OPEN_CHANNEL;
    }
    auto it = configs_.find(configKey(d.key(), command, channel));
    // A copy of the stored record or a fresh default; either has configSize bytes, since setConfig
    // stores only exact sizes.
    const std::vector<uint8_t> bytes = it != configs_.end() ? it->second : defaultConfig(command, channel);
    std::memcpy(buffer, bytes.data(), bytes.size());
    returned = uint32_t(bytes.size());
    return DH_ERR_NONE;
}

// The clock keeps only the given time minus localNow(); for example a time 90 s ahead stores 90,
// so the recorder's clock keeps running from there.
uint32_t World::setConfig(int32_t loginId, uint32_t command, int32_t channel, const void* buffer, uint32_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto s = sessions_.find(loginId);
    if (s == sessions_.end()) {
        return DH_ERR_INVALID_HANDLE;
    }
    const SimDevice& d = *s->second.device;
    if (configSize(command) == 0 || size != configSize(command) || buffer == nullptr) {
        return DH_ERR_PARAMETER;
    }
    if (command == DH_CONFIG_CLOCK) {
        DhTime t;
        std::memcpy(&t, buffer, sizeof t);
        int64_t seconds = 0;
        if (!toSeconds(t, seconds)) {
            return DH_ERR_PARAMETER;
        }
        clockOffsets_[d.key()] = seconds - localNow();
        return DH_ERR_NONE;
    }
    if (!d.hasChannel(channel)) {
        return DH_ERR_OPEN_CHANNEL;
    }
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    // Stored by recorder key, not by login, so every login of the same recorder reads it back
    // until reset clears it.
    configs_[configKey(d.key(), command, channel)].assign(p, p + size);
    return DH_ERR_NONE;
}

}  // namespace dhsim

// The playbacks of the simulated recorders.
#include "world.h"

#include <algorithm>

namespace hiksim {

// Looks up a playback handle without taking the lock, so it must be called with mutex_ held, as
// every caller here does. An unknown handle gives null, which the callers turn into
// HC_ERR_PARAMETER.
std::shared_ptr<PlaybackJob> World::playback(int32_t handle) const {
    auto it = playbacks_.find(handle);
    return it == playbacks_.end() ? nullptr : it->second;
}

uint32_t World::openPlayback(int32_t userId, const HcPlayCond& cond, int32_t& handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    RangeQuery query;
    // findRange checks the user, channel and times under the lock already held. Any nonzero code
    // goes back unchanged, and no handle is assigned.
    if (uint32_t error = findRange(userId, cond.channel, cond.begin, cond.end, query)) {
        return error;
    }
    // a range inside a recording plays, even one too short to hold a pack
    if (std::none_of(query.recordings.begin(), query.recordings.end(),
                     [&](const Recording& r) { return r.begin <= query.to && r.end >= query.from; })) {
        // Reached only when no recording overlaps the asked range. Touching ends count as overlap:
        // a recording of 100 to 200 s and a query of 200 to 300 s still opens.
        return HC_ERR_NO_FILE;
    }
    // The cursor works in milliseconds, so the query's seconds are scaled: 150 s becomes 150000.
    RangeCursor range(query.recordings, query.from * 1000, query.to * 1000);
    handle = nextPlayHandle_++;
    // The job is created but not started. HC_PLAY_START through controlPlayback starts it.
    playbacks_[handle] =
        std::make_shared<PlaybackJob>(std::move(range), query.device->realTime, uintptr_t(cond.window));
    return HC_ERR_NONE;
}

uint32_t World::setPlaybackReceiver(int32_t handle, HcPlayDataCallback callback, void* user) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto play = playback(handle);
    if (!play) {
        return HC_ERR_PARAMETER;
    }
    // The receiver can only be changed before the playback starts. Afterwards the call gives
    // HC_ERR_ORDER.
    if (play->started()) {
        return HC_ERR_ORDER;
    }
    if (callback == nullptr) {
        play->setReceiver(nullptr);
    } else {
        // The lambda captures the handle, so the caller's callback gets the playback handle first
        // and its own user pointer last.
        play->setReceiver([callback, user, handle](uint32_t type, uint8_t* data, uint32_t size) {
            callback(handle, type, data, size, user);
        });
    }
    return HC_ERR_NONE;
}

uint32_t World::controlPlayback(int32_t handle, uint32_t command) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Download handles are checked first, since controlPlayback serves both. For a download, only
    // HC_PLAY_START is accepted.
    auto download = downloads_.find(handle);
    if (download != downloads_.end()) {
        if (command != HC_PLAY_START) {
            return HC_ERR_NOT_SUPPORTED;
        }
        download->second->start();
        return HC_ERR_NONE;
    }
    auto play = playback(handle);
    if (!play) {
        return HC_ERR_PARAMETER;
    }
    // Any command but start needs a started playback. For example, HC_PLAY_PAUSE before
    // HC_PLAY_START gives HC_ERR_ORDER.
    if (command != HC_PLAY_START && !play->started()) {
        return HC_ERR_ORDER;
    }
    switch (command) {
        case HC_PLAY_START:
            play->start();
            return HC_ERR_NONE;
        case HC_PLAY_PAUSE:
            play->pause(true);
            return HC_ERR_NONE;
        case HC_PLAY_RESUME:
            play->pause(false);
            return HC_ERR_NONE;
        case HC_PLAY_FAST:
            // A false answer from the job on a speed step becomes HC_ERR_ORDER.
            return play->faster() ? HC_ERR_NONE : HC_ERR_ORDER;
        case HC_PLAY_SLOW:
            return play->slower() ? HC_ERR_NONE : HC_ERR_ORDER;
        case HC_PLAY_NORMAL:
            play->normalSpeed();
            return HC_ERR_NONE;
        case HC_PLAY_FRAME:
            // the frame under way is shown, then the playback holds
            play->pause(true);
            return HC_ERR_NONE;
        case HC_PLAY_START_AUDIO:
        case HC_PLAY_STOP_AUDIO:
            // Both audio commands share one call with a flag. A refusal gives
            // HC_ERR_NOT_SUPPORTED.
            return play->sound(command == HC_PLAY_START_AUDIO) ? HC_ERR_NONE : HC_ERR_NOT_SUPPORTED;
        default:
            return HC_ERR_NOT_SUPPORTED;
    }
}

uint32_t World::playbackShownTime(int32_t handle, HcTime& time) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto play = playback(handle);
    if (!play) {
        return HC_ERR_PARAMETER;
    }
    // Integer division drops the fraction of a second before conversion: 90500 ms becomes 90 s.
    time = toHcTime(play->shownMs() / 1000);
    return HC_ERR_NONE;
}

uint32_t World::capturePlayback(int32_t handle, const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto play = playback(handle);
    if (!play) {
        return HC_ERR_PARAMETER;
    }
    return play->capture(path) ? HC_ERR_NONE : HC_ERR_NOT_SUPPORTED;
}

uint32_t World::stopPlayback(int32_t handle) {
    std::shared_ptr<PlaybackJob> play;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The job is taken out under the lock and stopped only after the lock is released. This
        // keeps the lock from being held while a playback stops.
        if (!vendorsim::TakeEntry(playbacks_, handle, play)) {
            return HC_ERR_PARAMETER;
        }
    }
    play->stop();
    return HC_ERR_NONE;
}

}  // namespace hiksim

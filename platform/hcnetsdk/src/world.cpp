/*
 * Keeps the simulation's whole state in one never-destroyed World behind mutex_: sessions made by
 * login, live plays, searches, downloads and playbacks, each keyed by a handle taken from a
 * counter. Plays and downloads draw from the same nextPlayHandle_ counter. Calls that take a
 * userId look up its session first and fail with HC_ERR_NO_SUCH_USER_ID when it is gone. Calls
 * that end work take the entries out of their maps under the lock and stop them only after
 * releasing it, so joining a thread never holds mutex_. Search and download share findRange, which
 * turns the asked times into seconds and lists the channel's recordings by the device's clock.
 */
#include "world.h"

#include "device_ops.h"
#include "rendered_scene.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace hiksim {
namespace {

// an address inside this library, to find the file beside it
const int kHere = 0;

}  // namespace

// The base SimWorld gets the names and default file name listed here, parseDeviceFile as the
// reader of the device file, and the address of kHere.
World::World() : SimWorld({"hiksim", "OV_HIKSIM_JOURNAL", "OV_HIKSIM_FILE", "hiksim.json"}, parseDeviceFile, &kHere) {}

World& World::get() {
    // Never destroyed: vendor threads of plays a host forgot to stop may still
    // reach it while the process ends.
    static World* world = new World();
    return *world;
}

// Unlike reset, cleanup keeps the devices, the journal, the faults and breakNextDownload_, and it
// marks the world as not initialised.
void World::cleanup() {
    std::vector<std::shared_ptr<LivePlay>> plays;
    std::vector<std::shared_ptr<DownloadJob>> downloads;
    std::vector<std::shared_ptr<PlaybackJob>> playbacks;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        initialised_ = false;
        plays = vendorsim::TakeAllEntries(plays_);
        sessions_.clear();
        searches_.clear();
        downloads = vendorsim::TakeAllEntries(downloads_);
        playbacks = vendorsim::TakeAllEntries(playbacks_);
    }
    // Plays, downloads and playbacks are stopped after the lock is released.
    stopPlays(std::move(plays));
    for (auto& d : downloads) {
        d->stop();
    }
    for (auto& p : playbacks) {
        p->stop();
    }
}

// Like cleanup, it drops all sessions, searches and running work, but it also forgets the devices
// and the pending download break and leaves initialised_ as it was.
void World::reset() {
    std::vector<std::shared_ptr<LivePlay>> plays;
    std::vector<std::shared_ptr<DownloadJob>> downloads;
    std::vector<std::shared_ptr<PlaybackJob>> playbacks;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        plays = vendorsim::TakeAllEntries(plays_);
        sessions_.clear();
        devices_.clear();
        searches_.clear();
        downloads = vendorsim::TakeAllEntries(downloads_);
        playbacks = vendorsim::TakeAllEntries(playbacks_);
        breakNextDownload_ = -1;
    }
    stopPlays(std::move(plays));
    for (auto& d : downloads) {
        d->stop();
    }
    for (auto& p : playbacks) {
        p->stop();
    }
    // The journal and faults are cleared only after every play and job has been stopped.
    journal_.clear();
    faults_.clear();
}

// An unknown address gives HC_ERR_CONNECT, and an unknown user or a wrong password gives the same
// HC_ERR_PASSWORD.
uint32_t World::login(const std::string& host, uint16_t port, const std::string& user, const std::string& password,
                      HcDeviceInfo& info, int32_t& userId) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::shared_ptr<const SimDevice> device = deviceAt(host, port);
    if (!device) {
        return HC_ERR_CONNECT;
    }
    const SimDevice& d = *device;
    auto u = d.users.find(user);
    if (u == d.users.end() || u->second != password) {
        return HC_ERR_PASSWORD;
    }
    // The info is zeroed first, so strncpy's copy of at most size minus one bytes always leaves
    // the serial number terminated.
    std::memset(&info, 0, sizeof info);
    std::strncpy(reinterpret_cast<char*>(info.serialNumber), d.serialNumber.c_str(), sizeof info.serialNumber - 1);
    info.analogChanCount = uint8_t(d.analogChannels);
    info.firstAnalogChan = uint8_t(d.firstAnalogChannel);
    // The IP channel count is split into two bytes: 300 becomes low 44 and high 1. The first
    // digital channel is not reported here; ipChanConfig gives it.
    info.ipChanCountLow = uint8_t(d.ipChannels & 0xFF);
    info.ipChanCountHigh = uint8_t(d.ipChannels >> 8);
    info.firstTalkChan = uint8_t(d.firstTalkChannel);
    info.deviceType = 1;
    // Each login gets a new id from a counter that goes up by one per login, even for the same
    // user.
    userId = nextUserId_++;
    sessions_[userId] = {device, user};
    return HC_ERR_NONE;
}

uint32_t World::logout(int32_t userId) {
    std::vector<std::shared_ptr<LivePlay>> plays;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // erase returns how many sessions were removed, so 0 means the id was not logged in.
        if (sessions_.erase(userId) == 0) {
            return HC_ERR_NO_SUCH_USER_ID;
        }
        // a device drops the streams of a user who leaves
        plays = vendorsim::TakeEntries(plays_,
                                       [userId](const std::shared_ptr<LivePlay>& p) { return p->userId == userId; });
    }
    stopPlays(std::move(plays));
    return HC_ERR_NONE;
}

// Only size and the first digital channel are filled in; every other field stays zero.
uint32_t World::ipChanConfig(int32_t userId, HcIpChanConfig& config) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sessions_.find(userId);
    if (it == sessions_.end()) {
        return HC_ERR_NO_SUCH_USER_ID;
    }
    std::memset(&config, 0, sizeof config);
    config.size = sizeof config;
    config.firstDigitalChan = it->second.device->firstDigitalChannel;
    return HC_ERR_NONE;
}

uint32_t World::checkChannel(int32_t userId, int32_t channel) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sessions_.find(userId);
    if (it == sessions_.end()) {
        return HC_ERR_NO_SUCH_USER_ID;
    }
    return it->second.device->hasChannel(channel) ? HC_ERR_NONE : HC_ERR_CHANNEL;
}

// Setup runs in two stages: a live-rendered camera is opened first, outside the lock, and then,
// under the lock, the session is checked again, the play is built and registered. A play with
// neither a callback nor a window gets a handle but no pump and no rendering.
uint32_t World::startLive(int32_t userId, const HcPreviewInfo& preview, HcRealDataCallback callback, void* user,
                          int32_t& handle) {
    // Only stream types 0 and 1 are accepted.
    if (preview.streamType > 1) {
        return HC_ERR_PARAMETER;
    }
    // a live-rendered channel's camera makes its first picture now, outside
    // the lock; it encodes only for a play that sends somewhere
    std::unique_ptr<RenderedLive> rendered;
    if (callback != nullptr || preview.window != 0) {
        auto device = deviceOfUser(userId);
        // camera is null when the user has no device or the channel is not live-rendered.
        auto camera = device ? device->rendered(preview.channel) : nullptr;
        if (camera) {
            rendered = RenderedLive::open(
                *camera, renderedScene(device->key(), preview.channel, camera->format.width, camera->format.height));
            // A camera that cannot open makes the whole call fail with HC_ERR_NOT_SUPPORTED.
            if (!rendered) {
                return HC_ERR_NOT_SUPPORTED;
            }
        }
    }
    std::shared_ptr<LivePlay> play;
    std::shared_ptr<const PsSource> source;
    bool realTime = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = sessions_.find(userId);
        if (it == sessions_.end()) {
            return HC_ERR_NO_SUCH_USER_ID;
        }
        source = it->second.device->stream(preview.channel, preview.streamType);
        // This also covers a channel the device does not have, because stream and rendered both
        // return null for it.
        if (!source && !it->second.device->rendered(preview.channel)) {
            return HC_ERR_CHANNEL;
        }
        realTime = it->second.device->realTime;
        play = std::make_shared<LivePlay>();
        play->userId = userId;
        play->channel = preview.channel;
        play->streamType = preview.streamType;
        play->window = preview.window;
        RenderedLive::Receiver receiver;
        // A callback takes precedence over a window, so a play given both does not draw into the
        // window.
        if (callback != nullptr) {
            // h is read under the same lock that later gives out nextPlayHandle_, so it equals the
            // handle returned to the caller.
            const int32_t h = nextPlayHandle_;
            receiver = [callback, user, h](uint32_t type, uint8_t* data, uint32_t size) {
                callback(h, type, data, size, user);
            };
        } else if (preview.window != 0) {
            // The player is opened with the rendered camera's header when there is one, otherwise
            // with the stream file's.
            play->sink = WindowSink::open(preview.window, rendered ? rendered->header().data() : source->header());
            if (!play->sink) {
                // A window the player refuses fails the call with HC_ERR_PARAMETER before any
                // handle is given out.
                return HC_ERR_PARAMETER;
            }
            play->halt = std::make_shared<std::atomic<bool>>(false);
            std::shared_ptr<WindowSink> sink = play->sink;
            std::shared_ptr<std::atomic<bool>> halt = play->halt;
            receiver = [sink, halt](uint32_t type, uint8_t* data, uint32_t size) {
                // Only stream data goes to the player; the header already went in when the sink
                // was opened.
                if (type == HC_DATA_STREAM) {
                    sink->input(data, size, *halt);
                }
            };
        }
        handle = nextPlayHandle_++;
        // started under the lock so that a concurrent stop finds the thread to join
        if (rendered) {
            play->rendered = std::move(rendered);
            play->rendered->start(std::move(receiver));
        } else if (receiver) {
            play->pump.reset(
                new StreamPump(source, realTime, uint32_t(handle) * 2654435761u + 1u, std::move(receiver)));
            play->pump->start();
        }
        plays_[handle] = play;
    }
    return HC_ERR_NONE;
}

// The play is taken from the map under the lock and stopped outside it; an unknown or already
// stopped handle gives HC_ERR_PARAMETER.
uint32_t World::stopLive(int32_t handle) {
    std::shared_ptr<LivePlay> play;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!vendorsim::TakeEntry(plays_, handle, play)) {
            return HC_ERR_PARAMETER;
        }
    }
    stopPlays({play});
    return HC_ERR_NONE;
}

uint32_t World::findRange(int32_t userId, int32_t channel, const HcTime& begin, const HcTime& end,
                          RangeQuery& query) const {
    // Both times must convert, and an end before the begin is rejected; equal times are allowed.
    if (!toSeconds(begin, query.from) || !toSeconds(end, query.to) || query.to < query.from) {
        return HC_ERR_PARAMETER;
    }
    query.device = deviceOf(userId);
    if (!query.device) {
        return HC_ERR_NO_SUCH_USER_ID;
    }
    if (!query.device->hasChannel(channel)) {
        return HC_ERR_CHANNEL;
    }
    // Recordings are listed at the device's clock in seconds, so a continuously recording
    // channel's last recording ends at that clock.
    query.recordings = query.device->recordings(channel, DeviceOps::get().clockMs(query.device->key()) / 1000);
    return HC_ERR_NONE;
}

// A search keeps every recording that overlaps the asked range, ends included: for 100 to 200, a
// recording from 200 to 300 is kept.
uint32_t World::startSearch(int32_t userId, const HcFileCond& cond, int32_t& handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    RangeQuery query;
    if (uint32_t error = findRange(userId, cond.channel, cond.begin, cond.end, query)) {
        return error;
    }
    Search search;
    for (const Recording& r : query.recordings) {
        if (r.begin <= query.to && r.end >= query.from) {
            search.found.push_back(r);
        }
    }
    search.channel = cond.channel;
    search.waitsPerRecord = query.device->searchWaits;
    // The first record also waits, so a device with searchWaits 2 answers searching twice before
    // its first record.
    search.waits = search.waitsPerRecord;
    handle = nextSearchHandle_++;
    searches_[handle] = std::move(search);
    return HC_ERR_NONE;
}

// With searchWaits 2 and one found recording the answers are SEARCHING, SEARCHING, FOUND, then
// NO_MORE at once, because the end test runs before the waits.
uint32_t World::nextSearchRecord(int32_t handle, HcFindData& data, int32_t& result) {
    Recording r;
    int32_t channel = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = searches_.find(handle);
        if (it == searches_.end()) {
            return HC_ERR_PARAMETER;
        }
        Search& s = it->second;
        if (s.next >= s.found.size()) {
            result = HC_FIND_NO_MORE;
            return HC_ERR_NONE;
        }
        if (s.waits > 0) {
            --s.waits;
            result = HC_FIND_SEARCHING;
            return HC_ERR_NONE;
        }
        // The record is taken and the wait count restored under the lock; formatting and sizing
        // happen after it is released.
        r = s.found[s.next++];
        s.waits = s.waitsPerRecord;
        channel = s.channel;
    }
    std::memset(&data, 0, sizeof data);
    const HcTime begin = toHcTime(r.begin);
    // The name joins the two-digit channel number and the begin time in digits, cut to fit
    // data.fileName by snprintf.
    std::snprintf(data.fileName, sizeof data.fileName, "ch%02d_%04u%02u%02u%02u%02u%02u", int(channel), begin.year,
                  begin.month, begin.day, begin.hour, begin.minute, begin.second);
    data.begin = begin;
    data.end = toHcTime(r.end);
    // sizing a recording reads it through: outside the lock. The record has
    // 32 bits for the size: a larger recording says "at least this".
    data.fileSize = uint32_t(std::min<uint64_t>(recordingBytes(r), UINT32_MAX));
    result = HC_FIND_FOUND;
    return HC_ERR_NONE;
}

uint32_t World::closeSearch(int32_t handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    return searches_.erase(handle) > 0 ? HC_ERR_NONE : HC_ERR_PARAMETER;
}

// findRange runs here under mutex_. The range is given in milliseconds and moved back to a key
// pack; a null header means there is nothing to download.
uint32_t World::openDownload(int32_t userId, const std::string& path, const HcDownloadCond& cond, int32_t& handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    RangeQuery query;
    if (uint32_t error = findRange(userId, cond.channel, cond.begin, cond.end, query)) {
        return error;
    }
    // a file that begins between key pictures would open with pictures no
    // player can show
    const RangeCursor range = RangeCursor(query.recordings, query.from * 1000, query.to * 1000).fromKeyPack();
    if (range.header() == nullptr) {
        return HC_ERR_NO_FILE;
    }
    std::shared_ptr<DownloadJob> job;
    // A DownloadJob that throws std::runtime_error when created becomes HC_ERR_CREATE_FILE; the
    // pending break is then kept for the next download.
    try {
        job = std::make_shared<DownloadJob>(range, path, breakNextDownload_);
    } catch (const std::runtime_error&) {
        return HC_ERR_CREATE_FILE;
    }
    // A break set with breakNextDownload applies to one download only and goes back to -1 once it
    // is used.
    breakNextDownload_ = -1;
    // Downloads share the live plays' handle counter.
    handle = nextPlayHandle_++;
    downloads_[handle] = std::move(job);
    return HC_ERR_NONE;
}

uint32_t World::downloadPosition(int32_t handle, int32_t& position) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = downloads_.find(handle);
    if (it == downloads_.end()) {
        return HC_ERR_PARAMETER;
    }
    // The position is read under the lock.
    position = it->second->position();
    return HC_ERR_NONE;
}

// The job is taken out under the lock and stopped outside it.
uint32_t World::stopDownload(int32_t handle) {
    std::shared_ptr<DownloadJob> job;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!vendorsim::TakeEntry(downloads_, handle, job)) {
            return HC_ERR_PARAMETER;
        }
    }
    job->stop();
    return HC_ERR_NONE;
}

void World::breakNextDownload(int64_t afterBytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    breakNextDownload_ = afterBytes;
}

int32_t World::activePlays() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return int32_t(plays_.size());
}

// Gives -1 for an unknown handle and 0 for a play with neither a pump nor a rendered camera.
int64_t World::deliveredBlocks(int32_t handle) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = plays_.find(handle);
    if (it == plays_.end()) {
        return -1;
    }
    const LivePlay& play = *it->second;
    return play.pump ? play.pump->delivered() : play.rendered ? play.rendered->delivered() : 0;
}

// The plays are already out of plays_; the callers stop them without holding mutex_.
void World::stopPlays(std::vector<std::shared_ptr<LivePlay>> plays) {
    for (auto& p : plays) {
        if (p->halt) {
            *p->halt = true;  // a full player must not hold the pump's thread
        }
        if (p->pump) {
            p->pump->stop();
        }
        if (p->rendered) {
            p->rendered->stop();
        }
    }
}

}  // namespace hiksim

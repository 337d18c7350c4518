/*
 * Holds the process-wide simulated world and its core vendor operations: logging in to a recorder
 * from the device file, starting and stopping live plays, and ending what a logout, a cleanup or a
 * reset leaves open. Each operation takes its entries out of the maps under mutex_. It stops their
 * pumps and jobs only after releasing the lock, so a stop that joins a thread never waits while
 * holding the lock. A live play hands each block to its optional window sink, then to its save
 * file, then to the caller's callback.
 */
#include "world.h"

#include <cstring>

namespace dhsim {
namespace {

// an address inside this library, to find the file beside it
const int kHere = 0;

}  // namespace

// parseDeviceFile is handed to the base as the reader of the recorder file; it throws
// std::runtime_error with a readable reason on bad input.
World::World() : SimWorld({"dhsim", "OV_DHSIM_JOURNAL", "OV_DHSIM_FILE", "dhsim.json"}, parseDeviceFile, &kHere) {}

World& World::get() {
    // Never destroyed: vendor threads of plays a host forgot to stop may still
    // reach it while the process ends.
    static World* world = new World();
    return *world;
}

// Takes the vector by value, so callers move the plays they took out in here and stop them with no
// lock held; a play without a pump has nothing to stop.
void World::stopPlays(std::vector<std::shared_ptr<LivePlay>> plays) {
    for (auto& p : plays) {
        if (p->pump) {
            p->pump->stop();
        }
    }
}

// Unlike reset, this keeps the recorders, PTZ heads, configuration records, clock offsets and
// journal; clearing initialised_ makes later vendor calls be refused until CLIENT_Init.
void World::cleanup() {
    std::vector<std::shared_ptr<LivePlay>> plays;
    RecordJobs jobs;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        initialised_ = false;
        plays = vendorsim::TakeAllEntries(plays_);
        // Login id 0 selects the searches, playbacks and downloads of every login.
        jobs = takeRecordJobs(0);
        sessions_.clear();
        talks_.clear();
        soundOn_.reset();
    }
    // Stopped only after the lock is released, because stopping joins threads whose work may reach
    // the world.
    stopPlays(std::move(plays));
    stopRecordJobs(std::move(jobs));
}

// Leaves initialised_ as it was; the journal and fault plan are cleared outside mutex_, after
// every play and job has been stopped.
void World::reset() {
    std::vector<std::shared_ptr<LivePlay>> plays;
    RecordJobs jobs;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        plays = vendorsim::TakeAllEntries(plays_);
        jobs = takeRecordJobs(0);
        sessions_.clear();
        devices_.clear();
        heads_.clear();
        talks_.clear();
        configs_.clear();
        clockOffsets_.clear();
        soundOn_.reset();
    }
    stopPlays(std::move(plays));
    stopRecordJobs(std::move(jobs));
    journal_.clear();
    faults_.clear();
}

// Checks in order: a recorder at host and port (else DH_ERR_NETWORK), a known user
// (DH_ERR_NO_USER), then the password (DH_ERR_PASSWORD); info and loginId are written only on
// success.
uint32_t World::login(const std::string& host, uint16_t port, const std::string& user, const std::string& password,
                      DhDeviceInfo& info, int32_t& loginId) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::shared_ptr<const SimDevice> device = deviceAt(host, port);
    if (!device) {
        return DH_ERR_NETWORK;
    }
    const SimDevice& d = *device;
    if (d.basics.users.count(user) == 0) {
        return DH_ERR_NO_USER;
    }
    if (!d.basics.admits(user, password)) {
        return DH_ERR_PASSWORD;
    }
    // Zeroing first and copying at most the field's size minus one keeps the serial NUL-terminated
    // when it is too long. The channel count is cut to 8 bits, so for example 300 channels report
    // as 44.
    std::memset(&info, 0, sizeof info);
    std::strncpy(reinterpret_cast<char*>(info.serialNumber), d.serialNumber.c_str(), sizeof info.serialNumber - 1);
    info.channelCount = uint8_t(d.channelCount);
    info.deviceType = 1;
    loginId = nextId(lastLoginId_);
    sessions_[loginId] = {device, user};
    return DH_ERR_NONE;
}

// Erasing the session first makes the login id invalid at once; its live plays, record jobs and
// talks are then taken out under the lock and stopped after it.
uint32_t World::logout(int32_t loginId) {
    std::vector<std::shared_ptr<LivePlay>> plays;
    RecordJobs jobs;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (sessions_.erase(loginId) == 0) {
            return DH_ERR_INVALID_HANDLE;
        }
        // a device drops the streams of a login that ends
        plays = vendorsim::TakeEntries(plays_,
                                       [loginId](const std::shared_ptr<LivePlay>& p) { return p->loginId == loginId; });
        jobs = takeRecordJobs(loginId);
        // erase returns the next iterator, so every talk of this login goes in one pass without
        // invalidating the loop.
        for (auto it = talks_.begin(); it != talks_.end();) {
            it = it->second == loginId ? talks_.erase(it) : std::next(it);
        }
    }
    stopPlays(std::move(plays));
    stopRecordJobs(std::move(jobs));
    return DH_ERR_NONE;
}

// DH_ERR_INVALID_HANDLE for an unknown login, DH_ERR_OPEN_CHANNEL for a channel outside 1 to
// channelCount.
uint32_t World::checkChannel(int32_t loginId, int32_t channel) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto s = sessions_.find(loginId);
    if (s == sessions_.end()) {
        return DH_ERR_INVALID_HANDLE;
    }
    return s->second.device->hasChannel(channel) ? DH_ERR_NONE : DH_ERR_OPEN_CHANNEL;
}

uint32_t World::startLive(int32_t loginId, int32_t channel, int32_t streamType, DhWindow window,
                          DhRealDataCallback callback, void* user, int32_t& handle) {
    if (streamType != DH_STREAM_MAIN && streamType != DH_STREAM_MAIN_WINDOW && streamType != DH_STREAM_SUB) {
        return DH_ERR_PARAMETER;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto s = sessions_.find(loginId);
        if (s == sessions_.end()) {
            return DH_ERR_INVALID_HANDLE;
        }
        const SimDevice& d = *s->second.device;
        // The device's stream picks the sub stream only for type 3 on a channel that has one, and
        // falls back to main; null means no such channel or no stream.
        std::shared_ptr<const DhavSource> source = d.stream(channel, streamType);
        if (!source) {
            return DH_ERR_OPEN_CHANNEL;
        }
        auto play = std::make_shared<LivePlay>();
        // A window the engine refuses fails the call before a handle is taken, so no id is used
        // up.
        if (window != 0) {
            play->sink = WindowSink::open(window);
            if (!play->sink) {
                return DH_ERR_PARAMETER;
            }
        }
        handle = nextId(lastPlayHandle_);
        play->loginId = loginId;
        play->channel = channel;
        play->streamType = streamType;
        if (callback != nullptr || play->sink) {
            // The pump's callback captures copies of the handle and the shared sink and save, so
            // it reaches them without touching the play or the world's lock.
            const int32_t h = handle;
            std::shared_ptr<WindowSink> sink = play->sink;
            std::shared_ptr<SaveFile> save = play->save;
            // a play drawn into a window comes at the stream's own pace
            play->pump.reset(new StreamPump(source, d.basics.realTime || sink, uint32_t(h) * 2654435761u,
                                            [callback, user, h, sink, save](uint32_t, uint8_t* data, uint32_t size) {
                                                if (sink) {
                                                    sink->input(data, size);
                                                }
                                                // save always exists, made with the LivePlay, and it
                                                // writes only while saveRealData has a file open.
                                                save->write(data, size);
                                                if (callback != nullptr) {
                                                    callback(h, DH_DATA_STREAM, data, size, 0, user);
                                                }
                                            }));
        }
        plays_[handle] = play;
        // started under the lock so that a concurrent stop finds the thread to join
        if (play->pump) {
            play->pump->start();
        }
    }
    return DH_ERR_NONE;
}

// Taking the handle out under the lock makes a second stop fail with DH_ERR_INVALID_HANDLE; the
// pump's thread is joined after the lock is released.
uint32_t World::stopLive(int32_t handle) {
    std::shared_ptr<LivePlay> play;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!vendorsim::TakeEntry(plays_, handle, play)) {
            return DH_ERR_INVALID_HANDLE;
        }
    }
    if (play->pump) {
        play->pump->stop();
    }
    return DH_ERR_NONE;
}

int32_t World::activePlays() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return int32_t(plays_.size());
}

// -1 for an unknown handle, 0 for a play without a pump.
int64_t World::deliveredBlocks(int32_t handle) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = plays_.find(handle);
    if (it == plays_.end()) {
        return -1;
    }
    return it->second->pump ? it->second->pump->delivered() : 0;
}

}  // namespace dhsim

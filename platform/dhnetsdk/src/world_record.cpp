// Recordings of the simulated recorders: search, playback and download.
#include "world.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace dhsim {
namespace {

// Ranges are whole seconds; false for a date that is none or an empty range.
bool rangeMs(const DhTime& begin, const DhTime& end, int64_t& fromMs, int64_t& toMs) {
    // For example 10:00:00 to 10:00:30 gives 30000 ms apart; an end equal to or before begin is
    // refused.
    int64_t b = 0, e = 0;
    if (!toSeconds(begin, b) || !toSeconds(end, e) || e <= b) {
        return false;
    }
    fromMs = b * 1000;
    toMs = e * 1000;
    return true;
}

// Sizes the recording by reading its whole range through a RangeCursor, which is why findNext
// calls this outside the lock; sizes above UINT32_MAX are clamped.
void fillRecord(int32_t channel, const Recording& r, DhRecordFile& record) {
    std::memset(&record, 0, sizeof record);
    record.channel = uint32_t(channel);
    const DhTime b = toDhTime(r.begin);
    // For example channel 2 gives a path under ch02, named by the begin time as year, month and
    // day, then hour, minute and second.
    std::snprintf(record.fileName, sizeof record.fileName, "/mnt/dvr/ch%02d/%04u%02u%02u-%02u%02u%02u.dav",
                  int(channel), b.year, b.month, b.day, b.hour, b.minute, b.second);
    const uint64_t size = rangeBytes(RangeCursor({r}, r.begin * 1000, r.end * 1000));
    record.size = size > UINT32_MAX ? UINT32_MAX : uint32_t(size);
    record.begin = b;
    record.end = toDhTime(r.end);
    record.flag = r.flag;
}

}  // namespace

// Caller holds mutex_. Fills a copy of the channel's recordings and the recorder's realTime flag.
uint32_t World::recordingsOf(int32_t loginId, int32_t channel, std::vector<Recording>& recordings,
                             bool& realTime) const {
    auto s = sessions_.find(loginId);
    if (s == sessions_.end()) {
        return DH_ERR_INVALID_HANDLE;
    }
    if (!s->second.device->hasChannel(channel)) {
        return DH_ERR_OPEN_CHANNEL;
    }
    recordings = s->second.device->recordings(channel);
    realTime = s->second.device->basics.realTime;
    return DH_ERR_NONE;
}

// The range is checked before the login, so a bad range gives DH_ERR_PARAMETER even for an unknown
// login; an empty range still sets range and gives DH_ERR_NO_RECORD.
uint32_t World::rangeOf(int32_t loginId, int32_t channel, const DhTime& begin, const DhTime& end,
                        std::unique_ptr<RangeCursor>& range, bool& realTime) const {
    int64_t fromMs = 0, toMs = 0;
    if (!rangeMs(begin, end, fromMs, toMs)) {
        return DH_ERR_PARAMETER;
    }
    std::vector<Recording> recordings;
    if (const uint32_t error = recordingsOf(loginId, channel, recordings, realTime)) {
        return error;
    }
    range.reset(new RangeCursor(std::move(recordings), fromMs, toMs));
    return range->empty() ? DH_ERR_NO_RECORD : DH_ERR_NONE;
}

// The range check needs no lock, so it runs before mutex_ is taken.
uint32_t World::findFile(int32_t loginId, int32_t channel, const DhTime& begin, const DhTime& end, int32_t& handle) {
    int64_t fromMs = 0, toMs = 0;
    if (!rangeMs(begin, end, fromMs, toMs)) {
        return DH_ERR_PARAMETER;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Recording> all;
    bool realTime = true;
    if (const uint32_t error = recordingsOf(loginId, channel, all, realTime)) {
        return error;
    }
    Search search{loginId, channel, {}, 0};
    for (const Recording& r : all) {
        // Keeps a recording that starts before the end and ends after the begin, so one that only
        // touches an endpoint is left out; with a range of 100 to 200 s, one from 50 to 100 s is
        // skipped and one from 150 to 250 s is kept.
        if (r.begin * 1000 < toMs && r.end * 1000 > fromMs) {
            search.found.push_back(r);
        }
    }
    // a search that finds nothing is still a search; it answers 0 at once
    handle = nextId(lastFindHandle_);
    searches_[handle] = std::move(search);
    return DH_ERR_NONE;
}

// found is false, with DH_ERR_NONE, once every match has been handed out; the search stays open
// until findClose.
uint32_t World::findNext(int32_t handle, DhRecordFile& record, bool& found) {
    Recording r;
    int32_t channel = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = searches_.find(handle);
        if (it == searches_.end()) {
            return DH_ERR_INVALID_HANDLE;
        }
        found = it->second.next < it->second.found.size();
        if (!found) {
            return DH_ERR_NONE;
        }
        // next advances under the lock, so two threads on one handle each get a different record.
        r = it->second.found[it->second.next++];
        channel = it->second.channel;
    }
    // sizing a recording reads it through: outside the lock
    fillRecord(channel, r, record);
    return DH_ERR_NONE;
}

uint32_t World::findClose(int32_t handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    return searches_.erase(handle) > 0 ? DH_ERR_NONE : DH_ERR_INVALID_HANDLE;
}

// All of it runs under mutex_; range and login errors come before a window is opened, so a refused
// call never opens one.
uint32_t World::startPlayback(int32_t loginId, int32_t channel, const DhTime& begin, const DhTime& end, DhWindow window,
                              DhPosCallback onPos, void* posUser, DhPlayDataCallback onData, void* dataUser,
                              int32_t& handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::unique_ptr<RangeCursor> range;
    bool realTime = true;
    if (const uint32_t error = rangeOf(loginId, channel, begin, end, range, realTime)) {
        return error;
    }
    std::shared_ptr<WindowSink> sink;
    if (window != 0) {
        sink = WindowSink::open(window);
        if (!sink) {
            return DH_ERR_PARAMETER;
        }
    }
    // Shares lastPlayHandle_ with live plays, so sinkOf, capture and openSound reach either by
    // handle.
    handle = nextId(lastPlayHandle_);
    const int32_t h = handle;
    // The receiver captures copies of the handle, sink and callbacks, so the job's thread never
    // reaches back into the world.
    PlaybackJob::Receiver receiver = [onData, dataUser, h, sink](uint8_t* data, uint32_t size) {
        if (sink) {
            sink->input(data, size);
        }
        if (onData != nullptr) {
            onData(h, DH_DATA_STREAM, data, size, dataUser);
        }
    };
    PlaybackJob::Progress progress;
    if (onPos != nullptr) {
        progress = [onPos, posUser, h](uint32_t total, uint32_t done) { onPos(h, total, done, posUser); };
    }
    // a playback drawn into a window is paced like the recorder's clock, as
    // the player drawing it would pace it
    auto job = std::make_shared<PlaybackJob>(std::move(*range), realTime || window != 0, receiver, progress);
    playbacks_[handle] = Playback{loginId, sink, job};
    // started under the lock so that a concurrent stop finds the thread to join
    job->start();
    return DH_ERR_NONE;
}

// The job is shared, so a caller can keep using it after the lock is released, even if the
// playback is stopped meanwhile.
std::shared_ptr<PlaybackJob> World::playback(int32_t handle) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = playbacks_.find(handle);
    return it == playbacks_.end() ? nullptr : it->second.job;
}

// The job is taken out under the lock and stopped after it, so its thread is joined without
// holding mutex_.
uint32_t World::stopPlayback(int32_t handle) {
    Playback taken;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!vendorsim::TakeEntry(playbacks_, handle, taken)) {
            return DH_ERR_INVALID_HANDLE;
        }
    }
    taken.job->stop();
    return DH_ERR_NONE;
}

// A DownloadJob constructor that throws std::runtime_error gives DH_ERR_FILE before any handle is
// taken.
uint32_t World::startDownload(int32_t loginId, int32_t channel, const DhTime& begin, const DhTime& end,
                              const std::string& path, int32_t& handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::unique_ptr<RangeCursor> range;
    bool realTime = true;
    if (const uint32_t error = rangeOf(loginId, channel, begin, end, range, realTime)) {
        return error;
    }
    std::shared_ptr<DownloadJob> job;
    try {
        // a file that begins between key frames would open with pictures no
        // player can show
        job = std::make_shared<DownloadJob>(range->from(range->fromMs()), path);
    } catch (const std::runtime_error&) {
        return DH_ERR_FILE;
    }
    handle = nextId(lastDownloadHandle_);
    downloads_[handle] = Download{loginId, job};
    job->start();
    return DH_ERR_NONE;
}

// Failed comes first and returns DH_ERR_WRITE_FILE without setting done. For example, 2 MiB
// written of a 10000000-byte total reports total 10000000 and done 2048.
uint32_t World::downloadPos(int32_t handle, uint32_t& total, uint32_t& done) const {
    std::shared_ptr<DownloadJob> job;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = downloads_.find(handle);
        if (it == downloads_.end()) {
            return DH_ERR_INVALID_HANDLE;
        }
        job = it->second.job;
    }
    // total in bytes, done in KiB, as the make's recorders count; a finished
    // download says so by done equal to total
    total = uint32_t(std::min<uint64_t>(job->total(), UINT32_MAX));
    switch (job->report()) {
        case DownloadJob::Report::Failed:
            return DH_ERR_WRITE_FILE;
        case DownloadJob::Report::Complete:
            done = total;
            break;
        case DownloadJob::Report::Running:
            done = uint32_t(job->written() / 1024);
            break;
    }
    return DH_ERR_NONE;
}

uint32_t World::stopDownload(int32_t handle) {
    Download taken;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!vendorsim::TakeEntry(downloads_, handle, taken)) {
            return DH_ERR_INVALID_HANDLE;
        }
    }
    taken.job->stop();
    return DH_ERR_NONE;
}

int32_t World::activePlaybacks() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return int32_t(playbacks_.size());
}

// Caller holds mutex_. Playbacks and downloads give up their jobs so they can be stopped outside
// the lock.
World::RecordJobs World::takeRecordJobs(int32_t loginId) {
    auto ofLogin = [loginId](const auto& entry) { return loginId == 0 || entry.loginId == loginId; };
    RecordJobs jobs;
    for (Playback& p : vendorsim::TakeEntries(playbacks_, ofLogin)) {
        jobs.playbacks.push_back(std::move(p.job));
    }
    for (Download& d : vendorsim::TakeEntries(downloads_, ofLogin)) {
        jobs.downloads.push_back(std::move(d.job));
    }
    // The searches taken out are discarded, since they run no thread.
    vendorsim::TakeEntries(searches_, ofLogin);
    return jobs;
}

// Takes the jobs by value, so they are stopped and released here, after the caller has let go of
// mutex_.
void World::stopRecordJobs(RecordJobs jobs) {
    for (auto& p : jobs.playbacks) {
        p->stop();
    }
    for (auto& d : jobs.downloads) {
        d->stop();
    }
}

}  // namespace dhsim

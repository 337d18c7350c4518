#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <dhnetsdk/dhnet_sdk.h>

#include <ov/vendorsim/handle_table.h>
#include <ov/vendorsim/journal.h>
#include <ov/vendorsim/ptz_head.h>
#include <ov/vendorsim/sim_world.h>
#include <ov/vendorsim/stream_pump.h>

#include "download_job.h"
#include "playback_job.h"
#include "sim_device.h"
#include "window_sink.h"

namespace dhsim {

using vendorsim::FaultPlan;
using vendorsim::Journal;
using vendorsim::quoted;
using vendorsim::StreamPump;

// Where a live play's blocks are saved while the caller asks for it.
struct SaveFile {
    std::mutex mutex;
    std::FILE* file = nullptr;  // null while not saving
    ~SaveFile();
    // Under no lock of the world: on the play's thread.
    void write(const uint8_t* data, std::size_t size);
};

// A live play handle. Without a data callback or a window it has no pump:
// nothing is sent.
struct LivePlay {
    int32_t loginId;
    int32_t channel;
    int32_t streamType;
    std::shared_ptr<WindowSink> sink;  // drawing into the play's window
    std::shared_ptr<SaveFile> save = std::make_shared<SaveFile>();
    std::unique_ptr<StreamPump> pump;
};

// The next id after last, skipping 0 (which callers read as failure) when
// the counter wraps.
inline int32_t nextId(int32_t& last) {
    last = last == INT32_MAX ? 1 : last + 1;
    return last;
}

// An open record search: the records it still has to give.
struct Search {
    int32_t loginId;
    int32_t channel;
    std::vector<Recording> found;
    std::size_t next = 0;
};

// A playback handle.
struct Playback {
    int32_t loginId = 0;
    std::shared_ptr<WindowSink> sink;  // drawing into the playback's window
    std::shared_ptr<PlaybackJob> job;
};

// A download handle.
struct Download {
    int32_t loginId = 0;
    std::shared_ptr<DownloadJob> job;
};

// The simulated recorders and everything the vendor interface has open on
// them (the recorders, logins, journal and CLIENT_Init's reading of the
// recorder file kept as every make's world keeps them). One per process. Its
// lock is never held while a pump is stopped or a data callback runs.
class World final : public vendorsim::SimWorld<SimDevice> {
public:
    static World& get();

    // CLIENT_Cleanup: stops plays, ends logins; the recorders stay.
    void cleanup();
    // Everything back to a library without recorders, as initialised as it was.
    void reset();

    // Vendor operations; each returns a DH_ERR_* code (0 on success).
    uint32_t login(const std::string& host, uint16_t port, const std::string& user, const std::string& password,
                   DhDeviceInfo& info, int32_t& loginId);
    uint32_t logout(int32_t loginId);
    uint32_t startLive(int32_t loginId, int32_t channel, int32_t streamType, DhWindow window,
                       DhRealDataCallback callback, void* user, int32_t& handle);
    uint32_t stopLive(int32_t handle);
    uint32_t checkChannel(int32_t loginId, int32_t channel);

    // Recordings (world_record.cpp).
    uint32_t findFile(int32_t loginId, int32_t channel, const DhTime& begin, const DhTime& end, int32_t& handle);
    uint32_t findNext(int32_t handle, DhRecordFile& record, bool& found);
    uint32_t findClose(int32_t handle);
    uint32_t startPlayback(int32_t loginId, int32_t channel, const DhTime& begin, const DhTime& end, DhWindow window,
                           DhPosCallback onPos, void* posUser, DhPlayDataCallback onData, void* dataUser,
                           int32_t& handle);
    // Null when there is no such playback.
    std::shared_ptr<PlaybackJob> playback(int32_t handle) const;
    uint32_t stopPlayback(int32_t handle);
    uint32_t startDownload(int32_t loginId, int32_t channel, const DhTime& begin, const DhTime& end,
                           const std::string& path, int32_t& handle);
    uint32_t downloadPos(int32_t handle, uint32_t& total, uint32_t& done) const;
    uint32_t stopDownload(int32_t handle);

    // Extras of a live play or playback (live and playback handles share one
    // counter); world_extras.cpp.
    uint32_t capture(int32_t handle, const std::string& path) const;
    uint32_t saveRealData(int32_t handle, const std::string& path);
    uint32_t stopSaveRealData(int32_t handle);
    uint32_t openSound(int32_t handle);
    uint32_t closeSound();
    uint32_t ptz(int32_t loginId, int32_t channel, uint32_t code, int32_t stop, int32_t value);
    // The head of a recorder's channel, made on first use; null without such a channel.
    std::shared_ptr<vendorsim::PtzHead> head(const std::string& deviceKey, int32_t channel);
    uint32_t setTalkMode(int32_t loginId);
    uint32_t startTalk(int32_t loginId, int32_t& handle);
    uint32_t stopTalk(int32_t handle);
    uint32_t getConfig(int32_t loginId, uint32_t command, int32_t channel, void* buffer, uint32_t size,
                       uint32_t& returned);
    uint32_t setConfig(int32_t loginId, uint32_t command, int32_t channel, const void* buffer, uint32_t size);
    int32_t activeTalks() const;
    int32_t activePlaybacks() const;

    int32_t activePlays() const;
    int64_t deliveredBlocks(int32_t handle) const;

private:
    World();
    static void stopPlays(std::vector<std::shared_ptr<LivePlay>> plays);
    // Under the lock: takes the searches, playbacks and downloads of a login
    // (0: of every login) out, to be ended outside it.
    struct RecordJobs {
        std::vector<std::shared_ptr<PlaybackJob>> playbacks;
        std::vector<std::shared_ptr<DownloadJob>> downloads;
    };
    RecordJobs takeRecordJobs(int32_t loginId);
    static void stopRecordJobs(RecordJobs jobs);
    // Under the lock: the recordings of a login's channel, or an error.
    uint32_t recordingsOf(int32_t loginId, int32_t channel, std::vector<Recording>& recordings, bool& realTime) const;
    // Under the lock: the bytes of a range of a login's channel, or an error
    // (an impossible or empty range, or one without recordings).
    uint32_t rangeOf(int32_t loginId, int32_t channel, const DhTime& begin, const DhTime& end,
                     std::unique_ptr<RangeCursor>& range, bool& realTime) const;
    // Under the lock: the window sink of a live play or playback, or an error.
    uint32_t sinkOf(int32_t handle, std::shared_ptr<WindowSink>& sink) const;
    // Where a live play saves its blocks (taking the lock); null without such a play.
    std::shared_ptr<SaveFile> saveFileOf(int32_t handle) const;

    std::map<int32_t, std::shared_ptr<LivePlay>> plays_;
    // ids and handles are never 0, which the vendor's callers read as failure
    int32_t lastLoginId_ = 0;
    int32_t lastPlayHandle_ = 0;
    std::map<int32_t, Search> searches_;
    std::map<int32_t, Playback> playbacks_;
    std::map<int32_t, Download> downloads_;
    int32_t lastFindHandle_ = 0;
    int32_t lastDownloadHandle_ = 0;
    std::shared_ptr<WindowSink> soundOn_;                               // the one play whose sound is open
    std::map<std::string, std::shared_ptr<vendorsim::PtzHead>> heads_;  // by device key and channel
    std::map<int32_t, int32_t> talks_;                                  // talk handle -> login id
    int32_t lastTalkHandle_ = 0;
    // Configuration records by device key, command and channel, as last set;
    // a recorder's clock is kept as its distance from the local clock.
    std::map<std::string, std::vector<uint8_t>> configs_;
    std::map<std::string, int64_t> clockOffsets_;
};

}  // namespace dhsim

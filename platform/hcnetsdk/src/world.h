#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <hcnetsdk/hcnet_sdk.h>

#include <ov/vendorsim/handle_table.h>
#include <ov/vendorsim/journal.h>
#include <ov/vendorsim/sim_world.h>
#include "download_job.h"
#include "playback_job.h"
#include "rendered_live.h"
#include "sim_device.h"
#include "stream_pump.h"
#include "window_sink.h"

namespace hiksim {

using vendorsim::FaultPlan;
using vendorsim::Journal;
using vendorsim::quoted;

// A live play handle. Without a data callback or window it has no pump:
// nothing is sent. A play of a live-rendered channel has its camera instead.
struct LivePlay {
    int32_t userId;
    int32_t channel;
    uint32_t streamType;
    uintptr_t window = 0;
    // A play given a window and no callback is drawn there by the player
    // library, as the vendor's own library does; `halt` ends the sink's waits.
    std::shared_ptr<WindowSink> sink;
    std::shared_ptr<std::atomic<bool>> halt;
    std::unique_ptr<StreamPump> pump;
    std::unique_ptr<RenderedLive> rendered;
};

// What a live play shows, for the calls that act on a play handle.
struct PlayTarget {
    std::shared_ptr<const SimDevice> device;
    int32_t userId = -1;
    int32_t channel = 0;
    uint32_t streamType = 0;
    uintptr_t window = 0;
    std::shared_ptr<WindowSink> sink;  // null: not drawn
};

// A record search: the recordings found, handed out one by one after the
// device's number of "still searching" answers.
struct Search {
    std::vector<Recording> found;
    std::size_t next = 0;
    int32_t waits = 0;  // still to answer before the next record
    int32_t waitsPerRecord = 0;
    int32_t channel = 0;
};

// The recordings of a channel a search, playback or download asks about.
struct RangeQuery {
    std::shared_ptr<const SimDevice> device;
    std::vector<Recording> recordings;
    int64_t from = 0;  // seconds
    int64_t to = 0;
};

// The simulated recorders and everything the vendor interface has open on them
// (the recorders, logins, journal and NET_DVR_Init's reading of the recorder
// file kept as every make's world keeps them). One per process. Its lock is
// never held while a pump is stopped or a data callback runs.
class World final : public vendorsim::SimWorld<SimDevice> {
public:
    static World& get();

    // NET_DVR_Cleanup: stops plays, ends logins; the recorders stay.
    void cleanup();
    // Everything back to an initialised library without recorders.
    void reset();

    // Vendor operations; each returns an HC_ERR_* code (0 on success).
    uint32_t login(const std::string& host, uint16_t port, const std::string& user, const std::string& password,
                   HcDeviceInfo& info, int32_t& userId);
    uint32_t logout(int32_t userId);
    uint32_t ipChanConfig(int32_t userId, HcIpChanConfig& config);
    uint32_t startLive(int32_t userId, const HcPreviewInfo& preview, HcRealDataCallback callback, void* user,
                       int32_t& handle);
    uint32_t stopLive(int32_t handle);
    uint32_t checkChannel(int32_t userId, int32_t channel);

    uint32_t startSearch(int32_t userId, const HcFileCond& cond, int32_t& handle);
    // result: HC_FIND_* on success
    uint32_t nextSearchRecord(int32_t handle, HcFindData& data, int32_t& result);
    uint32_t closeSearch(int32_t handle);

    uint32_t openDownload(int32_t userId, const std::string& path, const HcDownloadCond& cond, int32_t& handle);
    uint32_t downloadPosition(int32_t handle, int32_t& position);
    uint32_t stopDownload(int32_t handle);
    uint32_t openPlayback(int32_t userId, const HcPlayCond& cond, int32_t& handle);
    uint32_t setPlaybackReceiver(int32_t handle, HcPlayDataCallback callback, void* user);
    // Controls of playbacks and downloads alike.
    uint32_t controlPlayback(int32_t handle, uint32_t command);
    uint32_t playbackShownTime(int32_t handle, HcTime& time);
    // The picture a playback shows in its window, as a JPEG file.
    uint32_t capturePlayback(int32_t handle, const std::string& path);
    uint32_t stopPlayback(int32_t handle);

    // The next download breaks off after that many bytes (-1: none does).
    void breakNextDownload(int64_t afterBytes);

    int32_t activePlays() const;

    // For the control calls (world_ops.cpp): the recorder of a logged-in user,
    // and the user and channel of a running live play.
    std::shared_ptr<const SimDevice> deviceOfUser(int32_t userId) const;
    bool playTarget(int32_t handle, PlayTarget& target) const;
    int64_t deliveredBlocks(int32_t handle) const;

private:
    World();
    // Stops the given plays outside the lock.
    static void stopPlays(std::vector<std::shared_ptr<LivePlay>> plays);
    // Under the lock: the recordings of a logged-in user's channel and the
    // range asked for, checked as the recorder checks them.
    uint32_t findRange(int32_t userId, int32_t channel, const HcTime& begin, const HcTime& end,
                       RangeQuery& query) const;
    std::shared_ptr<PlaybackJob> playback(int32_t handle) const;

    std::map<int32_t, std::shared_ptr<LivePlay>> plays_;
    std::map<int32_t, Search> searches_;
    std::map<int32_t, std::shared_ptr<DownloadJob>> downloads_;
    std::map<int32_t, std::shared_ptr<PlaybackJob>> playbacks_;
    int64_t breakNextDownload_ = -1;
    int32_t nextSearchHandle_ = 0;
    int32_t nextUserId_ = 0;
    int32_t nextPlayHandle_ = 0;
};

}  // namespace hiksim

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <hcnetsdk/hcnet_sdk_ops.h>

#include <ov/vendorsim/ptz_head.h>
#include "decoder_session.h"

namespace hiksim {

// What a decoder channel of a decoder device was told.
struct DecoderChannelState {
    std::vector<uint8_t> dynamic;  // the last dynamic-decode record; empty when stopped
    std::vector<uint8_t> loop;     // the last loop-decode record
    bool loopEnabled = false;
    std::shared_ptr<DecoderSession> session;  // the source it pulls, when it is one of ours
};

// The changeable side of the simulated recorders, kept by recorder (host:port)
// apart from the recorder file's description: heads, clock, configuration
// records, voice talks and decoder channels. One per process; every member is
// safe from any thread.
class DeviceOps {
public:
    static DeviceOps& get();

    // Ends every decoder session too.
    void reset();

    // The head of a recorder's channel, made on first use.
    std::shared_ptr<vendorsim::PtzHead> head(const std::string& device, int32_t channel);
    // Null when the channel's head was never used.
    std::shared_ptr<vendorsim::PtzHead> existingHead(const std::string& device, int32_t channel) const;

    // Recorder time minus machine time, seconds.
    void setClockOffset(const std::string& device, int64_t seconds);
    int64_t clockOffset(const std::string& device) const;
    // The recorder's clock now: its local time (as it shows it, without a
    // zone) in ms since 1970-01-01 00:00:00.
    int64_t clockMs(const std::string& device) const;

    HcPicConfig picConfig(const std::string& device, int32_t channel) const;
    void setPicConfig(const std::string& device, int32_t channel, const HcPicConfig& config);
    HcRecordConfig recordConfig(const std::string& device, int32_t channel) const;
    void setRecordConfig(const std::string& device, int32_t channel, const HcRecordConfig& config);

    int32_t openTalk(const std::string& device, int32_t channel);
    bool closeTalk(int32_t handle);
    int32_t openTalks() const;
    int64_t talksOpened() const;

    // Null-safe view: false when the decoder channel was never told anything.
    bool decoderChannel(const std::string& device, int32_t channel, DecoderChannelState& state) const;
    // Returns the session it replaces, to be ended outside the lock.
    std::shared_ptr<DecoderSession> setDynamic(const std::string& device, int32_t channel, std::vector<uint8_t> record,
                                               std::shared_ptr<DecoderSession> session);
    void setLoop(const std::string& device, int32_t channel, std::vector<uint8_t> record);
    void setLoopEnabled(const std::string& device, int32_t channel, bool enabled);

private:
    using ChannelKey = std::pair<std::string, int32_t>;

    mutable std::mutex mutex_;
    std::map<ChannelKey, std::shared_ptr<vendorsim::PtzHead>> heads_;
    std::map<std::string, int64_t> clockOffsets_;
    std::map<ChannelKey, HcPicConfig> picConfigs_;
    std::map<ChannelKey, HcRecordConfig> recordConfigs_;
    std::map<int32_t, ChannelKey> talks_;
    int32_t nextTalk_ = 0;
    int64_t talksOpened_ = 0;
    std::map<ChannelKey, DecoderChannelState> decoders_;
};

// The overlay a channel shows before anyone sets it: "Camera <n>" at (16, 16).
HcPicConfig defaultPicConfig(int32_t channel);
// The plan a channel has before anyone sets it: every day recorded all day.
HcRecordConfig defaultRecordConfig();

}  // namespace hiksim

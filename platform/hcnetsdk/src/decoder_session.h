#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <hcnetsdk/hcnet_sdk_ops.h>

namespace hiksim {

// A decoder channel pulling its source from one of our simulated recorders,
// as a real decoder logs in to the camera or recorder it is told to show.
// Ending it stops the play and logs out.
class DecoderSession {
public:
    // Null when the source is not one of our recorders, or the recorder
    // refuses the login or the channel: a real decoder then shows nothing.
    static std::shared_ptr<DecoderSession> open(const HcStreamSource& source);
    ~DecoderSession();
    DecoderSession(const DecoderSession&) = delete;
    DecoderSession& operator=(const DecoderSession&) = delete;

    // "host:port channel N"
    const std::string& source() const { return source_; }
    // Stream blocks received so far, header included.
    int64_t blocks() const { return blocks_.load(); }

private:
    DecoderSession() = default;
    static void onData(int32_t handle, uint32_t dataType, uint8_t* data, uint32_t size, void* user);

    int32_t userId_ = -1;
    int32_t handle_ = -1;
    std::string source_;
    std::atomic<int64_t> blocks_{0};
};

}  // namespace hiksim

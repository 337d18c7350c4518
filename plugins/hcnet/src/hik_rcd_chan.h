#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include <boost/shared_ptr.hpp>

#include <ov/contracts.h>

#include "login_hd.h"

namespace hik {

// Holds the vendor's playback thread while a record channel is paused.
class RcdPause {
public:
    // Returns at once unless paused; then waits for Set(false).
    void Wait();
    void Set(bool paused);

private:
    bool paused_ = false;
    std::mutex mutex_;
    std::condition_variable resumed_;
};

// The RcdChan of GetRcdChan: a recorder playback of a time range, silent until
// Start, whose stream goes to the host's callback on the vendor's thread.
class HikRcdChan final : public OV::RcdChan {
public:
    HikRcdChan(boost::shared_ptr<LoginHD> login, int32_t handle);
    // Lets a paused vendor thread go before stopping the playback, which
    // returns once the vendor's last callback has returned.
    ~HikRcdChan();
    HikRcdChan(const HikRcdChan&) = delete;
    HikRcdChan& operator=(const HikRcdChan&) = delete;

    int32_t SetCallback(OV::FrameCallback onFrame) override;
    int32_t Start() override;
    void Pause() override;
    void Resume() override;

private:
    typedef std::function<void(int32_t, uint32_t, uint8_t*, uint32_t)> Handler;

    static void OnData(int32_t handle, uint32_t dataType, uint8_t* data, uint32_t size, void* user);
    void SetGate(bool paused);

    boost::shared_ptr<LoginHD> login_;
    const int32_t handle_;
    std::mutex mutex_;  // guards handler_ and gate_, never held while delivering
    Handler handler_;
    boost::shared_ptr<RcdPause> gate_;
};

// Slot 7: a record channel of the option's channel and time range, or empty
// when the login or the playback was refused without an error code.
boost::shared_ptr<OV::RcdChan> MakeRcdChan(OV::RcdChanOpt* opt);

// The playback record of a time range on a channel, drawn into `window` (0:
// none).
HcPlayCond PlayCondition(int32_t channel, const OV::DevTime& begin, const OV::DevTime& end, uintptr_t window);

}  // namespace hik

#pragma once

// One device channel opened through the core and shared by every client that
// watches it. Frames arrive on the device's thread, become one media frame
// each (built once, shared by all clients) and are handed to the clients'
// connections on the server's thread.

#include <cstdint>
#include <mutex>
#include <vector>

#include <ov/contracts.h>
#include <boost/asio/any_io_executor.hpp>
#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "frame_budget.h"
#include "kel_msg.h"
#include "media_frame.h"
#include "sim_connection.h"

namespace smssim {

class RelaySource : public boost::enable_shared_from_this<RelaySource> {
public:
    RelaySource(DeviceKey key, boost::asio::any_io_executor io);

    // Opens and starts the channel; throws what the core throws, and
    // OV::ovnexception-free failures as std::runtime_error.
    void open();
    // On the server's thread, before the answer to the request is queued.
    // A vendor stream's header block, once seen, goes to a late client
    // first: its decoder cannot start without it.
    void add(const boost::shared_ptr<SimConnection>& conn);
    // true when nobody watches any more
    bool remove(uint64_t connection);
    // No frame is handed on after this; stops the channel (waiting for the
    // device's thread), so it must not run on that thread.
    void close();

    const DeviceKey& key() const { return key_; }
    uint64_t framesIn() const;
    // frames the server's thread fell too far behind to hand on
    uint64_t framesDropped() const;

    // Frames handed from the device's thread to the server's and not yet
    // shared out: beyond this the device's frames are dropped up to a key
    // frame, so a server thread that falls behind does not grow the process.
    static constexpr std::size_t kMaxPendingFrames = 1024;
    static constexpr std::size_t kMaxPendingBytes = 64u << 20;

private:
    void onFrame(OV::StreamFrame* frame);
    void fanOut(const sms::KelMsgPtr& msg, std::size_t bytes, bool key, bool header);

    struct Sink {
        boost::weak_ptr<SimConnection> conn;
        bool waitsForFirst;  // the header it may need goes before its first frame
        bool late;           // joined after media went out: skips to a key frame
    };

    const DeviceKey key_;
    boost::asio::any_io_executor io_;
    mutable std::mutex mutex_;
    boost::shared_ptr<OV::LiveChan> chan_;
    std::vector<Sink> sinks_;
    std::size_t members_ = 0;  // clients added and not yet removed
    sms::KelMsgPtr header_;
    std::size_t headerBytes_ = 0;
    bool closed_ = false;
    uint64_t framesIn_ = 0;
    uint64_t mediaFannedOut_ = 0;  // frames but headers shared out, on the server's thread
    FrameBudget pending_{kMaxPendingFrames, kMaxPendingBytes};
    uint64_t framesDropped_ = 0;
};

}  // namespace smssim

#pragma once

// One client connection of the simulated server. Everything runs on the
// server's thread; frames are read one after the other and writes go
// through a queue with one write in flight.
//
// A stream connection also carries media. Live media waits in the same queue
// but within bounds: a client that cannot keep up loses frames up to the next
// key frame, so a slow viewer never holds the others back nor grows the
// server. Playback media is never dropped; its feeder waits for the frames
// it queued to be written instead, so the client's pace reaches the source.

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include <boost/asio/ip/tcp.hpp>
#include <boost/enable_shared_from_this.hpp>

#include <boost/shared_ptr.hpp>

#include "frame_budget.h"
#include "frame_header.h"
#include "kel_msg.h"
#include "sim_config.h"

namespace smssim {

class SimServer;

class SimConnection : public boost::enable_shared_from_this<SimConnection> {
public:
    SimConnection(SimServer& server, boost::asio::ip::tcp::socket socket, uint64_t id);

    void start();
    void send(const sms::KelMsgPtr& msg);
    // Written with a send of its own, not joined with the frames around it:
    // lets a test cut the byte stream where it likes.
    void sendAlone(const sms::KelMsgPtr& msg);
    // -1 never sends it
    void sendAfter(const sms::KelMsgPtr& msg, int delayMs);
    void close();

    // Makes this a stream connection: `stream` (what feeds it) lives until
    // the connection closes; the limits and faults apply to its media.
    void startStream(boost::shared_ptr<void> stream, const RelayLimits& limits, const StreamFaults& faults);
    bool isStream() const { return streaming_; }
    // Live media: queued unless the client is behind (see above).
    void sendMedia(const sms::KelMsgPtr& msg, std::size_t bytes, bool key);
    // A live source's first frame for this client: skipped up to a key frame
    // without counting as a loss, so a late viewer starts with a whole picture.
    void skipToKey() { budget_.skipToKey(); }
    // Playback media: always queued; `written` runs once it is on the wire
    // (not when the connection closes first).
    void sendPaced(const sms::KelMsgPtr& msg, std::size_t bytes, std::function<void()> written);
    // Nothing is written for that long; what arrives meanwhile queues up
    // (and live media overflows into drops).
    void stallFor(int ms);

    uint64_t mediaSent() const { return mediaSent_.load(); }
    uint64_t mediaDropped() const { return mediaDropped_.load(); }
    std::size_t peakQueuedBytes() const { return peakQueuedBytes_.load(); }

    uint64_t id() const { return id_; }
    bool isOpen() const { return open_; }
    bool loggedIn() const { return loggedIn_; }
    void setLoggedIn() { loggedIn_ = true; }
    SimServer& server() { return server_; }
    boost::asio::any_io_executor executor() { return socket_.get_executor(); }

private:
    void readHeader();
    void readPayload(uint32_t length);
    void writeNext();
    void noteQueued();
    void noteWritten();

    SimServer& server_;
    boost::asio::ip::tcp::socket socket_;
    uint64_t id_;
    std::array<uint8_t, sms::kHeaderSize> header_{};
    struct Queued {
        sms::KelMsgPtr msg;
        bool alone;
        bool media;
        std::size_t mediaBytes;
        std::function<void()> written;
    };
    std::deque<Queued> queue_;
    bool writing_ = false;
    bool open_ = true;
    bool loggedIn_ = false;
    bool stalled_ = false;

    boost::shared_ptr<void> stream_;  // may hold no pointer, only its release
    bool streaming_ = false;
    StreamFaults faults_;
    FrameBudget budget_{RelayLimits().queueFrames, RelayLimits().queueBytes};  // media waiting or in flight
    std::atomic<uint64_t> mediaSent_{0};
    std::atomic<uint64_t> mediaDropped_{0};
    std::atomic<std::size_t> peakQueuedBytes_{0};
};

}  // namespace smssim

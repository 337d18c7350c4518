/*
 * Streams a recording to one connection under a byte window: DevicePlayback relays the frames a
 * device record channel delivers on its own thread, while FilePlayback reads a file in blocks on
 * the server's thread. Both add the bytes handed to sendPaced to pending_ and subtract them in its
 * completion callback, so little more than kPlaybackWindow waits unwritten. The start functions
 * return a shared_ptr whose release ends the feed. Callbacks hold weak pointers, so a released
 * feed or a gone connection simply stops the chain.
 */
#include "playback_feed.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <ov/facade.h>
#include <boost/asio/post.hpp>
#include <boost/enable_shared_from_this.hpp>
#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>

namespace smssim {
namespace {

// Size of every file block except a leading vendor header.
const std::size_t kFileBlock = 64 * 1024;
// Length of the header block read alone to test for "IMKH".
const std::size_t kVendorHeader = 40;

// Milliseconds since the epoch, used as each file block's pts.
int64_t timeOfDayMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The device's thread waits in its callback while the window is full, which
// holds the device's playback the way a paused record channel does.
class DevicePlayback : public boost::enable_shared_from_this<DevicePlayback> {
public:
    DevicePlayback(const boost::shared_ptr<SimConnection>& conn) : conn_(conn), io_(conn->executor()) {}

    void open(const DeviceKey& key, const OV::DevTime& start, const OV::DevTime& end) {
        OV::RcdChanOpt opt;
        opt.type = key.type.c_str();
        opt.addr = key.addr.c_str();
        opt.user = key.user.c_str();
        opt.passw = key.password.c_str();
        opt.chan = key.chan.c_str();
        opt.start = start;
        opt.end = end;
        boost::shared_ptr<OV::RcdChan> chan = OV::GetRcdChan(&opt);
        if (!chan) {
            throw std::runtime_error("the device gave no playback");
        }
        // Through the weak pointer the channel never keeps the feed alive; frames arriving after
        // the feed is gone are ignored.
        boost::weak_ptr<DevicePlayback> weak = shared_from_this();
        chan->SetCallback([weak](OV::StreamFrame* frame) {
            if (boost::shared_ptr<DevicePlayback> self = weak.lock()) {
                self->onFrame(frame);
            }
        });
        {
            std::lock_guard<std::mutex> lock(mutex_);
            chan_ = chan;
        }
        // A failed start releases the channel through close() before throwing.
        if (chan->Start() != 0) {
            close();
            throw std::runtime_error("the playback did not start");
        }
    }

    // Not on the device's thread: waits for it.
    void close() {
        boost::shared_ptr<OV::RcdChan> chan;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closed_ = true;
            // Swapped out under the lock and released outside it, since releasing the channel
            // waits for the device's thread.
            chan.swap(chan_);
        }
        // Wakes a device thread blocked for room in onFrame; it sees closed_ and returns, so the
        // release below can finish.
        room_.notify_all();
        chan.reset();
    }

private:
    void onFrame(OV::StreamFrame* frame) {
        if (frame == nullptr || frame->size < 0 || (frame->data == nullptr && frame->size > 0)) {
            return;
        }
        const sms::KelMsgPtr msg = mediaMsg(*frame);
        const std::size_t bytes = static_cast<std::size_t>(frame->size);
        std::unique_lock<std::mutex> lock(mutex_);
        // a frame larger than the window still goes once the window is empty
        room_.wait(lock, [this] { return closed_ || pending_ < kPlaybackWindow; });
        if (closed_) {
            return;
        }
        pending_ += bytes;
        boost::weak_ptr<DevicePlayback> weak = shared_from_this();
        boost::weak_ptr<SimConnection> conn = conn_;
        // sendPaced is called on the connection's executor, reached from the device's thread by
        // this post.
        boost::asio::post(io_, [weak, conn, msg, bytes] {
            if (boost::shared_ptr<SimConnection> c = conn.lock()) {
                c->sendPaced(msg, bytes, [weak, bytes] {
                    if (boost::shared_ptr<DevicePlayback> self = weak.lock()) {
                        self->written(bytes);
                    }
                });
            }
        });
    }

    // Runs on the server's thread when a frame is written; the notify lets a waiting device thread
    // continue.
    void written(std::size_t bytes) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pending_ -= bytes;
        }
        room_.notify_all();
    }

    boost::weak_ptr<SimConnection> conn_;
    boost::asio::any_io_executor io_;
    std::mutex mutex_;
    std::condition_variable room_;
    boost::shared_ptr<OV::RcdChan> chan_;
    std::size_t pending_ = 0;
    bool closed_ = false;
};

// Everything on the server's thread: a block is read when the window has room.
class FilePlayback : public boost::enable_shared_from_this<FilePlayback> {
public:
    FilePlayback(const boost::shared_ptr<SimConnection>& conn, int32_t streamType)
        : conn_(conn), streamType_(streamType) {}
    ~FilePlayback() {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }

    void open(const std::string& path) {
        file_ = std::fopen(path.c_str(), "rb");
        if (file_ == nullptr) {
            throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
        }
    }

    // Each completion lowers pending_ and calls pump again, so reading resumes as the client
    // drains the window.
    void pump() {
        boost::shared_ptr<SimConnection> conn = conn_.lock();
        while (conn && conn->isOpen() && file_ != nullptr && pending_ < kPlaybackWindow) {
            // The first read takes only 40 bytes to test for a vendor header.
            std::vector<uint8_t> block(first_ ? kVendorHeader : kFileBlock);
            std::size_t n = std::fread(block.data(), 1, block.size(), file_);
            int32_t kind = OV::FRAME_VENDOR_DATA;
            // A file starting "IMKH" sends those 40 bytes alone as a header; otherwise they are
            // topped up to one full 64 KiB data block.
            if (first_ && n == kVendorHeader && std::memcmp(block.data(), "IMKH", 4) == 0) {
                kind = OV::FRAME_VENDOR_HEADER;
            } else if (first_ && n == kVendorHeader) {
                // no vendor header: the first block is as long as the others
                block.resize(kFileBlock);
                n += std::fread(block.data() + kVendorHeader, 1, kFileBlock - kVendorHeader, file_);
            }
            first_ = false;
            // fread returns 0 at end of file or on a read error; both end the feed.
            if (n == 0) {
                std::fclose(file_);  // the end of a recording is not announced: frames stop
                file_ = nullptr;
                return;
            }
            pending_ += n;
            boost::weak_ptr<FilePlayback> weak = shared_from_this();
            conn->sendPaced(mediaMsg(block.data(), static_cast<int32_t>(n), timeOfDayMs(), kind, streamType_), n,
                            [weak, n] {
                                if (boost::shared_ptr<FilePlayback> self = weak.lock()) {
                                    self->pending_ -= n;
                                    self->pump();
                                }
                            });
        }
    }

private:
    boost::weak_ptr<SimConnection> conn_;
    const int32_t streamType_;
    std::FILE* file_ = nullptr;
    std::size_t pending_ = 0;
    bool first_ = true;
};

}  // namespace

boost::shared_ptr<void> startDevicePlayback(const boost::shared_ptr<SimConnection>& conn, const DeviceKey& key,
                                            const OV::DevTime& start, const OV::DevTime& end) {
    auto feed = boost::make_shared<DevicePlayback>(conn);
    feed->open(key, start, end);
    // The returned pointer holds no object: its deleter keeps the feed alive and closes the device
    // channel when the last copy is released.
    return boost::shared_ptr<void>(static_cast<void*>(nullptr), [feed](void*) { feed->close(); });
}

boost::shared_ptr<void> startFilePlayback(const boost::shared_ptr<SimConnection>& conn, const std::string& path,
                                          int32_t streamType) {
    auto feed = boost::make_shared<FilePlayback>(conn, streamType);
    feed->open(path);
    // after the answer, which the caller queues next
    boost::asio::post(conn->executor(), [feed] { feed->pump(); });
    // The file feed itself is the handle; once it and the posted step are gone, the completion
    // callbacks find nothing and the destructor closes the file.
    return feed;
}

}  // namespace smssim

#include "relay_source.h"

#include <algorithm>
#include <stdexcept>

#include <ov/facade.h>
#include <boost/asio/post.hpp>

namespace smssim {

RelaySource::RelaySource(DeviceKey key, boost::asio::any_io_executor io) : key_(std::move(key)), io_(std::move(io)) {}

void RelaySource::open() {
    OV::ChanOpt opt{key_.type.c_str(), key_.addr.c_str(), key_.user.c_str(), key_.password.c_str(), key_.chan.c_str()};
    const bool sub = (key_.mode & 1) != 0;
    // modes 0 and 1 ask for H.264 frames, 2 and 3 for what the device sends
    // itself, so a window that decodes any stream type gets the device's own
    const bool h264 = (key_.mode & 2) == 0;
    boost::shared_ptr<OV::LiveChan> chan = h264 ? (sub ? OV::GetLiveH264SubChan(&opt) : OV::GetLiveH264Chan(&opt))
                                                : (sub ? OV::GetLiveSubChan(&opt) : OV::GetLiveChan(&opt));
    if (!chan) {
        throw std::runtime_error("the device gave no channel");
    }
    // the channel must not keep its source alive: the source owns it
    boost::weak_ptr<RelaySource> weak = shared_from_this();
    chan->SetCallback(
        [weak](OV::StreamFrame* frame) {
            if (boost::shared_ptr<RelaySource> self = weak.lock()) {
                self->onFrame(frame);
            }
        },
        OV::FrameCallback());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        chan_ = chan;
    }
    if (chan->Start() != 0) {
        close();
        throw std::runtime_error("the channel did not start");
    }
}

void RelaySource::onFrame(OV::StreamFrame* frame) {
    if (frame == nullptr || frame->size < 0 || (frame->data == nullptr && frame->size > 0)) {
        return;
    }
    const sms::KelMsgPtr msg = mediaMsg(*frame);
    const std::size_t bytes = static_cast<std::size_t>(frame->size);
    const bool key = frame->key != 0;
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) {
        return;
    }
    ++framesIn_;
    const bool header = frame->kind == OV::FRAME_VENDOR_HEADER;
    if (header) {
        header_ = msg;
        headerBytes_ = bytes;
        pending_.add(bytes);  // no decoder starts without it
    } else if (pending_.admit(bytes, key) != FrameBudget::Admission::Taken) {
        ++framesDropped_;
        return;
    }
    // posted under the lock: once close() has returned nothing reaches the
    // server's executor, which may be gone by then
    boost::shared_ptr<RelaySource> self = shared_from_this();
    boost::asio::post(io_, [self, msg, bytes, key, header] { self->fanOut(msg, bytes, key, header); });
}

void RelaySource::fanOut(const sms::KelMsgPtr& msg, std::size_t bytes, bool key, bool header) {
    struct Send {
        boost::shared_ptr<SimConnection> conn;
        bool first;  // the client's first frame
        bool late;
    };
    std::vector<Send> sends;
    sms::KelMsgPtr lastHeader;
    std::size_t lastHeaderBytes = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.release(bytes);
        if (closed_) {
            return;
        }
        mediaFannedOut_ += header ? 0 : 1;
        for (Sink& sink : sinks_) {
            if (boost::shared_ptr<SimConnection> conn = sink.conn.lock()) {
                sends.push_back(Send{conn, sink.waitsForFirst, sink.late});
                sink.waitsForFirst = false;
            }
        }
        lastHeader = header_;
        lastHeaderBytes = headerBytes_;
    }
    for (const Send& send : sends) {
        if (send.first && !header && lastHeader) {
            // a decoder cannot start without the stream's header
            send.conn->sendMedia(lastHeader, lastHeaderBytes, true);
        }
        if (send.first && send.late && !header) {
            // a late client starts with a whole picture
            send.conn->skipToKey();
        }
        send.conn->sendMedia(msg, bytes, key);
        if (send.first && send.late && header) {
            send.conn->skipToKey();
        }
    }
}

void RelaySource::add(const boost::shared_ptr<SimConnection>& conn) {
    // Joined at once, not by a posted step: frames the device's thread posts
    // meanwhile may be run before a step posted from here, and would then be
    // lost to the client that opened the channel. Fan-out runs on this same
    // thread, so nothing reaches the client before the answer its caller
    // queues on return.
    std::lock_guard<std::mutex> lock(mutex_);
    ++members_;
    if (!closed_) {
        // late only when media went out before it joined: frames posted and
        // not yet shared out still reach it, in order
        sinks_.push_back(Sink{conn, true, mediaFannedOut_ != 0});
    }
}

bool RelaySource::remove(uint64_t connection) {
    std::lock_guard<std::mutex> lock(mutex_);
    sinks_.erase(std::remove_if(sinks_.begin(), sinks_.end(),
                                [connection](const Sink& sink) {
                                    boost::shared_ptr<SimConnection> conn = sink.conn.lock();
                                    return !conn || conn->id() == connection;
                                }),
                 sinks_.end());
    members_ -= members_ != 0 ? 1 : 0;
    return members_ == 0;
}

void RelaySource::close() {
    boost::shared_ptr<OV::LiveChan> chan;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        sinks_.clear();
        chan.swap(chan_);
    }
    chan.reset();  // outside the lock: the device's thread may be waiting for it
}

uint64_t RelaySource::framesIn() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return framesIn_;
}

uint64_t RelaySource::framesDropped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return framesDropped_;
}

}  // namespace smssim

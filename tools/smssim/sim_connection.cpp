/*
 * Runs one client connection: a read loop and a write queue. start begins the read cycle: a fixed
 * header, then the payload length it declares, then SimServer::handleFrame, then the next header
 * while the connection stays open. Everything outgoing enters queue_, and writeNext keeps one
 * async_write in flight, joining queued entries into one batch. Media entries are counted in
 * budget_ until they are written; noteWritten then counts them and fires the scripted faults.
 * close can be called again without effect: it empties the queue and budget, shuts the socket,
 * releases the stream and tells the server. Each asynchronous handler captures shared_from_this,
 * so the connection outlives its pending operations.
 */
#include "sim_connection.h"

#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/make_shared.hpp>

#include "data_msg.h"
#include "sim_server.h"

namespace smssim {

using boost::system::error_code;

SimConnection::SimConnection(SimServer& server, boost::asio::ip::tcp::socket socket, uint64_t id)
    : server_(server), socket_(std::move(socket)), id_(id) {}

void SimConnection::start() {
    readHeader();
}

void SimConnection::readHeader() {
    auto self = shared_from_this();
    // header_ is reused by every read. Only one read is outstanding at a time, because the next
    // one starts from the payload handler.
    boost::asio::async_read(socket_, boost::asio::buffer(header_), [self](const error_code& ec, std::size_t) {
        // The length is decoded before the error check but used only when every check passes.
        const uint32_t length = sms::decodeLength(self->header_.data());
        // a server has no reason to be lenient with a broken client frame
        if (ec || !sms::hasMagic(self->header_.data()) || !sms::lengthInRange(length)) {
            return self->close();
        }
        self->readPayload(length);
    });
}

void SimConnection::readPayload(uint32_t length) {
    auto self = shared_from_this();
    // Each frame gets its own message sized to its payload. The handler captures it, so it lives
    // until the read ends and is handed to the server.
    auto msg = boost::make_shared<sms::DataMsg>(length);
    boost::asio::async_read(socket_, boost::asio::buffer(msg->payloadArea(), length),
                            [self, msg](const error_code& ec, std::size_t) {
                                if (ec) {
                                    return self->close();
                                }
                                // Exceptions from a handler are swallowed here so that one bad
                                // request does not end the read loop.
                                try {
                                    self->server_.handleFrame(*self, msg);
                                } catch (const std::exception&) {
                                    // a handler that failed answers nothing; the connection goes on
                                }
                                // A handler may have closed the connection, for example through a
                                // scripted drop. Reading then stops and the last shared reference
                                // can go.
                                if (self->open_) {
                                    self->readHeader();
                                }
                            });
}

void SimConnection::send(const sms::KelMsgPtr& msg) {
    if (!open_) {
        return;
    }
    // A plain message is not media: it bypasses budget_ and never counts toward the fault
    // thresholds.
    queue_.push_back(Queued{msg, false, false, 0, nullptr});
    writeNext();
}

void SimConnection::sendAlone(const sms::KelMsgPtr& msg) {
    if (!open_) {
        return;
    }
    queue_.push_back(Queued{msg, true, false, 0, nullptr});
    writeNext();
}

void SimConnection::sendAfter(const sms::KelMsgPtr& msg, int delayMs) {
    // A negative delay means the message is never sent, matching AnswerScript's -1.
    if (delayMs < 0) {
        return;
    }
    if (delayMs == 0) {
        return send(msg);
    }
    auto self = shared_from_this();
    // The timer is kept alive by its own shared_ptr in the handler. send rechecks open_ when the
    // timer fires, so a connection that closed meanwhile sends nothing.
    auto timer = boost::make_shared<boost::asio::steady_timer>(socket_.get_executor());
    timer->expires_after(std::chrono::milliseconds(delayMs));
    timer->async_wait([self, timer, msg](const error_code& ec) {
        if (!ec) {
            self->send(msg);
        }
    });
}

void SimConnection::startStream(boost::shared_ptr<void> stream, const RelayLimits& limits, const StreamFaults& faults) {
    if (!open_) {
        return;  // closed meanwhile: the stream ends here
    }
    stream_ = std::move(stream);
    streaming_ = true;
    budget_.setLimits(limits.queueFrames, limits.queueBytes);
    faults_ = faults;
}

void SimConnection::sendMedia(const sms::KelMsgPtr& msg, std::size_t bytes, bool key) {
    if (!open_) {
        return;
    }
    // Only an Overflow counts as a loss. Any other refusal, such as the skip toward a key frame,
    // discards the frame silently.
    const FrameBudget::Admission admission = budget_.admit(bytes, key);
    if (admission != FrameBudget::Admission::Taken) {
        mediaDropped_ += admission == FrameBudget::Admission::Overflow ? 1 : 0;
        return;
    }
    queue_.push_back(Queued{msg, false, true, bytes, nullptr});
    noteQueued();
    writeNext();
}

void SimConnection::sendPaced(const sms::KelMsgPtr& msg, std::size_t bytes, std::function<void()> written) {
    if (!open_) {
        return;
    }
    // Playback frames are added without any limit check, but the byte count still rises, so
    // peakQueuedBytes shows the backlog.
    budget_.add(bytes);
    queue_.push_back(Queued{msg, false, true, bytes, std::move(written)});
    noteQueued();
    writeNext();
}

void SimConnection::noteQueued() {
    // The read and store are not one atomic step. The atomics only let other threads read the
    // statistic.
    if (budget_.bytes() > peakQueuedBytes_.load()) {
        peakQueuedBytes_ = budget_.bytes();
    }
}

// The scripted faults strike once the client has been sent that many frames.
void SimConnection::noteWritten() {
    // Counts media frames once written. Example: with dropAfterFrames 100 the connection closes
    // right after the 100th frame is written. A stall at that same count does not happen, because
    // the drop is checked first.
    const uint64_t sent = ++mediaSent_;
    if (faults_.dropAfterFrames != 0 && sent == faults_.dropAfterFrames) {
        close();
    } else if (faults_.stallAfterFrames != 0 && sent == faults_.stallAfterFrames) {
        stallFor(faults_.stallMs);
    }
}

void SimConnection::stallFor(int ms) {
    if (!open_ || ms <= 0) {
        return;
    }
    // While stalled_ is set, writeNext writes nothing and entries keep queuing. The timer handler
    // ignores its error code, so it always clears the stall and tries to write again.
    stalled_ = true;
    auto self = shared_from_this();
    auto timer = boost::make_shared<boost::asio::steady_timer>(socket_.get_executor());
    timer->expires_after(std::chrono::milliseconds(ms));
    timer->async_wait([self, timer](const error_code&) {
        self->stalled_ = false;
        self->writeNext();
    });
}

void SimConnection::writeNext() {
    // writing_ keeps a single write in flight. Anything queued meanwhile is picked up when that
    // write completes.
    if (writing_ || queue_.empty() || !open_ || stalled_) {
        return;
    }
    writing_ = true;
    // what is queued goes out in one write, frame after frame, up to a
    // message that must go alone
    auto batch = boost::make_shared<std::vector<Queued>>();
    // Example: a queue of a, b, c (alone), d goes out as three writes: a+b, then c by itself, then
    // d.
    do {
        const bool alone = queue_.front().alone;
        if (alone && !batch->empty()) {
            break;
        }
        batch->push_back(std::move(queue_.front()));
        queue_.pop_front();
        if (alone) {
            break;
        }
    } while (!queue_.empty() && !queue_.front().alone);
    // The buffers point into messages held by batch, which the handler captures, so they stay
    // valid until the write ends.
    std::vector<boost::asio::const_buffer> ranges;
    for (const Queued& q : *batch) {
        for (const auto& range : q.msg->outputRanges()) {
            ranges.push_back(range);
        }
    }
    auto self = shared_from_this();
    boost::asio::async_write(socket_, ranges, [self, batch](const error_code& ec, std::size_t) {
        // writing_ is cleared first so that the writeNext at the end can start the next batch.
        self->writing_ = false;
        if (ec) {
            return self->close();
        }
        // For each written media entry, in order: the bytes go back to the budget, then the
        // playback callback runs, then noteWritten, which may close the connection.
        for (Queued& q : *batch) {
            if (!self->open_) {
                return;  // closed by a feeder; the counts went with the queue
            }
            if (!q.media) {
                continue;
            }
            self->budget_.release(q.mediaBytes);
            if (q.written) {
                q.written();
            }
            self->noteWritten();
        }
        // Goes on with whatever was queued while this write was in flight.
        self->writeNext();
    });
}

void SimConnection::close() {
    if (!open_) {
        return;
    }
    // open_ is cleared first, so re-entry from the stream teardown or from any send returns at
    // once.
    open_ = false;
    streaming_ = false;
    // Pending written callbacks are dropped without running, as the header promises for a
    // connection that closes first.
    queue_.clear();
    budget_.clear();
    error_code ignored;
    socket_.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    // the feed may stop a device channel: after the socket is gone, so the
    // client sees the end at once
    boost::shared_ptr<void> stream;
    // The handle moves out of the member before it is released, so stream_ is already empty while
    // the feed is torn down.
    stream.swap(stream_);
    stream.reset();
    // The server drops its map entry. Handlers that still hold shared_from_this keep the object
    // alive until they finish.
    server_.connectionClosed(id_);
}

}  // namespace smssim

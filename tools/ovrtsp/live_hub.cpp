/*
 * Shares one device channel through a counter and a list. acquire() and release() move users_,
 * which the hub's thread in run() reads to open, keep, close or reopen chan_. join() and leave()
 * manage viewers_, the list onFrame() delivers to. Frame callbacks update lastFrame_, codec_ and
 * the kept group under mutex_, and each open or close bumps generation_ so callbacks of a dropped
 * channel change nothing.
 */
#include "live_hub.h"

#include <algorithm>

#include <ov/facade.h>
#include <ov/ovnexception.h>

#include "gateway_log.h"
#include "live_viewer.h"

namespace ovrtsp {

LiveHub::LiveHub(std::string label, ChannelSpec spec, bool sub, HubTimings timings)
    : label_(std::move(label)), spec_(std::move(spec)), sub_(sub), timings_(timings) {
    // The thread starts at once; openChannel() calls shared_from_this(), so the hub must be owned
    // by a boost::shared_ptr before a viewer acquires it.
    thread_ = std::thread([this] { run(); });
}

LiveHub::~LiveHub() {
    shutdown();
}

void LiveHub::shutdown() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    changed_.notify_all();
    // Not joined when called on the hub's own thread, since a thread cannot join itself.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
        thread_.join();
    }
}

uint64_t LiveHub::opens() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return opens_;
}

bool LiveHub::acquire(int timeoutMs, const Codec** codec, std::string* why) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (stopping_) {
        *why = "the gateway is stopping";
        return false;
    }
    ++users_;
    const uint64_t attemptsBefore = attempts_;
    const bool wasRunning = chan_ != nullptr;
    wake_.notify_all();
    // Example: no channel, attempts_ at 3. run() fails to open, attempts_ becomes 4 and chan_
    // stays null, so the wait ends with lastError_ as the reason rather than at the timeout. A
    // channel already running answers only once it sets codec_.
    const bool ready = changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        // a channel already running that has not sent a picture yet may
        // still be starting; a fresh attempt that failed is an answer
        return stopping_ || codec_ != nullptr || (!wasRunning && chan_ == nullptr && attempts_ > attemptsBefore);
    });
    if (codec_ != nullptr && !stopping_) {
        *codec = codec_;
        return true;
    }
    // Failure undoes the count as release() would, starting the linger if this was the last user.
    --users_;
    if (users_ == 0) {
        closeAt_ = Clock::now() + std::chrono::milliseconds(timings_.lingerMs);
        wake_.notify_all();
    }
    if (stopping_) {
        *why = "the gateway is stopping";
    } else if (!ready) {
        *why = "no picture from the device within " + std::to_string(timeoutMs) + " ms" +
               (lastError_.empty() ? std::string() : " (last failure: " + lastError_ + ")");
    } else {
        *why = lastError_;
    }
    return false;
}

void LiveHub::release() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The users_ > 0 guard keeps an extra release from driving the count negative.
    if (users_ > 0 && --users_ == 0) {
        closeAt_ = Clock::now() + std::chrono::milliseconds(timings_.lingerMs);
        wake_.notify_all();
    }
}

void LiveHub::join(const boost::shared_ptr<LiveViewer>& viewer) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A viewer that already left, a stopping hub, or a viewer already listed is ignored, so frames
    // are never delivered to one viewer twice.
    if (viewer->left_ || stopping_ || std::find(viewers_.begin(), viewers_.end(), viewer) != viewers_.end()) {
        return;
    }
    viewers_.push_back(viewer);
    // The newest kept picture's time, or -1 when none is kept, becomes the viewer's anchor; the
    // kept group is sent only when it starts with a key frame.
    viewer->restartClock(gop_.empty() ? -1 : gop_.back().timeMs);
    if (gopWhole_) {
        for (const EsFrame& frame : gop_) {
            viewer->deliver(frame);
        }
    }
    // a key frame now spares the viewers still waiting for one the rest of
    // the group
    keyWanted_ = true;
    wake_.notify_all();
}

void LiveHub::leave(const LiveViewer* viewer) {
    // Declared before the lock so that, if it holds the viewer's last reference, it is dropped
    // after the lock is released.
    boost::shared_ptr<LiveViewer> last;  // dropped outside the lock
    std::lock_guard<std::mutex> lock(mutex_);
    // left_ is set even for a viewer that never joined, so a join() arriving later is ignored.
    const_cast<LiveViewer*>(viewer)->left_ = true;
    for (auto it = viewers_.begin(); it != viewers_.end(); ++it) {
        if (it->get() == viewer) {
            last = *it;
            viewers_.erase(it);
            break;
        }
    }
}

void LiveHub::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        const Clock::time_point now = Clock::now();
        // With no users, an open channel lives until closeAt_ and is then closed; with no channel
        // the thread sleeps until woken, and lost_ is cleared so the next failed open is logged.
        if (users_ == 0) {
            if (chan_ != nullptr && now >= closeAt_) {
                LogLine(label_ + ": no viewer left, device channel closed");
                closeChannel(lock);
            } else if (chan_ != nullptr) {
                wake_.wait_until(lock, closeAt_);
            } else {
                lost_ = false;
                wake_.wait(lock);
            }
            continue;
        }
        if (chan_ == nullptr) {
            if (now >= nextOpen_) {
                openChannel(lock);
            } else {
                wake_.wait_until(lock, nextOpen_);
            }
            continue;
        }
        // With stallMs 3000, the wait below wakes 3001 ms after the last frame; if none came, the
        // channel is closed and, nextOpen_ being now, reopened on the next turn.
        if (now - lastFrame_ > std::chrono::milliseconds(timings_.stallMs)) {
            LogLine(label_ + ": no frame for " + std::to_string(timings_.stallMs) +
                    " ms, device channel lost; opening it again while " + std::to_string(users_) + " viewer(s) wait");
            lost_ = true;
            closeChannel(lock);
            nextOpen_ = Clock::now();
            continue;
        }
        // Requested without the lock, since the call may block on the device whose callbacks take
        // it; the local copy keeps the channel alive if it is closed meanwhile.
        if (keyWanted_) {
            keyWanted_ = false;
            boost::shared_ptr<OV::LiveChan> chan = chan_;
            lock.unlock();
            chan->MakeKeyFrame();
            chan.reset();
            lock.lock();
            continue;
        }
        // The extra millisecond makes the strict comparison above true on waking when no frame
        // came.
        wake_.wait_until(lock, lastFrame_ + std::chrono::milliseconds(timings_.stallMs) + std::chrono::milliseconds(1));
    }
    closeChannel(lock);
    viewers_.clear();
}

void LiveHub::openChannel(std::unique_lock<std::mutex>& lock) {
    // The new generation makes frames from any earlier channel ignored; the lock is freed while
    // the device call may block.
    const uint64_t generation = ++generation_;
    ++attempts_;
    codec_ = nullptr;
    lock.unlock();

    boost::shared_ptr<OV::LiveChan> chan;
    std::string error;
    try {
        OV::ChanOpt opt{spec_.type.c_str(), spec_.addr.c_str(), spec_.user.c_str(), spec_.password.c_str(),
                        spec_.chan.c_str()};
        chan = sub_ ? OV::GetLiveH264SubChan(&opt) : OV::GetLiveH264Chan(&opt);
        if (!chan) {
            error = "the device gave no channel";
        } else {
            // The callback holds only a weak reference and its generation, so a frame after the
            // hub is gone or from a replaced channel does nothing.
            boost::weak_ptr<LiveHub> weak = shared_from_this();
            chan->SetCallback(
                [weak, generation](OV::StreamFrame* frame) {
                    if (boost::shared_ptr<LiveHub> self = weak.lock()) {
                        self->onFrame(generation, frame);
                    }
                },
                OV::FrameCallback());
            const int32_t started = chan->Start();
            if (started != 0) {
                error = "the channel did not start (" + std::to_string(started) + ")";
            }
        }
    } catch (const OV::ovnexception& e) {
        error = DeviceErrorText(e.code(), e.message());
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!error.empty()) {
        chan.reset();  // outside the lock: its callbacks take it
    }

    lock.lock();
    // The next attempt comes retryMs later, and changed_ releases acquire() callers whose fresh
    // attempt failed; lost_ stays set across retries, so a line is logged only when the error text
    // changes.
    if (!error.empty()) {
        // the first failure of a run of them is logged, not every retry
        if (!lost_ || error != lastError_) {
            LogLine(label_ + ": cannot open " + spec_.describe() + (sub_ ? " (sub stream)" : "") + ": " + error);
        }
        lastError_ = error;
        lost_ = true;
        nextOpen_ = Clock::now() + std::chrono::milliseconds(timings_.retryMs);
        changed_.notify_all();
        return;
    }
    // If stopping began or the generation moved on while the lock was free, this channel is
    // dropped outside the lock.
    if (stopping_ || generation != generation_) {
        lock.unlock();
        chan.reset();
        lock.lock();
        return;
    }
    chan_ = chan;
    ++opens_;
    lastFrame_ = Clock::now();
    LogLine(label_ + ": device channel opened (" + spec_.describe() + (sub_ ? ", sub stream" : "") + ")" +
            (lost_ ? " again" : ""));
    lost_ = false;
    lastError_.clear();
    // The kept group belonged to the previous channel; viewers re-anchor with -1 and wait for the
    // new channel's key frame.
    gop_.clear();
    gopBytes_ = 0;
    gopWhole_ = false;
    for (const boost::shared_ptr<LiveViewer>& viewer : viewers_) {
        viewer->restartClock(-1);
    }
}

void LiveHub::closeChannel(std::unique_lock<std::mutex>& lock) {
    // Taking chan_ out and bumping generation_ under the lock makes running callbacks ignored;
    // clearing codec_ makes acquire() wait for the next channel's first picture.
    boost::shared_ptr<OV::LiveChan> chan;
    chan.swap(chan_);
    ++generation_;
    codec_ = nullptr;
    gop_.clear();
    gopBytes_ = 0;
    gopWhole_ = false;
    if (chan) {
        lock.unlock();
        chan.reset();  // waits for the device's callbacks, which take the lock
        lock.lock();
    }
}

void LiveHub::onFrame(uint64_t generation, const OV::StreamFrame* frame) {
    if (frame == nullptr || frame->kind != OV::FRAME_H264 || frame->size <= 0 || frame->data == nullptr) {
        return;
    }
    const EsFrame es =
        MakeEsFrame(frame->data, std::size_t(frame->size), frame->time, frame->key != 0, frame->streamType);
    std::lock_guard<std::mutex> lock(mutex_);
    if (generation != generation_ || chan_ == nullptr || stopping_) {
        return;
    }
    lastFrame_ = Clock::now();
    // The first accepted picture fixes codec_ and releases acquire() waiters. An unsupported
    // stream type leaves codec_ null, so they time out with this reason, logged only while
    // lastError_ is empty.
    if (codec_ == nullptr) {
        codec_ = CodecOfStreamType(es.streamType);
        if (codec_ == nullptr) {
            if (lastError_.empty()) {
                lastError_ = "the device sends frames of stream type " + std::to_string(es.streamType) +
                             ", which the gateway cannot serve";
                LogLine(label_ + ": " + lastError_);
            }
            return;
        }
        changed_.notify_all();
    }
    // A key frame starts a new kept group. Past kMaxGopFrames or kMaxGopBytes, e.g. at the 513th
    // frame, the group is dropped until the next key frame.
    if (es.key) {
        gop_.clear();
        gopBytes_ = 0;
        gopWhole_ = true;
    }
    if (gopWhole_) {
        gop_.push_back(es);
        gopBytes_ += es.size();
        if (gop_.size() > kMaxGopFrames || gopBytes_ > kMaxGopBytes) {
            gop_.clear();
            gopBytes_ = 0;
            gopWhole_ = false;
        }
    }
    // Delivery runs on the device's thread with the lock held; each viewer decides itself what to
    // drop.
    for (const boost::shared_ptr<LiveViewer>& viewer : viewers_) {
        viewer->deliver(es);
    }
}

}  // namespace ovrtsp

#include "record_feed.h"

#include <ov/facade.h>
#include <ov/ovnexception.h>

#include "gateway_log.h"
#include "stream_bin.h"

namespace ovrtsp {

namespace {

typedef boost::weak_ptr<RecordFeed> WeakFeed;

void ForgetWeak(gpointer weak) {
    delete static_cast<WeakFeed*>(weak);
}

std::string PositionText(int64_t ns) {
    return std::to_string(ns / int64_t(GST_SECOND)) + "." + std::to_string(ns / int64_t(GST_MSECOND) % 1000 / 100) +
           " s";
}

}  // namespace

RecordFeed::RecordFeed(std::string label, ChannelSpec spec, StreamRequest request)
    : label_(std::move(label)),
      spec_(std::move(spec)),
      request_(std::move(request)),
      durationNs_(uint64_t(request_.seconds) * GST_SECOND) {}

RecordFeed::~RecordFeed() {
    close();
}

bool RecordFeed::open(int timeoutMs, const Codec** codec, std::string* why) {
    {
        std::lock_guard<std::mutex> control(controlMutex_);
        if (!restart(0, why)) {
            return false;
        }
    }
    std::unique_lock<std::mutex> lock(mutex_);
    const bool answered = changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                            [this] { return codec_ != nullptr || !error_.empty() || closed_; });
    if (codec_ != nullptr) {
        *codec = codec_;
        return true;
    }
    *why = !error_.empty() ? error_
           : answered      ? std::string("closed")
                           : "no picture from the device within " + std::to_string(timeoutMs) + " ms";
    return false;
}

void RecordFeed::attach(GstAppSrc* appsrc) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        appsrc_ = GST_APP_SRC(gst_object_ref(appsrc));
    }
    gst_app_src_set_duration(appsrc, GstClockTime(durationNs_));
    GstAppSrcCallbacks callbacks = {};
    callbacks.need_data = &RecordFeed::OnNeedData;
    callbacks.enough_data = &RecordFeed::OnEnoughData;
    callbacks.seek_data = &RecordFeed::OnSeekData;
    gst_app_src_set_callbacks(appsrc, &callbacks, new WeakFeed(shared_from_this()), &ForgetWeak);
}

void RecordFeed::OnNeedData(GstAppSrc*, guint, gpointer weak) {
    if (boost::shared_ptr<RecordFeed> self = static_cast<WeakFeed*>(weak)->lock()) {
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->started_ = true;
        self->wanting_ = true;
        self->pumpLocked();
    }
}

void RecordFeed::OnEnoughData(GstAppSrc*, gpointer weak) {
    // called from inside a push, under the feed's lock: a flag only
    if (boost::shared_ptr<RecordFeed> self = static_cast<WeakFeed*>(weak)->lock()) {
        self->wanting_ = false;
    }
}

gboolean RecordFeed::OnSeekData(GstAppSrc*, guint64 offset, gpointer weak) {
    boost::shared_ptr<RecordFeed> self = static_cast<WeakFeed*>(weak)->lock();
    if (!self) {
        return FALSE;
    }
    std::lock_guard<std::mutex> control(self->controlMutex_);
    std::string why;
    if (!self->restart(int64_t(offset), &why)) {
        LogLine(self->label_ + ": cannot play from " + PositionText(int64_t(offset)) + ": " + why);
        return FALSE;
    }
    return TRUE;
}

bool RecordFeed::restart(int64_t offsetNs, std::string* why) {
    boost::shared_ptr<Leg> leg(new Leg);
    leg->baseNs = offsetNs;
    leg->lastBlock = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) {
            *why = "closed";
            return false;
        }
        leg->generation = ++generation_;
        leg_ = leg;
        queue_.clear();
        queuedBytes_ = 0;
        endQueued_ = false;
        endSent_ = false;
        error_.clear();
        // frames pushed before the seek ends would be flushed with it: the
        // new playback's frames wait until the pipeline asks again
        wanting_ = false;
        changed_.notify_all();
    }
    boost::shared_ptr<OV::RcdChan> old;
    old.swap(chan_);
    old.reset();  // its thread leaves our callback at once: its generation is over

    if (uint64_t(offsetNs) >= durationNs_) {
        std::lock_guard<std::mutex> lock(mutex_);
        endQueued_ = true;
        pumpLocked();
        return true;
    }
    OV::RcdChanOpt opt;
    opt.type = spec_.type.c_str();
    opt.addr = spec_.addr.c_str();
    opt.user = spec_.user.c_str();
    opt.passw = spec_.password.c_str();
    opt.chan = spec_.chan.c_str();
    // the device takes whole seconds; it starts at or before the key frame
    // there, and frames before the first key frame are of no use
    opt.start = DevTimeAt(DevTimeSeconds(request_.start) + offsetNs / int64_t(GST_SECOND));
    opt.end = request_.end;
    boost::shared_ptr<OV::RcdChan> chan;
    try {
        chan = OV::GetRcdChan(&opt);
        if (!chan) {
            *why = "the device gave no playback of " + FormatDevTime(opt.start) + " to " + FormatDevTime(opt.end);
        } else {
            boost::weak_ptr<RecordFeed> weak = shared_from_this();
            chan->SetCallback([weak, leg](OV::StreamFrame* block) {
                if (boost::shared_ptr<RecordFeed> self = weak.lock()) {
                    self->onBlock(leg, block);
                }
            });
            const int32_t started = chan->Start();
            if (started != 0) {
                *why = "the playback did not start (" + std::to_string(started) + ")";
            }
        }
    } catch (const OV::ovnexception& e) {
        *why = DeviceErrorText(e.code(), e.message());
    } catch (const std::exception& e) {
        *why = e.what();
    }
    if (!why->empty()) {
        chan.reset();
        std::lock_guard<std::mutex> lock(mutex_);
        error_ = *why;
        changed_.notify_all();
        return false;
    }
    // a new playback is never held: after a seek the pipeline needs its
    // first pictures to settle, paused or not, and the queue's bound holds
    // the device soon enough
    chan_ = chan;
    devicePaused_ = false;
    holdPending_ = false;
    return true;
}

void RecordFeed::onBlock(const boost::shared_ptr<Leg>& leg, const OV::StreamFrame* block) {
    if (block == nullptr || block->size < 0 || (block->data == nullptr && block->size > 0)) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (leg->generation != generation_ || closed_) {
            return;
        }
        leg->lastBlock = std::chrono::steady_clock::now();
    }
    std::lock_guard<std::mutex> extract(leg->extractMutex);
    if (!leg->extractor && !leg->unreadable) {
        std::string why;
        leg->extractor = MakeEsExtractor(*block, &why);
        if (!leg->extractor) {
            leg->unreadable = true;
            LogLine(label_ + ": " + why);
            std::lock_guard<std::mutex> lock(mutex_);
            error_ = why;
            endQueued_ = true;
            pumpLocked();
            return;
        }
    }
    if (leg->extractor) {
        leg->extractor->feed(*block, [this, &leg](const EsFrame& frame) { offer(leg, frame); });
    }
}

void RecordFeed::offer(const boost::shared_ptr<Leg>& leg, const EsFrame& frame, bool mayWait) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (leg->generation != generation_ || closed_ || endQueued_) {
        return;
    }
    if (!leg->haveFirst) {
        if (!frame.key) {
            return;  // no decoder starts without a key frame
        }
        leg->haveFirst = true;
        leg->firstMs = frame.timeMs;
        if (codec_ == nullptr) {
            codec_ = CodecOfStreamType(frame.streamType);
            if (codec_ == nullptr) {
                error_ = "the recording holds frames of stream type " + std::to_string(frame.streamType) +
                         ", which the gateway cannot serve";
            }
            changed_.notify_all();
        }
    }
    if (CodecOfStreamType(frame.streamType) != codec_) {
        return;
    }
    int64_t pts = leg->baseNs + (frame.timeMs - leg->firstMs) * int64_t(GST_MSECOND);
    if (pts < leg->baseNs) {
        pts = leg->baseNs;  // a device clock stepping back
    }
    if (uint64_t(pts) >= durationNs_) {
        endQueued_ = true;
        pumpLocked();
        return;
    }
    changed_.wait(lock, [&] {
        return !mayWait || leg->generation != generation_ || closed_ || queue_.empty() ||
               (queue_.size() < kMaxQueuedFrames && queuedBytes_ + frame.size() <= kMaxQueuedBytes);
    });
    if (leg->generation != generation_ || closed_) {
        return;
    }
    queue_.push_back(Queued{frame, GstClockTime(pts)});
    queuedBytes_ += frame.size();
    pumpLocked();
}

void RecordFeed::pumpLocked() {
    if (appsrc_ == nullptr || !started_ || closed_) {
        return;
    }
    while (wanting_ && !queue_.empty()) {
        Queued next = std::move(queue_.front());
        queue_.pop_front();
        queuedBytes_ -= next.frame.size();
        gst_app_src_push_buffer(appsrc_, WrapFrame(next.frame, next.pts));
    }
    if (queue_.empty() && endQueued_ && !endSent_) {
        endSent_ = true;
        gst_app_src_end_of_stream(appsrc_);
    }
    changed_.notify_all();
}

void RecordFeed::setPlaying(bool playing) {
    std::lock_guard<std::mutex> control(controlMutex_);
    playing_ = playing;
    if (playing) {
        playedOnce_ = true;
        holdPending_ = false;
        if (devicePaused_) {
            devicePaused_ = false;
            if (chan_) {
                chan_->Resume();
            }
        }
    } else if (playedOnce_ && !devicePaused_) {
        // the client paused: the device holds its delivery, nothing is lost
        holdPending_ = true;
        holdDeviceIfFed();
    }
}

void RecordFeed::holdDeviceIfFed() {
    // A pipeline that pauses settles again on a picture it has not shown
    // yet; held before one is waiting, the device would leave it unsettled
    // and every later request on the media waiting. So the device is held
    // once a frame waits in the queue (the watch thread tries again).
    if (!holdPending_ || playing_ || !chan_) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (queue_.empty()) {
            return;
        }
    }
    holdPending_ = false;
    devicePaused_ = true;
    chan_->Pause();
}

void RecordFeed::checkIdle(int idleMs) {
    std::lock_guard<std::mutex> control(controlMutex_);
    if (!playing_) {
        holdDeviceIfFed();
        return;  // a paused pipeline waits for nothing
    }
    boost::shared_ptr<Leg> leg;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_ || !started_ || endQueued_ || !wanting_ || !queue_.empty() || !leg_ ||
            std::chrono::steady_clock::now() - leg_->lastBlock < std::chrono::milliseconds(idleMs)) {
            return;
        }
        leg = leg_;
    }
    {
        // the demultiplexer keeps the last picture until a pack follows it
        std::unique_lock<std::mutex> extract(leg->extractMutex, std::try_to_lock);
        if (!extract) {
            return;  // the device is delivering after all
        }
        if (leg->extractor) {
            // never waits: this thread holds the control lock a seek needs
            leg->extractor->finish([this, &leg](const EsFrame& frame) { offer(leg, frame, false); });
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (leg->generation == generation_ && !endQueued_) {
        endQueued_ = true;
        pumpLocked();
    }
}

void RecordFeed::close() {
    std::lock_guard<std::mutex> control(controlMutex_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) {
            return;
        }
        closed_ = true;
        ++generation_;
        queue_.clear();
        queuedBytes_ = 0;
        changed_.notify_all();
    }
    boost::shared_ptr<OV::RcdChan> chan;
    chan.swap(chan_);
    chan.reset();
    GstAppSrc* appsrc = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::swap(appsrc, appsrc_);
    }
    if (appsrc != nullptr) {
        gst_object_unref(appsrc);
    }
}

}  // namespace ovrtsp

/*
 * Receives stream frames on the channel's thread, counts them, copies them to a raw file and feeds
 * one lazily created live decoder, while the command's thread waits, reads the counters and
 * rethrows a failure. Every public member takes mutex_; fail and feedDecoder are called only from
 * onFrame, which already holds it. Once closed_, done_ or failed_ is set, later frames are
 * dropped, so the counters and the decoder stop changing.
 */
#include "live_session.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <ov/facade.h>
#include <ov/ovnexception.h>

namespace ovctl {

LiveSession::LiveSession(LiveSinks sinks)
    : sinks_(std::move(sinks)), needDecoder_(sinks_.window != 0 || sinks_.record || sinks_.snapshot) {}

void LiveSession::onFrame(OV::StreamFrame* frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_ || done_ || failed_) {
        return;
    }
    lastArrival_ = Clock::now();
    if (frame->kind == OV::FRAME_VENDOR_HEADER) {
        ++counters_.headers;
    } else {
        ++counters_.frames;
        if (frame->kind == OV::FRAME_VENDOR_DATA) {
            ++counters_.blocks;
        }
        if (frame->kind == OV::FRAME_H264 && frame->key) {
            ++counters_.keys;
        }
    }
    // Header blocks count toward bytes too, though not toward frames.
    counters_.bytes += frame->size;
    if (sinks_.raw && frame->size > 0 &&
        std::fwrite(frame->data, 1, static_cast<size_t>(frame->size), sinks_.raw) != static_cast<size_t>(frame->size)) {
        fail(OV::OVN_VENDOR_FAILURE, "cannot write \"" + sinks_.rawPath + "\": " + std::strerror(errno));
        cond_.notify_all();
        return;
    }
    if (needDecoder_) {
        feedDecoder(frame);
    }
    // With a limit of 100 the run is done as the 100th non-header frame is counted; header blocks
    // never reach the limit.
    if (sinks_.frames && counters_.frames >= *sinks_.frames) {
        done_ = true;
    }
    // Waiters are woken only once the run has ended, not on every frame.
    if (done_ || failed_) {
        cond_.notify_all();
    }
}

bool LiveSession::waitDone(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cond_.wait_for(lock, timeout, [this] { return done_ || failed_; });
}

void LiveSession::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
}

LiveCounters LiveSession::counters() {
    std::lock_guard<std::mutex> lock(mutex_);
    return counters_;
}

std::optional<LiveSession::Clock::time_point> LiveSession::lastArrival() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastArrival_;
}

void LiveSession::rethrow() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_) {
        throw OV::ovnexception_imp(errorCode_, errorText_);
    }
}

std::string LiveSession::takeNotes() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string notes;
    notes.swap(notes_);
    return notes;
}

void LiveSession::fail(int32_t code, const std::string& text) {
    failed_ = true;
    errorCode_ = code;
    errorText_ = text;
}

void LiveSession::feedDecoder(OV::StreamFrame* frame) {
    // kind 1 frames are plain H.264 whatever their field says
    const int32_t type = frame->kind == OV::FRAME_H264 ? OV::STREAM_H264 : frame->streamType;
    // The first frame that reaches this point fixes the decoder's stream type; a creation failure
    // ends the run rather than being retried on the next frame.
    if (!decoder_) {
        try {
            decoder_ = OV::GetLivePlayDec(type);
        } catch (const OV::ovnexception& e) {
            fail(e.code(), e.message());
            return;
        }
        decoderType_ = type;
        // Some decoders start playing only when given a window: without one
        // they are given none (0), so that there is a picture to capture all
        // the same.
        if (decoder_->SetWnd(sinks_.window) != 0 && sinks_.window != 0) {
            notes_ += "the stream-type " + std::to_string(type) + " decoder did not accept the window\n";
        }
        if (sinks_.record) {
            if (decoder_->StartSave(sinks_.record->c_str()) != 0) {
                fail(OV::OVN_VENDOR_FAILURE, "the stream-type " + std::to_string(type) +
                                                 " decoder cannot record to \"" + *sinks_.record + "\"");
                return;
            }
            recording_ = true;
        }
    }
    // Frames of any other stream type are counted as skipped and never fed to a decoder of the
    // wrong type.
    if (type != decoderType_) {
        ++counters_.skipped;
        return;
    }
    decoder_->InputData(type, frame->data, frame->size);
    if (recording_) {
        counters_.recorded += frame->size;
        ++counters_.recordedFrames;
    }
}

}  // namespace ovctl

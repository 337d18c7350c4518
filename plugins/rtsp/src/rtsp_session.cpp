/*
 * Opens one camera's RTSP stream with FFmpeg and reads its video as frames. Open connects over TCP
 * or UDP, keeps only the best video stream, accepts only H.264 and sets up a dump_extra filter.
 * Read then pulls packets through that filter and hands out each as an RtspFrame with its time in
 * milliseconds. Each blocking FFmpeg call is bounded by a deadline set just before it and checked
 * by Interrupted, which also ends waits once the shared stop flag is raised; closing ignores the
 * flag and gets a deadline of its own.
 */
#include "rtsp_session.h"

#include <mutex>

extern "C" {
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <ov/contracts.h>

#include "rtsp_error_text.h"

namespace rtsp {
namespace {

void SetUpFfmpegOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        avformat_network_init();
        // the system logs nothing of its own, and FFmpeg would tell standard
        // error of every lost packet of every camera
        av_log_set_level(AV_LOG_QUIET);
    });
}

}  // namespace

// Maps the demuxer's codec to the host's stream type; -1 for any codec but H.264, which Open then
// rejects.
int32_t StreamTypeOfCodec(int codecId) {
    switch (codecId) {
        case AV_CODEC_ID_H264:
            return OV::STREAM_H264;
        default:
            return -1;
    }
}

RtspSession::RtspSession(const RtspTarget& target, std::shared_ptr<StopFlag> stop)
    : target_(target), stop_(std::move(stop)) {
    SetUpFfmpegOnce();
}

RtspSession::~RtspSession() {
    av_packet_free(&frame_);
    av_packet_free(&packet_);
    av_bsf_free(&filter_);
    if (format_ != nullptr) {
        // closing_ makes Interrupted ignore the stop flag, so the close still gets up to
        // kTeardownWait instead of being cut off at once.
        closing_ = true;
        SetDeadline(kTeardownWait);
        avformat_close_input(&format_);
    }
}

// FFmpeg polls this during blocking I/O, and a nonzero result aborts the call. waitedOut_ records
// that the deadline, not the stop flag, ended it, so Open can word the failure as a timeout.
int RtspSession::Interrupted(void* self) {
    RtspSession* session = static_cast<RtspSession*>(self);
    if (!session->closing_ && session->stop_->Raised()) {
        return 1;
    }
    if (std::chrono::steady_clock::now() > session->deadline_) {
        session->waitedOut_ = true;
        return 1;
    }
    return 0;
}

void RtspSession::SetDeadline(std::chrono::milliseconds wait) {
    deadline_ = std::chrono::steady_clock::now() + wait;
    waitedOut_ = false;
}

bool RtspSession::Open(std::chrono::milliseconds wait, std::string* why) {
    packet_ = av_packet_alloc();
    frame_ = av_packet_alloc();
    format_ = avformat_alloc_context();
    if (packet_ == nullptr || frame_ == nullptr || format_ == nullptr) {
        *why = OpenFailureText(target_, AVERROR(ENOMEM), false, 0);
        return false;
    }
    format_->interrupt_callback.callback = &RtspSession::Interrupted;
    format_->interrupt_callback.opaque = this;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "rtsp_transport", target_.udp ? "udp" : "tcp", 0);
    // audio and metadata would only be set up to be thrown away
    av_dict_set(&options, "allowed_media_types", "video", 0);
    SetDeadline(wait);
    const int opened = avformat_open_input(&format_, target_.url.c_str(), nullptr, &options);
    av_dict_free(&options);
    // When the stop flag is raised, why is left as it was.
    if (opened < 0) {
        // FFmpeg has freed the context
        if (!stop_->Raised()) {
            *why = OpenFailureText(target_, opened, waitedOut_, int(wait.count() / 1000));
        }
        return false;
    }

    video_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video_ < 0) {
        *why = NoVideoText(target_);
        return false;
    }
    // Discarded streams have their packets dropped by the demuxer, so Read mostly sees video
    // packets only.
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        if (int(i) != video_) {
            format_->streams[i]->discard = AVDISCARD_ALL;
        }
    }
    const AVStream* stream = format_->streams[video_];
    streamType_ = StreamTypeOfCodec(stream->codecpar->codec_id);
    if (streamType_ < 0) {
        *why = UnsupportedCodecText(target_, avcodec_get_name(stream->codecpar->codec_id));
        return false;
    }
    // Kept to convert packet times to milliseconds in TakeFromFilter.
    timeBaseNum_ = stream->time_base.num;
    timeBaseDen_ = stream->time_base.den;

    const AVBitStreamFilter* dumpExtra = av_bsf_get_by_name("dump_extra");
    // freq=keyframe makes dump_extra put the codec's extradata ahead of each key frame, so
    // decoding can start at any key frame. Any failure in this chain is reported as a missing
    // filter.
    if (dumpExtra == nullptr || av_bsf_alloc(dumpExtra, &filter_) < 0 ||
        avcodec_parameters_copy(filter_->par_in, stream->codecpar) < 0 ||
        av_opt_set(filter_->priv_data, "freq", "keyframe", 0) < 0) {
        *why = OpenFailureText(target_, AVERROR_BSF_NOT_FOUND, false, 0);
        return false;
    }
    filter_->time_base_in = stream->time_base;
    const int ready = av_bsf_init(filter_);
    if (ready < 0) {
        *why = OpenFailureText(target_, ready, false, 0);
        return false;
    }
    return true;
}

bool RtspSession::TakeFromFilter(RtspFrame* frame) {
    if (av_bsf_receive_packet(filter_, frame_) < 0) {
        return false;
    }
    // frame points into frame_, so its data stay valid only until the next Read unrefs frame_.
    frame->data = frame_->data;
    frame->size = frame_->size;
    frame->key = (frame_->flags & AV_PKT_FLAG_KEY) != 0;
    frame->hasTime = frame_->pts != AV_NOPTS_VALUE;
    // For example, pts 180000 in a 1/90000 time base gives 2000 ms.
    frame->ms = frame->hasTime
                    ? av_rescale_q(frame_->pts, AVRational{int(timeBaseNum_), int(timeBaseDen_)}, AVRational{1, 1000})
                    : 0;
    return true;
}

bool RtspSession::Read(RtspFrame* frame, std::chrono::milliseconds wait) {
    if (format_ == nullptr || filter_ == nullptr) {
        return false;
    }
    // Drops the packet handed out by the previous Read, whose data the earlier RtspFrame pointed
    // at.
    av_packet_unref(frame_);
    for (;;) {
        // Filter output is drained before any new packet is read, since one packet sent in may
        // come out only on a later pass.
        if (TakeFromFilter(frame)) {
            return true;
        }
        // The deadline covers each packet read, so a camera silent for longer than wait ends the
        // Read with false.
        SetDeadline(wait);
        if (av_read_frame(format_, packet_) < 0) {
            return false;
        }
        if (packet_->stream_index != video_) {
            av_packet_unref(packet_);
            continue;
        }
        // the filter takes the packet's data over, or leaves them to be dropped
        if (av_bsf_send_packet(filter_, packet_) < 0) {
            // A packet the filter refuses is dropped, and reading goes on.
            av_packet_unref(packet_);
        }
    }
}

}  // namespace rtsp

/*
 * Opens a local media file through FileSource and FFmpeg, picks its best video stream and decodes
 * it one packet per Step. Each picture is converted to YUV420P and handed to the Start callback.
 * open builds the source, format context, decoder, packet and frame in that order; any failure
 * returns empty with the reason in whyNot. Step first delivers pictures left from an earlier step,
 * then feeds one video packet (or the flush packet once reading ends) and delivers again. After
 * the decoder reports its end, every later Step returns -1.
 */
#include <ov/avc/file_dec.h>

#include <cstring>
#include <limits>
#include <new>

#include "av_handles.h"
#include "ffmpeg_setup.h"
#include "file_source.h"
#include "frame_colour.h"
#include "yuv420p_converter.h"

namespace AVC {
namespace {

// Frame duration used when the stream states no usable rate: 40 ms, which is 25 frames per second.
constexpr int64_t kDefaultFrameMs = 40;

class FileDecImp final : public FileDec {
public:
    static boost::shared_ptr<FileDec> open(const char* path, const FileDecOptions& options, std::string* whyNot);

    int32_t Start(DecFrameCallback onFrame) override {
        onFrame_ = std::move(onFrame);
        return 0;
    }

    int32_t Step() override;

private:
    // Hands out every picture the decoder has ready. AVERROR_EOF once drained.
    int deliver();
    int64_t timeStampMs(const AVFrame* picture);
    static int onInterrupt(void* opaque);

    // before the format context, which reads through it to its end
    std::unique_ptr<FileSource> source_;
    // Declared after source_, so it is destroyed first, while the AVIOContext it reads through
    // still exists.
    AvFormatPtr format_;
    AvCodecPtr codec_;
    int stream_ = -1;
    // Milliseconds until open replaces it with the stream's time base.
    AVRational timeBase_{1, 1000};
    int64_t startTime_ = 0;
    int64_t frameMs_ = kDefaultFrameMs;
    // The minimum marks that no picture has been stamped yet, so a first picture without a time
    // stamp gets 0.
    int64_t lastMs_ = std::numeric_limits<int64_t>::min();
    AvPacketPtr packet_;
    AvFramePtr picture_;
    Yuv420pConverter converter_;
    // Reused for every picture; its planes point into the converter's frame and are valid only
    // during the callback.
    DecFrame out_{};
    DecFrameCallback onFrame_;
    // flushing_: the null packet has been sent and no more packets are read. finished_: the
    // decoder has reported its end.
    bool flushing_ = false;
    bool finished_ = false;
};

std::string ffmpegError(int rc) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(rc, text, sizeof text);
    return text;
}

// Gives English text for the codes an open commonly ends with; any other code gets FFmpeg's own
// message.
std::string openError(int rc, int32_t waitMs) {
    switch (rc) {
        case AVERROR_INVALIDDATA:
            return "not a media file FFmpeg knows";
        case AVERROR_EOF:
            return "empty";
        case AVERROR_EXIT:
            return "interrupted";
        case AVERROR(ETIMEDOUT):
            return "no data came within " + std::to_string(waitMs) + " ms";
        default:
            return ffmpegError(rc);
    }
}

// Runs as the format context's interrupt callback; a nonzero result aborts FFmpeg's waiting
// operation.
int FileDecImp::onInterrupt(void* opaque) {
    return static_cast<const FileSource*>(opaque)->interrupted() ? 1 : 0;
}

boost::shared_ptr<FileDec> FileDecImp::open(const char* path, const FileDecOptions& options, std::string* whyNot) {
    std::string ignored;
    // why refers to a local string when the caller passed none, so the assignments below need no
    // null checks.
    std::string& why = whyNot ? *whyNot : ignored;
    why.clear();
    if (!path || !*path) {
        why = "no file named";
        return {};
    }
    ffmpegSetup();
    // A "file" device is a file on the local disk: a URL that FFmpeg would
    // read over a network is refused rather than read as a local name.
    std::string local = path;
    // A recognised protocol other than file is refused. A file: prefix is then stripped so that
    // open(2) receives the bare path.
    const char* protocol = avio_find_protocol_name(path);
    if (protocol && std::strcmp(protocol, "file") != 0) {
        why = std::string("only local files are played, not the \"") + protocol + "\" protocol";
        return {};
    }
    if (local.compare(0, 5, "file:") == 0) {
        local.erase(0, 5);
    }
    boost::shared_ptr<FileDecImp> dec(new FileDecImp);
    dec->source_.reset(new FileSource(options.interrupted, options.waitMs));
    int rc = dec->source_->open(local);
    if (rc < 0) {
        why = ffmpegError(rc);
        return {};
    }
    AVFormatContext* format = avformat_alloc_context();
    AVIOContext* io = dec->source_->io();
    if (!format || !io) {
        avformat_free_context(format);
        why = "out of memory";
        return {};
    }
    // With pb set, avformat reads through FileSource's polling reads, and the interrupt callback
    // applies the same check to FFmpeg's own waits.
    format->pb = io;
    format->interrupt_callback.callback = &FileDecImp::onInterrupt;
    format->interrupt_callback.opaque = dec->source_.get();
    // frees the context itself when it fails
    rc = avformat_open_input(&format, local.c_str(), nullptr, nullptr);
    if (rc < 0) {
        why = openError(rc, options.waitMs);
        return {};
    }
    // Ownership is taken only after a successful open, because a failed avformat_open_input has
    // already freed the context.
    dec->format_.reset(format);
    rc = avformat_find_stream_info(format, nullptr);
    if (rc < 0) {
        why = "cannot read the streams: " + openError(rc, options.waitMs);
        return {};
    }
    const AVCodec* codec = nullptr;
    // AVERROR_DECODER_NOT_FOUND separates video that has no decoder from a file without video.
    dec->stream_ = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (dec->stream_ == AVERROR_DECODER_NOT_FOUND) {
        why = "no decoder for its video";
        return {};
    }
    if (dec->stream_ < 0 || !codec) {
        why = "no video in it";
        return {};
    }
    // The demuxer skips the packets of every other stream; Step still drops any non-video packet
    // that arrives.
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (static_cast<int>(i) != dec->stream_) {
            format->streams[i]->discard = AVDISCARD_ALL;
        }
    }
    AVStream* stream = format->streams[dec->stream_];
    dec->codec_.reset(avcodec_alloc_context3(codec));
    if (!dec->codec_ || avcodec_parameters_to_context(dec->codec_.get(), stream->codecpar) < 0) {
        why = "cannot set up the video decoder";
        return {};
    }
    // one thread: a file channel decodes on its own worker, several channels side by side
    dec->codec_->thread_count = 1;
    // Gives the decoder the packets' time base, which the frames' time stamps are in.
    dec->codec_->pkt_timebase = stream->time_base;
    if (avcodec_open2(dec->codec_.get(), codec, nullptr) < 0) {
        why = "cannot open the video decoder";
        return {};
    }
    dec->timeBase_ = stream->time_base;
    dec->startTime_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // The average rate is preferred, else the real base rate. For 30000/1001, av_rescale(1000,
    // 1001, 30000) rounds 33.37 to 33 ms. A result of 0 (rates above 2000) or above 1000 ms keeps
    // the default.
    AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) {
        int64_t ms = av_rescale(1000, rate.den, rate.num);
        if (ms > 0 && ms <= 1000) {
            dec->frameMs_ = ms;
        }
    }
    dec->packet_.reset(av_packet_alloc());
    dec->picture_.reset(av_frame_alloc());
    if (!dec->packet_ || !dec->picture_) {
        why = "out of memory";
        return {};
    }
    return dec;
}

int64_t FileDecImp::timeStampMs(const AVFrame* picture) {
    int64_t ms;
    if (picture->best_effort_timestamp != AV_NOPTS_VALUE) {
        // Example: time base 1/90000, start 90000, time stamp 93600. The difference of 3600 ticks
        // becomes 40 ms.
        ms = av_rescale_q(picture->best_effort_timestamp - startTime_, timeBase_, AVRational{1, 1000});
    } else if (lastMs_ != std::numeric_limits<int64_t>::min()) {
        ms = lastMs_ + frameMs_;  // a picture without time: one frame after the last
    } else {
        ms = 0;
    }
    lastMs_ = ms;
    return ms;
}

int FileDecImp::deliver() {
    for (;;) {
        // Drains every picture ready now. EAGAIN means the decoder needs more input, and Step
        // treats it as 0; only EOF ends the stream.
        int rc = avcodec_receive_frame(codec_.get(), picture_.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) {
            return rc == AVERROR_EOF ? rc : 0;
        }
        if (rc < 0) {
            return 0;  // a damaged picture; the decoder goes on with the next packet
        }
        // When conversion gives no frame, the picture is dropped but still released below.
        const AVFrame* yuv = converter_.convert(picture_.get());
        if (yuv) {
            out_.pts = timeStampMs(picture_.get());
            out_.width = yuv->width;
            out_.height = yuv->height;
            for (int i = 0; i < 3; ++i) {
                out_.data[i] = yuv->data[i];
                out_.linesize[i] = yuv->linesize[i];
            }
            out_.colour = frameColour(yuv);
            if (onFrame_) {
                // An exception here skips the unref below. The next receive_frame unrefs the frame
                // before refilling it, and the pictures still queued are delivered by the next
                // Step.
                onFrame_(&out_);
            }
        }
        av_frame_unref(picture_.get());
    }
}

int32_t FileDecImp::Step() {
    if (finished_) {
        return -1;
    }
    // pictures left behind when the receiver threw during the last step
    if (deliver() == AVERROR_EOF) {
        finished_ = true;
        return -1;
    }
    // Reads until one packet of the video stream has been sent, or until reading ends.
    while (!flushing_) {
        int rc = av_read_frame(format_.get(), packet_.get());
        if (rc < 0) {
            // the end, or a read error that ends the file just the same
            flushing_ = true;
            // The null packet puts the decoder into draining, so later deliver calls return its
            // held-back pictures and then EOF.
            avcodec_send_packet(codec_.get(), nullptr);
            break;
        }
        if (packet_->stream_index != stream_) {
            av_packet_unref(packet_.get());
            continue;
        }
        // a packet the decoder rejects is damaged; the next key frame recovers
        avcodec_send_packet(codec_.get(), packet_.get());
        av_packet_unref(packet_.get());
        break;
    }
    if (deliver() == AVERROR_EOF) {
        finished_ = true;
        return -1;
    }
    return 0;
}

}  // namespace

// An allocation failure anywhere in opening yields an empty pointer instead of an exception.
boost::shared_ptr<FileDec> CreateFileDec(const char* path, const FileDecOptions& options, std::string* whyNot) {
    try {
        return FileDecImp::open(path, options, whyNot);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

// Default options: no interrupt function and a 5000 ms wait.
boost::shared_ptr<FileDec> CreateFileDec(const char* path) {
    return CreateFileDec(path, FileDecOptions());
}

}  // namespace AVC

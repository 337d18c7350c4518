#include <ov/player/player.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include <ov/avc/colour_info.h>
#include <ov/avc/jpeg_buf.h>
#include <ov/window/yuv_painter.h>

#include <mpegps/stream_header.h>

#include "byte_queue.h"
#include "file_index.h"
#include "picture_decoder.h"
#include "picture_framer.h"
#include "stream_clock.h"

namespace ovplay {
namespace {

// Bytes the port's thread takes from its buffer or file at a time in recorded
// mode: small, so that room comes back to the feeder picture by picture.
const std::size_t kPieceBytes = 16 * 1024;
// A live source hands a picture over in blocks that follow each other at
// once; this long without a next block, the picture gathered so far counts as
// whole. A block that happened to end between two PES packets of a picture
// would otherwise split it.
const std::chrono::milliseconds kLiveQuiet(5);

enum class Source { None, Stream, File };

// Only a regular file has an end to index up to: a FIFO would block the open
// until a writer came, and a device such as /dev/zero never ends. Opening
// without blocking lets a FIFO be told apart before any read. Null for
// anything else; *size is the file's length at opening, which bounds the
// index even while the file grows.
std::FILE* openRegularFile(const std::string& path, int64_t* size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
        return nullptr;
    }
    *size = static_cast<int64_t>(st.st_size);
    return file;
}

}  // namespace

struct Player::Impl {
    // Everything below up to the thread is guarded by `mutex`; the port's
    // thread waits on `wake` for input, commands and due times.
    mutable std::mutex mutex;
    std::condition_variable wake;
    OpenMode mode = OpenMode::Recorded;
    Framing framing = Framing::ProgramStream;
    PortState state = PortState::Idle;
    Source source = Source::None;
    ByteQueue queue;
    std::FILE* file = nullptr;  // read only by the port's thread while it runs
    FileIndex index;
    bool endOfFile = false;
    // The generation that showed its file to the end: its position is then
    // the whole file, which is how a player says that a file has ended.
    uint64_t endedGeneration = ~uint64_t(0);
    int64_t seekOffset = 0;  // where the file is entered after the next reset
    WindowId window = 0;
    int32_t step = 0;
    int32_t stepsToShow = 0;  // pictures OneByOne lets through while paused
    uint64_t clockEpoch = 0;  // bumped whenever the clock must be anchored anew
    bool quit = false;
    boost::shared_ptr<AVC::Picture> shown;
    int64_t firstMs = -1;
    int64_t shownMs = 0;
    PortStats stats;
    // bumped by Stop, a seek and closing: pictures of an older generation
    // are dropped, and the pipeline is made anew
    std::atomic<uint64_t> generation{0};
    std::thread thread;
    // Picture::Data is made on first use; captures take turns
    mutable std::mutex captureMutex;

    // The port's thread and what only it touches.
    struct Pipeline {
        std::unique_ptr<PictureFramer> framer;
        PictureDecoder decoder;
        StreamClock clock;
        uint64_t generation = 0;
        uint64_t clockEpoch = 0;
        std::unique_ptr<ovwin::YuvPainter> painter;
        WindowId painterWindow = 0;
        boost::shared_ptr<AVC::Picture> livePending;
        int64_t livePendingMs = 0;
    };

    bool consuming() const { return state == PortState::Playing || (state == PortState::Paused && stepsToShow > 0); }
    bool hasInput() const { return source == Source::Stream ? queue.size() > 0 : !endOfFile; }

    void start() {
        quit = false;
        thread = std::thread([this] { run(); });
    }
    void finish(std::unique_lock<std::mutex>& lock) {
        quit = true;
        ++generation;
        wake.notify_all();
        lock.unlock();
        if (thread.joinable()) {
            thread.join();
        }
        lock.lock();
    }
    void forgetPictures() {
        shown.reset();
        firstMs = -1;
        shownMs = 0;
    }

    void run() {
        try {
            loop();
        } catch (...) {
            // nothing leaves the port's thread; the port shows no more pictures
        }
    }

    void loop() {
        Pipeline p;
        p.generation = ~uint64_t(0);
        std::vector<uint8_t> piece;
        for (;;) {
            uint64_t generationNow = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [&] { return quit || p.generation != generation || (consuming() && hasInput()); });
                if (quit) {
                    return;
                }
                generationNow = generation;
                if (p.generation != generationNow) {
                    renew(p, generationNow);
                    continue;
                }
                if (source == Source::Stream) {
                    queue.pop(mode == OpenMode::Live ? queue.size() : kPieceBytes, piece);
                    stats.bufferedBytes = queue.size();
                }
            }
            if (source == Source::File) {
                piece.resize(kPieceBytes);
                piece.resize(std::fread(piece.data(), 1, piece.size(), file));
            }
            if (piece.empty()) {
                p.framer->flush();
                // pictures held back for reordering are shown too
                for (const PictureDecoder::TimedPicture& held : p.decoder.drain()) {
                    onDecoded(p, held.first, held.second, generationNow);
                }
                std::lock_guard<std::mutex> lock(mutex);
                endOfFile = true;
                if (source == Source::File) {
                    endedGeneration = generationNow;
                }
            } else {
                p.framer->feed(piece.data(), piece.size());
                if (mode == OpenMode::Live) {
                    presentLive(p, generationNow);
                    // the newest picture need not wait for the pack after it
                    if (inputPaused(generationNow)) {
                        p.framer->inputEnds();
                    }
                }
            }
            presentLive(p, generationNow);
        }
    }

    void presentLive(Pipeline& p, uint64_t generationNow) {
        if (p.livePending) {
            boost::shared_ptr<AVC::Picture> picture;
            picture.swap(p.livePending);
            present(p, picture, p.livePendingMs, generationNow);
        }
    }

    // Whether the live input stays empty for kLiveQuiet (the generation going on).
    bool inputPaused(uint64_t generationNow) {
        std::unique_lock<std::mutex> lock(mutex);
        const bool more =
            wake.wait_for(lock, kLiveQuiet, [&] { return quit || generation != generationNow || queue.size() > 0; });
        return !more;
    }

    // Under the lock: a pipeline for a new generation, entering a file where
    // the last seek asked.
    void renew(Pipeline& p, uint64_t generationNow) {
        p.generation = generationNow;
        p.framer = MakePictureFramer(
            framing, [this, &p, generationNow](const CodedPicture& coded) { onPicture(p, coded, generationNow); });
        p.decoder = PictureDecoder();
        p.clock.reset();
        p.livePending.reset();
        if (source == Source::File) {
            std::fseek(file, static_cast<long>(seekOffset), SEEK_SET);
            endOfFile = false;
        }
    }

    void onPicture(Pipeline& p, const CodedPicture& coded, uint64_t generationNow) {
        if (generation != generationNow) {
            return;
        }
        int64_t timeMs = 0;
        boost::shared_ptr<AVC::Picture> picture = p.decoder.decode(coded, &timeMs);
        if (picture) {
            onDecoded(p, picture, timeMs, generationNow);
        }
    }

    void onDecoded(Pipeline& p, const boost::shared_ptr<AVC::Picture>& picture, int64_t timeMs,
                   uint64_t generationNow) {
        if (generation != generationNow) {
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++stats.picturesDecoded;
            if (mode == OpenMode::Live && p.livePending) {
                // a newer picture is here before the last was drawn: the older one is late
                ++stats.picturesDropped;
            }
        }
        if (mode == OpenMode::Live) {
            p.livePending = picture;
            p.livePendingMs = timeMs;
            return;
        }
        present(p, picture, timeMs, generationNow);
    }

    // Waits until the picture is due (recorded mode), or while paused, then
    // shows it. Returns early when the generation ends.
    void present(Pipeline& p, const boost::shared_ptr<AVC::Picture>& picture, int64_t timeMs, uint64_t generationNow) {
        WindowId target = 0;
        {
            std::unique_lock<std::mutex> lock(mutex);
            for (;;) {
                if (quit || generation != generationNow) {
                    return;
                }
                if (p.clockEpoch != clockEpoch) {
                    p.clockEpoch = clockEpoch;
                    p.clock.setStep(step);
                }
                if (state == PortState::Paused) {
                    if (stepsToShow > 0) {
                        --stepsToShow;
                        p.clock.reset();
                        break;
                    }
                    wake.wait(lock);
                    continue;
                }
                if (state != PortState::Playing) {
                    return;
                }
                const StreamClock::Wall::time_point now = StreamClock::Wall::now();
                const StreamClock::Wall::time_point due = mode == OpenMode::Live ? now : p.clock.due(timeMs, now);
                if (due <= now) {
                    break;
                }
                wake.wait_until(lock, due);
            }
            shown = picture;
            shownMs = timeMs;
            if (firstMs < 0) {
                firstMs = timeMs;
            }
            ++stats.picturesShown;
            target = window;
        }
        p.clock.shown(timeMs, StreamClock::Wall::now());
        draw(p, *picture, target);
    }

    void draw(Pipeline& p, const AVC::Picture& picture, WindowId target) {
        if (target == 0) {
            p.painter.reset();
            p.painterWindow = 0;
            return;
        }
        if (!p.painter || p.painterWindow != target) {
            p.painter = ovwin::YuvPainter::create(target);
            p.painterWindow = target;
        }
        const AVC::DecFrame* frame = picture.Frame();
        if (!frame) {
            return;
        }
        // drawn as FFmpeg shows the stream: with the picture's own matrix and range
        ovwin::YuvColour colour;
        colour.matrix = AVC::ViewedMatrix(frame->colour);
        colour.fullRange = AVC::IsFullRange(frame->colour);
        if (p.painter && p.painter->show(frame->data, frame->linesize, frame->width, frame->height, colour)) {
            std::lock_guard<std::mutex> lock(mutex);
            ++stats.picturesDrawn;
        }
    }

    void closeSource(std::unique_lock<std::mutex>& lock) {
        finish(lock);
        if (file) {
            std::fclose(file);
            file = nullptr;
        }
        queue = ByteQueue();
        source = Source::None;
        state = PortState::Idle;
        step = 0;
        stepsToShow = 0;
        window = 0;
        endOfFile = false;
        seekOffset = 0;
        forgetPictures();
    }
};

Player::Player() : impl_(new Impl) {}

Player::~Player() {
    std::unique_lock<std::mutex> lock(impl_->mutex);
    impl_->closeSource(lock);
}

bool Player::setOpenMode(OpenMode mode) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->source != Source::None) {
        return false;
    }
    impl_->mode = mode;
    return true;
}

OpenMode Player::openMode() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->mode;
}

bool Player::setFraming(Framing framing) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->source != Source::None) {
        return false;
    }
    impl_->framing = framing;
    return true;
}

Framing Player::framing() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->framing;
}

bool Player::openStream(const uint8_t* header, std::size_t headerLength, std::size_t bufferBytes) {
    const bool noHeader = header == nullptr && headerLength == 0;
    if (!noHeader && (framing() != Framing::ProgramStream || !mpegps::isStreamHeader(header, headerLength))) {
        return false;
    }
    if (bufferBytes == 0) {
        bufferBytes = kDefaultBufferBytes;
    }
    if (bufferBytes < kMinBufferBytes || bufferBytes > kMaxBufferBytes) {
        return false;
    }
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->source != Source::None) {
        return false;
    }
    impl_->source = Source::Stream;
    impl_->queue = ByteQueue(bufferBytes);
    impl_->state = PortState::Opened;
    impl_->stats = PortStats();
    impl_->start();
    return true;
}

bool Player::inputData(const uint8_t* data, std::size_t length) {
    if (data == nullptr && length > 0) {
        return false;
    }
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->source != Source::Stream) {
        return false;
    }
    if (!impl_->queue.push(data, length)) {
        impl_->stats.bytesRefused += static_cast<int64_t>(length);
        return false;
    }
    impl_->stats.bufferedBytes = impl_->queue.size();
    impl_->stats.maxBufferedBytes = std::max(impl_->stats.maxBufferedBytes, impl_->queue.size());
    impl_->wake.notify_all();
    return true;
}

bool Player::closeStream() {
    std::unique_lock<std::mutex> lock(impl_->mutex);
    if (impl_->source != Source::Stream) {
        return false;
    }
    impl_->closeSource(lock);
    return true;
}

bool Player::openFile(const std::string& path) {
    int64_t size = 0;
    std::FILE* file = openRegularFile(path, &size);
    if (file == nullptr) {
        return false;
    }
    FileIndex index;
    if (!index.build(file, size, framing())) {
        std::fclose(file);
        return false;
    }
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->source != Source::None) {
        std::fclose(file);
        return false;
    }
    impl_->source = Source::File;
    impl_->file = file;
    impl_->index = index;
    impl_->seekOffset = 0;
    impl_->state = PortState::Opened;
    impl_->stats = PortStats();
    // a file is always played at its clock, whatever mode a stream would use
    impl_->mode = OpenMode::Recorded;
    impl_->start();
    return true;
}

bool Player::closeFile() {
    std::unique_lock<std::mutex> lock(impl_->mutex);
    if (impl_->source != Source::File) {
        return false;
    }
    impl_->closeSource(lock);
    return true;
}

bool Player::play(WindowId window) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->source == Source::None) {
        return false;
    }
    if (impl_->state == PortState::Stopped && impl_->source == Source::File) {
        impl_->seekOffset = 0;
        ++impl_->generation;
    }
    impl_->state = PortState::Playing;
    impl_->window = window;
    // Play returns to normal speed: a caller sets a speed as Play and then Fast or Slow steps
    impl_->step = 0;
    impl_->stepsToShow = 0;
    ++impl_->clockEpoch;
    impl_->wake.notify_all();
    return true;
}

bool Player::pause(bool on) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->state != PortState::Playing && impl_->state != PortState::Paused) {
        return false;
    }
    impl_->state = on ? PortState::Paused : PortState::Playing;
    impl_->stepsToShow = 0;
    ++impl_->clockEpoch;
    impl_->wake.notify_all();
    return true;
}

bool Player::fast() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->source == Source::None || impl_->mode == OpenMode::Live || impl_->step >= kMaxSpeedStep) {
        return false;
    }
    ++impl_->step;
    ++impl_->clockEpoch;
    impl_->wake.notify_all();
    return true;
}

bool Player::slow() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->source == Source::None || impl_->mode == OpenMode::Live || impl_->step <= kMinSpeedStep) {
        return false;
    }
    --impl_->step;
    ++impl_->clockEpoch;
    impl_->wake.notify_all();
    return true;
}

bool Player::oneByOne() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->state != PortState::Playing && impl_->state != PortState::Paused) {
        return false;
    }
    impl_->state = PortState::Paused;
    ++impl_->stepsToShow;
    impl_->wake.notify_all();
    return true;
}

bool Player::stop() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->source == Source::None) {
        return false;
    }
    impl_->state = PortState::Stopped;
    impl_->queue.clear();
    impl_->stats.bufferedBytes = 0;
    impl_->stepsToShow = 0;
    impl_->seekOffset = 0;
    impl_->forgetPictures();
    ++impl_->generation;
    impl_->wake.notify_all();
    return true;
}

PortState Player::state() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->state;
}

int32_t Player::speedStep() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->step;
}

uint64_t Player::playedTimeMs() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->firstMs < 0 ? 0 : static_cast<uint64_t>(std::max<int64_t>(0, impl_->shownMs - impl_->firstMs));
}

bool Player::playPosition(double* fraction) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->source != Source::File || fraction == nullptr) {
        return false;
    }
    if (impl_->endedGeneration == impl_->generation) {
        *fraction = 1.0;
        return true;
    }
    const double at = impl_->firstMs < 0 && impl_->seekOffset == 0
                          ? 0.0
                          : double(impl_->shownMs - impl_->index.firstMs()) / double(impl_->index.durationMs());
    *fraction = std::min(1.0, std::max(0.0, at));
    return true;
}

bool Player::setPlayPosition(double fraction) {
    if (!(fraction >= 0.0 && fraction <= 1.0)) {
        return false;
    }
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->source != Source::File) {
        return false;
    }
    const int64_t target = impl_->index.firstMs() + static_cast<int64_t>(fraction * double(impl_->index.durationMs()));
    const FileIndex::Entry entry = impl_->index.keyAt(target);
    impl_->seekOffset = fraction == 0.0 ? 0 : entry.offset;
    // the position answers the seek at once, before the first picture there is shown
    impl_->shownMs = fraction == 0.0 ? impl_->index.firstMs() : entry.timeMs;
    impl_->stepsToShow = impl_->state == PortState::Paused ? 1 : 0;
    ++impl_->generation;
    impl_->wake.notify_all();
    return true;
}

bool Player::fileTimeSeconds(uint32_t* seconds) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->source != Source::File || seconds == nullptr) {
        return false;
    }
    *seconds = static_cast<uint32_t>((impl_->index.durationMs() + 500) / 1000);
    return true;
}

bool Player::captureJpeg(JpegPicture* out) const {
    return captureJpeg(out, AVC::kJpegQuality);
}

bool Player::captureJpeg(JpegPicture* out, int quality) const {
    if (out == nullptr || quality < 1 || quality > 100) {
        return false;
    }
    boost::shared_ptr<AVC::Picture> picture;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        picture = impl_->shown;
    }
    if (!picture) {
        return false;
    }
    std::lock_guard<std::mutex> lock(impl_->captureMutex);
    // from the decoded planes with their range and matrix, so the JPEG holds what the window shows
    boost::shared_ptr<AVC::JpegBuf> jpeg = AVC::yuv420p_to_jpeg(picture->Frame(), quality);
    if (!jpeg || jpeg->Size() <= 0) {
        return false;
    }
    out->bytes.assign(jpeg->Data(), jpeg->Data() + jpeg->Size());
    out->width = picture->Width();
    out->height = picture->Height();
    return true;
}

PortStats Player::stats() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->stats;
}

}  // namespace ovplay

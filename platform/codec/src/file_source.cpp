/*
 * Implements FileSource. open takes a non-blocking descriptor and notes whether the file is
 * regular. io wraps the descriptor in an AVIOContext with static read and seek callbacks. Each
 * read polls in slices of at most kPollSliceMs until there is data or an end, the interrupt
 * function says stop, or the waitMs deadline passes.
 */
#include "file_source.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace AVC {
namespace {

constexpr int kBufferSize = 32768;
// How often a waiting read looks at its interrupt function: the bound on how
// long a release waits for a reader.
constexpr int kPollSliceMs = 50;

}  // namespace

FileSource::FileSource(boost::function<bool()> interrupted, int32_t waitMs)
    : interrupted_(std::move(interrupted)), waitMs_(std::max<int32_t>(waitMs, 0)) {}

FileSource::~FileSource() {
    if (io_) {
        // FFmpeg may replace the buffer it was given, so the context's current buffer is freed
        // rather than the one allocated in io.
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

int FileSource::open(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        return AVERROR(errno);
    }
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
        return AVERROR(errno);
    }
    if (S_ISDIR(st.st_mode)) {
        return AVERROR(EISDIR);
    }
    // Only regular files get a seek callback; FIFOs and devices are read straight through.
    seekable_ = S_ISREG(st.st_mode);
    return 0;
}

AVIOContext* FileSource::io() {
    if (io_) {
        return io_;
    }
    unsigned char* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (!buffer) {
        return nullptr;
    }
    io_ = avio_alloc_context(buffer, kBufferSize, 0, this, &FileSource::read, nullptr,
                             seekable_ ? &FileSource::seek : nullptr);
    if (!io_) {
        av_free(buffer);
        return nullptr;
    }
    io_->seekable = seekable_ ? AVIO_SEEKABLE_NORMAL : 0;
    return io_;
}

bool FileSource::interrupted() const {
    return interrupted_ && interrupted_();
}

int FileSource::waitReadable() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs_);
    for (;;) {
        if (interrupted()) {
            return AVERROR_EXIT;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        // The interrupt check comes before the deadline check, so an interrupt reports
        // AVERROR_EXIT even after the time is up.
        if (left < 0) {
            return AVERROR(ETIMEDOUT);
        }
        struct pollfd p = {fd_, POLLIN, 0};
        // Each poll waits at most kPollSliceMs, so the interrupt function is asked at least that
        // often.
        const int rc = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, kPollSliceMs)));
        if (rc > 0) {
            return 0;  // data, or the end (POLLHUP once the writer of a FIFO has gone)
        }
        // A timeout (0) or EINTR loops back to check the interrupt and the deadline again.
        if (rc < 0 && errno != EINTR) {
            return AVERROR(errno);
        }
    }
}

int FileSource::read(void* opaque, uint8_t* buf, int size) {
    FileSource* self = static_cast<FileSource*>(opaque);
    for (;;) {
        const int waited = self->waitReadable();
        if (waited < 0) {
            return waited;
        }
        // A non-blocking read can still give EAGAIN after poll reports readable; the loop then
        // waits again within a fresh deadline.
        const ssize_t n = ::read(self->fd_, buf, static_cast<size_t>(size));
        if (n > 0) {
            return static_cast<int>(n);
        }
        if (n == 0) {
            return AVERROR_EOF;
        }
        if (errno != EAGAIN && errno != EINTR) {
            return AVERROR(errno);
        }
    }
}

int64_t FileSource::seek(void* opaque, int64_t offset, int whence) {
    FileSource* self = static_cast<FileSource*>(opaque);
    // AVSEEK_SIZE asks for the file's size, not a move.
    if (whence & AVSEEK_SIZE) {
        struct stat st;
        return ::fstat(self->fd_, &st) == 0 ? static_cast<int64_t>(st.st_size) : AVERROR(errno);
    }
    // Removing AVSEEK_FORCE leaves a plain SEEK_SET, SEEK_CUR or SEEK_END for lseek.
    const off_t at = ::lseek(self->fd_, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
}

}  // namespace AVC

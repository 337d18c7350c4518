#pragma once

#include <cstdint>
#include <string>

#include <boost/function.hpp>

extern "C" {
#include <libavformat/avio.h>
}

namespace AVC {

// The bytes of a local file for FFmpeg, read so that no wait is unbounded:
// the file is opened without blocking (a FIFO without a writer would block
// open(2) itself) and every read first polls in short slices, asking the
// interrupt function and watching its deadline. FFmpeg's own file protocol
// blocks in open(2) and read(2), where no interrupt callback reaches.
class FileSource {
public:
    FileSource(boost::function<bool()> interrupted, int32_t waitMs);
    ~FileSource();
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    // 0, or a negative FFmpeg error code (AVERROR(errno) of the open).
    int open(const std::string& path);
    // An I/O context over the file for avformat_open_input; owned here, so it
    // must outlive the format context it is given to. Null when out of memory.
    AVIOContext* io();
    // For the format context's interrupt callback: the same question as reads ask.
    bool interrupted() const;

private:
    static int read(void* opaque, uint8_t* buf, int size);
    static int64_t seek(void* opaque, int64_t offset, int whence);
    // Waits until the file has data or its end; 0, or a negative FFmpeg error.
    int waitReadable();

    boost::function<bool()> interrupted_;
    int32_t waitMs_;
    int fd_ = -1;
    bool seekable_ = false;
    AVIOContext* io_ = nullptr;
};

}  // namespace AVC

/*
 * Writes a stream to a file on demand and keeps the latest header, so a recording started later
 * still begins with it. mutex_ serializes Start, Stop, Header and Write, and Write drops data
 * while no file is open.
 */
#include <ov/pluginkit/stream_recording.h>

namespace OV {
namespace pluginkit {

StreamRecording::~StreamRecording() {
    if (file_) {
        std::fclose(file_);
    }
}

int32_t StreamRecording::Start(const char* path) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A second Start during a recording keeps the open file and reports success.
    if (file_) {
        return 0;
    }
    // A null path or a failed open returns -1 and leaves recording off.
    file_ = path ? std::fopen(path, "wb") : nullptr;
    if (!file_) {
        return -1;
    }
    // the header alone makes the saved file playable, so it goes before any data
    if (!header_.empty()) {
        std::fwrite(header_.data(), 1, header_.size(), file_);
    }
    return 0;
}

void StreamRecording::Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

void StreamRecording::Header(const uint8_t* data, uint32_t len) {
    std::lock_guard<std::mutex> lock(mutex_);
    header_.assign(data, data + len);
    if (file_) {
        std::fwrite(data, 1, len, file_);
    }
}

void StreamRecording::Write(const uint8_t* data, uint32_t len) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_) {
        std::fwrite(data, 1, len, file_);
    }
}

}  // namespace pluginkit
}  // namespace OV

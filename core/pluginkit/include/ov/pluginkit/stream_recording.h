#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

#include <boost/noncopyable.hpp>

namespace OV {
namespace pluginkit {

// The raw stream of a player port recorded to a file on the host's request,
// while the stream thread keeps feeding. A stream that opens with a header of
// its own hands it over once (Header); the file then starts with it, whenever
// the recording starts. Each call takes the recording's lock, so Start, Stop
// and Header on the host's thread and Write on the stream's are safe together.
class StreamRecording : boost::noncopyable {
public:
    ~StreamRecording();

    // 0 while recording (a second start keeps the first file); -1 when the
    // file cannot be made or no path is given.
    int32_t Start(const char* path);
    void Stop();
    // The stream's header: kept for files started later, and written to the
    // file now being recorded.
    void Header(const uint8_t* data, uint32_t len);
    void Write(const uint8_t* data, uint32_t len);

private:
    std::mutex mutex_;
    std::FILE* file_ = nullptr;
    std::vector<uint8_t> header_;
};

}  // namespace pluginkit
}  // namespace OV

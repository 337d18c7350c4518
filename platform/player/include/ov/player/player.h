#pragma once

// The player engine behind our vendor player stand-ins: one port of a player
// library. A port takes a device stream in pieces (stream mode) or a file,
// finds its pictures, decodes them and presents them in an X11 window on a
// thread of its own at the stream's clock. README.md describes the states and
// every call. All calls are safe from any thread and never throw.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ovplay {

// An X11 window id; 0 decodes without drawing.
typedef std::uintptr_t WindowId;

enum class OpenMode : int32_t {
    Live = 0,      // low latency: late pictures are dropped, not queued
    Recorded = 1,  // every picture shown at the stream's clock
};

// How a device's stream or file is framed: the first make's program stream
// (40-byte "IMKH" header, MPEG-2 program-stream packs) or the second make's
// DHAV frames (media/dhav), which need no header. A face names its make's.
enum class Framing : int32_t {
    ProgramStream = 0,
    Dhav = 1,
};

enum class PortState : int32_t {
    Idle,     // nothing open
    Opened,   // a stream or file is open; nothing consumed yet
    Playing,  // pictures decoded and presented
    Paused,   // the picture shown stays; input waits in the buffer
    Stopped,  // open, buffer and pictures dropped; Play starts again
};

// What a port has done so far (counts since its stream or file was opened).
struct PortStats {
    int64_t picturesDecoded = 0;
    int64_t picturesShown = 0;    // drawn, or presented without a window
    int64_t picturesDropped = 0;  // decoded but skipped (live mode, late)
    int64_t picturesDrawn = 0;    // in the window: the X server has them
    int64_t bytesRefused = 0;     // InputData refused for want of room
    std::size_t bufferedBytes = 0;
    std::size_t maxBufferedBytes = 0;
};

// A JPEG of the picture shown.
struct JpegPicture {
    std::vector<uint8_t> bytes;
    int32_t width = 0;
    int32_t height = 0;
};

class Player {
public:
    // Speeds are 2^step: steps -4 .. 4 give 1/16 .. 16 times.
    static constexpr int32_t kMinSpeedStep = -4;
    static constexpr int32_t kMaxSpeedStep = 4;
    // The stream buffer a stream may ask for, and what 0 gives.
    static constexpr std::size_t kMinBufferBytes = 64 * 1024;
    static constexpr std::size_t kMaxBufferBytes = 64 * 1024 * 1024;
    static constexpr std::size_t kDefaultBufferBytes = 2 * 1024 * 1024;

    Player();
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Only while nothing is open.
    bool setOpenMode(OpenMode mode);
    OpenMode openMode() const;

    // Only while nothing is open; a port starts with program streams.
    bool setFraming(Framing framing);
    Framing framing() const;

    // header: the 40-byte "IMKH" stream header of a program stream, or null
    // with length 0 for a stream recognised from its pack headers (or DHAV
    // frames) alone. Anything else is refused and leaves the port as it was.
    bool openStream(const uint8_t* header, std::size_t headerLength, std::size_t bufferBytes);
    // True when all `length` bytes were taken; false (nothing taken) while
    // the buffer lacks room, or when no stream is open.
    bool inputData(const uint8_t* data, std::size_t length);
    bool closeStream();

    bool openFile(const std::string& path);
    bool closeFile();

    bool play(WindowId window);
    bool pause(bool on);
    bool fast();
    bool slow();
    bool oneByOne();
    bool stop();

    PortState state() const;
    int32_t speedStep() const;
    // Stream time of the picture shown, from the first picture's time.
    uint64_t playedTimeMs() const;
    // Files only: 0..1 of the file's time (1 once the file has been shown to its
    // end), and a seek to such a fraction.
    bool playPosition(double* fraction) const;
    bool setPlayPosition(double fraction);
    // Files only: whole seconds from the first to past the last picture.
    bool fileTimeSeconds(uint32_t* seconds) const;

    // The picture shown, encoded by the codec library at a JPEG quality of
    // 1 to 100. False before any picture, or for a quality outside that range.
    bool captureJpeg(JpegPicture* out) const;
    bool captureJpeg(JpegPicture* out, int quality) const;

    PortStats stats() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ovplay

#pragma once

// The calls every face over the engine shares: the port table of the face,
// taking and freeing ports, and the stream, file, play and sound calls whose
// work is the same for each make. A face names its vendor's codes in a
// traits type and keeps its own C exports, argument texts and the checks that
// differ (stream headers, picture formats, JPEG quality); every export is one
// of these calls, or its own body inside `call`.
//
// Codes: static constexpr members
//   kMaxPorts                         ports of the process
//   kFraming                          what every port of the face reads
//   kTrue, kFalse                     the int32 results of the usual calls
//   kStreamLive, kStreamFile          the open modes of SetStreamOpenMode
//   kNoError, kInjected, kParaOver, kOrderError, kBufOver, kNotSupport,
//   kOpenFileError, kNoPicture, kBufTooSmall, kNoFreePort
//                                     the last-error codes

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include <ov/player/player.h>
#include <ov/player/port_table.h>
#include <ov/vendorsim/journal.h>

namespace ovplay {

// One port: its engine, reading the face's framing, the sound switch and its
// last error.
template <class Codes>
struct FacePort {
    FacePort() { player.setFraming(Codes::kFraming); }
    Player player;
    std::atomic<bool> sound{false};
    std::atomic<uint32_t> lastError{Codes::kNoError};
};

template <class Codes>
class PortFace {
public:
    typedef FacePort<Codes> Port;
    // The ports of the process with the journal and the queued failures.
    typedef PortTable<Port, Codes::kMaxPorts> Table;

    // Runs one call on a port (ovplay::portCall with the face's codes). The
    // arguments' text is made inside, so that not even a failure to make it
    // leaves the C export.
    template <class Result, class Args, class Body>
    static Result call(const char* function, int32_t number, Args args, Result okResult, Result failResult,
                       Body body) noexcept try {
        const PortCodes codes = {Codes::kNoError, Codes::kInjected, Codes::kParaOver};
        return portCall(Table::get(), codes, function, number, std::string(args), okResult, failResult, body);
    } catch (...) {
        return failResult;
    }
    // The usual form: kTrue or kFalse; body(Port&) returns the error code.
    template <class Args, class Body>
    static int32_t call(const char* function, int32_t number, Args args, Body body) noexcept {
        return call<int32_t>(function, number, args, Codes::kTrue, Codes::kFalse,
                             [&](Port& port, int32_t&) { return body(port); });
    }

    // For an export that makes its arguments' text itself: kFalse when
    // making it fails.
    template <class Body>
    static int32_t guarded(Body body) noexcept try {
        return body();
    } catch (...) {
        return Codes::kFalse;
    }

    // A failure code from an engine result.
    static uint32_t orError(bool ok, uint32_t error) { return ok ? uint32_t(Codes::kNoError) : error; }

    // The one call without a port to run on: its failures are the stray
    // error, and its journal line names the port taken (-1 for none).
    static int32_t takePort(const char* function, int32_t* port) noexcept try {
        Table& table = Table::get();
        uint32_t error = Codes::kNoError;
        int32_t taken = -1;
        if (table.faults().take(function, error)) {
            error = error == 0 ? Codes::kInjected : error;  // queued without a code
        } else if (port == nullptr) {
            error = Codes::kParaOver;
        } else if ((taken = table.take()) < 0) {
            error = Codes::kNoFreePort;
        } else {
            *port = taken;
        }
        table.strayError() = error;
        const int32_t result = error == Codes::kNoError ? Codes::kTrue : Codes::kFalse;
        std::string line = std::string(function) + "(" + std::to_string(taken) + ") -> " + std::to_string(result);
        if (error != Codes::kNoError) {
            line += " (error " + std::to_string(error) + ")";
        }
        table.journal().add(std::move(line));
        return result;
    } catch (...) {
        return Codes::kFalse;
    }

    static int32_t freePort(const char* function, int32_t port) noexcept {
        return call(function, port, "", [&](Port&) { return orError(Table::get().release(port), Codes::kParaOver); });
    }

    static uint32_t lastError(int32_t port) noexcept try {
        const std::shared_ptr<Port> found = Table::get().find(port);
        return found ? found->lastError.load() : Table::get().strayError().load();
    } catch (...) {
        return Codes::kParaOver;
    }

    static int32_t setStreamOpenMode(const char* function, int32_t port, uint32_t mode) noexcept {
        return call(function, port, std::to_string(mode), [&](Port& p) {
            if (mode != Codes::kStreamLive && mode != Codes::kStreamFile) {
                return uint32_t(Codes::kParaOver);
            }
            return orError(p.player.setOpenMode(mode == Codes::kStreamLive ? OpenMode::Live : OpenMode::Recorded),
                           Codes::kOrderError);
        });
    }

    // headerError: the face's verdict on the header, kNoError when it may
    // open with it; it counts only once the port is found.
    static int32_t openStream(const char* function, int32_t port, const std::string& args, uint32_t headerError,
                              const uint8_t* header, uint32_t headerSize, uint32_t bufferSize) noexcept {
        return call(function, port, args, [&](Port& p) {
            if (headerError != Codes::kNoError) {
                return headerError;
            }
            if (bufferSize != 0 && (bufferSize < Player::kMinBufferBytes || bufferSize > Player::kMaxBufferBytes)) {
                return uint32_t(Codes::kParaOver);
            }
            return orError(p.player.openStream(header, headerSize, bufferSize), Codes::kOrderError);
        });
    }

    static int32_t inputData(const char* function, int32_t port, const uint8_t* data, uint32_t size) noexcept {
        return call(function, port, std::to_string(size) + " bytes", [&](Port& p) {
            if (data == nullptr && size > 0) {
                return uint32_t(Codes::kParaOver);
            }
            if (p.player.inputData(data, size)) {
                return uint32_t(Codes::kNoError);
            }
            return uint32_t(p.player.state() == PortState::Idle ? Codes::kOrderError : Codes::kBufOver);
        });
    }

    static int32_t closeStream(const char* function, int32_t port) noexcept {
        return call(function, port, "", [&](Port& p) {
            p.sound = false;
            return orError(p.player.closeStream(), Codes::kOrderError);
        });
    }

    static int32_t openFile(const char* function, int32_t port, const char* path) noexcept {
        return call(function, port, vendorsim::quoted(path), [&](Port& p) {
            if (path == nullptr) {
                return uint32_t(Codes::kParaOver);
            }
            if (p.player.state() != PortState::Idle) {
                return uint32_t(Codes::kOrderError);
            }
            return orError(p.player.openFile(path), Codes::kOpenFileError);
        });
    }

    static int32_t closeFile(const char* function, int32_t port) noexcept {
        return call(function, port, "", [&](Port& p) {
            p.sound = false;
            return orError(p.player.closeFile(), Codes::kOrderError);
        });
    }

    // 0 to 1 of a file's time; -1 on failure.
    static float playPosition(const char* function, int32_t port) noexcept {
        return call<float>(function, port, "", 0.0f, -1.0f, [&](Port& p, float& result) {
            double fraction = 0.0;
            const bool ok = p.player.playPosition(&fraction);
            result = static_cast<float>(fraction);
            return orError(ok, Codes::kOrderError);
        });
    }

    static int32_t setPlayPosition(const char* function, int32_t port, float position) noexcept {
        return call(function, port, std::to_string(position), [&](Port& p) {
            if (!(position >= 0.0f && position <= 1.0f)) {
                return uint32_t(Codes::kParaOver);
            }
            return orError(p.player.setPlayPosition(position), Codes::kOrderError);
        });
    }

    // Whole seconds; 0xFFFFFFFF on failure.
    static uint32_t fileTime(const char* function, int32_t port) noexcept {
        return call<uint32_t>(function, port, "", 0, 0xFFFFFFFFu, [&](Port& p, uint32_t& result) {
            return orError(p.player.fileTimeSeconds(&result), Codes::kOrderError);
        });
    }

    static int32_t play(const char* function, int32_t port, WindowId window) noexcept {
        return call(function, port, std::to_string(window),
                    [&](Port& p) { return orError(p.player.play(window), Codes::kOrderError); });
    }

    static int32_t pause(const char* function, int32_t port, uint32_t pause) noexcept {
        return call(function, port, std::to_string(pause),
                    [&](Port& p) { return orError(p.player.pause(pause != 0), Codes::kOrderError); });
    }

    static int32_t fast(const char* function, int32_t port) noexcept {
        return call(function, port, "", [&](Port& p) { return orError(p.player.fast(), speedError(p)); });
    }

    static int32_t slow(const char* function, int32_t port) noexcept {
        return call(function, port, "", [&](Port& p) { return orError(p.player.slow(), speedError(p)); });
    }

    static int32_t oneByOne(const char* function, int32_t port) noexcept {
        return call(function, port, "", [&](Port& p) { return orError(p.player.oneByOne(), Codes::kOrderError); });
    }

    static int32_t stop(const char* function, int32_t port) noexcept {
        return call(function, port, "", [&](Port& p) { return orError(p.player.stop(), Codes::kOrderError); });
    }

    // Milliseconds of the stream's clock; 0 on failure.
    static uint32_t playedTime(const char* function, int32_t port) noexcept {
        return call<uint32_t>(function, port, "", 0, 0, [&](Port& p, uint32_t& result) {
            result = static_cast<uint32_t>(p.player.playedTimeMs());
            return uint32_t(Codes::kNoError);
        });
    }

    // Body of a JPEG call once the face has checked its own arguments (length
    // not null): the picture shown, its length, and the bytes if they fit.
    static uint32_t copyJpeg(Port& p, int quality, uint8_t* buffer, uint32_t bufferSize, uint32_t* length) {
        JpegPicture jpeg;
        if (!p.player.captureJpeg(&jpeg, quality)) {
            return Codes::kNoPicture;
        }
        *length = static_cast<uint32_t>(jpeg.bytes.size());
        if (buffer == nullptr || bufferSize < jpeg.bytes.size()) {
            return Codes::kBufTooSmall;
        }
        std::memcpy(buffer, jpeg.bytes.data(), jpeg.bytes.size());
        return Codes::kNoError;
    }

    // These machines have no sound output: the switch is only kept, and only
    // while something is open.
    static int32_t playSound(const char* function, int32_t port) noexcept {
        return call(function, port, "", [&](Port& p) {
            const bool open = p.player.state() != PortState::Idle;
            p.sound = p.sound || open;
            return orError(open, Codes::kOrderError);
        });
    }

    static int32_t stopSound(const char* function, int32_t port) noexcept {
        return call(function, port, "", [&](Port& p) {
            const bool open = p.player.state() != PortState::Idle;
            p.sound = false;
            return orError(open, Codes::kOrderError);
        });
    }

private:
    // A live stream has no speed.
    static uint32_t speedError(const Port& p) {
        return p.player.openMode() == OpenMode::Live ? Codes::kNotSupport : Codes::kOrderError;
    }
};

}  // namespace ovplay

// Ports, streams, files and the play controls, each its engine work inside
// portCall.
#include <dhplay/dhplay.h>

#include <string>

#include <ov/vendorsim/journal.h>

#include "port_call.h"

using dhplaysim::orError;
using dhplaysim::Port;
using dhplaysim::portCall;
using dhplaysim::PortTable;
using ovplay::OpenMode;
using ovplay::PortState;

extern "C" {

DHPLAY_API int32_t PLAY_GetFreePort(int32_t* port) {
    // the one call without a port to run on
    try {
        PortTable& table = PortTable::get();
        uint32_t error = DHPLAY_NOERROR;
        int32_t taken = -1;
        if (table.faults().take("PLAY_GetFreePort", error)) {
            error = error == DHPLAY_NOERROR ? DHPLAY_INJECTED_FAULT : error;
        } else if (port == nullptr) {
            error = DHPLAY_PARA_OVER;
        } else if ((taken = table.take()) < 0) {
            error = DHPLAY_NO_FREE_PORT;
        } else {
            *port = taken;
        }
        table.strayError() = error;
        const int32_t result = error == DHPLAY_NOERROR ? DHPLAY_TRUE : DHPLAY_FALSE;
        std::string line = "PLAY_GetFreePort(" + std::to_string(taken) + ") -> " + std::to_string(result);
        if (error != DHPLAY_NOERROR) {
            line += " (error " + std::to_string(error) + ")";
        }
        table.journal().add(std::move(line));
        return result;
    } catch (...) {
        return DHPLAY_FALSE;
    }
}

DHPLAY_API int32_t PLAY_ReleasePort(int32_t port) {
    return portCall("PLAY_ReleasePort", port, "",
                    [&](Port&) { return orError(PortTable::get().release(port), DHPLAY_PARA_OVER); });
}

DHPLAY_API uint32_t PLAY_GetLastError(int32_t port) {
    try {
        const std::shared_ptr<Port> found = PortTable::get().find(port);
        return found ? found->lastError.load() : PortTable::get().strayError().load();
    } catch (...) {
        return DHPLAY_PARA_OVER;
    }
}

DHPLAY_API int32_t PLAY_SetStreamOpenMode(int32_t port, uint32_t mode) {
    return portCall("PLAY_SetStreamOpenMode", port, std::to_string(mode), [&](Port& p) {
        if (mode != DHPLAY_STREAM_LIVE && mode != DHPLAY_STREAM_FILE) {
            return uint32_t(DHPLAY_PARA_OVER);
        }
        return orError(p.player.setOpenMode(mode == DHPLAY_STREAM_LIVE ? OpenMode::Live : OpenMode::Recorded),
                       DHPLAY_ORDER_ERROR);
    });
}

DHPLAY_API int32_t PLAY_OpenStream(int32_t port, const uint8_t* header, uint32_t headerSize, uint32_t bufferSize) {
    const std::string args = std::string(header == nullptr ? "NULL" : "header") + ", " + std::to_string(headerSize) +
                             ", " + std::to_string(bufferSize);
    return portCall("PLAY_OpenStream", port, args, [&](Port& p) {
        // the frames carry their own headers; the stream has none of its own
        if (header != nullptr || headerSize != 0) {
            return uint32_t(DHPLAY_PARA_OVER);
        }
        if (bufferSize != 0 &&
            (bufferSize < ovplay::Player::kMinBufferBytes || bufferSize > ovplay::Player::kMaxBufferBytes)) {
            return uint32_t(DHPLAY_PARA_OVER);
        }
        return orError(p.player.openStream(nullptr, 0, bufferSize), DHPLAY_ORDER_ERROR);
    });
}

DHPLAY_API int32_t PLAY_InputData(int32_t port, const uint8_t* data, uint32_t size) {
    return portCall("PLAY_InputData", port, std::to_string(size) + " bytes", [&](Port& p) {
        if (data == nullptr && size > 0) {
            return uint32_t(DHPLAY_PARA_OVER);
        }
        if (p.player.inputData(data, size)) {
            return uint32_t(DHPLAY_NOERROR);
        }
        return uint32_t(p.player.state() == PortState::Idle ? DHPLAY_ORDER_ERROR : DHPLAY_BUF_OVER);
    });
}

DHPLAY_API int32_t PLAY_CloseStream(int32_t port) {
    return portCall("PLAY_CloseStream", port, "", [&](Port& p) {
        p.sound = false;
        return orError(p.player.closeStream(), DHPLAY_ORDER_ERROR);
    });
}

DHPLAY_API int32_t PLAY_OpenFile(int32_t port, const char* path) {
    return portCall("PLAY_OpenFile", port, vendorsim::quoted(path), [&](Port& p) {
        if (path == nullptr) {
            return uint32_t(DHPLAY_PARA_OVER);
        }
        if (p.player.state() != PortState::Idle) {
            return uint32_t(DHPLAY_ORDER_ERROR);
        }
        return orError(p.player.openFile(path), DHPLAY_OPEN_FILE_ERROR);
    });
}

DHPLAY_API int32_t PLAY_CloseFile(int32_t port) {
    return portCall("PLAY_CloseFile", port, "", [&](Port& p) {
        p.sound = false;
        return orError(p.player.closeFile(), DHPLAY_ORDER_ERROR);
    });
}

DHPLAY_API float PLAY_GetPlayPos(int32_t port) {
    return portCall<float>("PLAY_GetPlayPos", port, "", 0.0f, -1.0f, [&](Port& p, float& result) {
        double fraction = 0.0;
        const bool ok = p.player.playPosition(&fraction);
        result = static_cast<float>(fraction);
        return orError(ok, DHPLAY_ORDER_ERROR);
    });
}

DHPLAY_API int32_t PLAY_SetPlayPos(int32_t port, float position) {
    return portCall("PLAY_SetPlayPos", port, std::to_string(position), [&](Port& p) {
        if (!(position >= 0.0f && position <= 1.0f)) {
            return uint32_t(DHPLAY_PARA_OVER);
        }
        return orError(p.player.setPlayPosition(position), DHPLAY_ORDER_ERROR);
    });
}

DHPLAY_API uint32_t PLAY_GetFileTime(int32_t port) {
    return portCall<uint32_t>("PLAY_GetFileTime", port, "", 0, 0xFFFFFFFFu, [&](Port& p, uint32_t& result) {
        return orError(p.player.fileTimeSeconds(&result), DHPLAY_ORDER_ERROR);
    });
}

DHPLAY_API int32_t PLAY_Play(int32_t port, DHPLAY_HWND window) {
    return portCall("PLAY_Play", port, std::to_string(window),
                    [&](Port& p) { return orError(p.player.play(window), DHPLAY_ORDER_ERROR); });
}

DHPLAY_API int32_t PLAY_Pause(int32_t port, uint32_t pause) {
    return portCall("PLAY_Pause", port, std::to_string(pause),
                    [&](Port& p) { return orError(p.player.pause(pause != 0), DHPLAY_ORDER_ERROR); });
}

namespace {

uint32_t speedError(const Port& p) {
    return p.player.openMode() == OpenMode::Live ? DHPLAY_NOT_SUPPORT : DHPLAY_ORDER_ERROR;
}

}  // namespace

DHPLAY_API int32_t PLAY_Fast(int32_t port) {
    return portCall("PLAY_Fast", port, "", [&](Port& p) { return orError(p.player.fast(), speedError(p)); });
}

DHPLAY_API int32_t PLAY_Slow(int32_t port) {
    return portCall("PLAY_Slow", port, "", [&](Port& p) { return orError(p.player.slow(), speedError(p)); });
}

DHPLAY_API int32_t PLAY_OneByOne(int32_t port) {
    return portCall("PLAY_OneByOne", port, "",
                    [&](Port& p) { return orError(p.player.oneByOne(), DHPLAY_ORDER_ERROR); });
}

DHPLAY_API int32_t PLAY_Stop(int32_t port) {
    return portCall("PLAY_Stop", port, "", [&](Port& p) { return orError(p.player.stop(), DHPLAY_ORDER_ERROR); });
}

DHPLAY_API uint32_t PLAY_GetPlayedTime(int32_t port) {
    return portCall<uint32_t>("PLAY_GetPlayedTime", port, "", 0, 0, [&](Port& p, uint32_t& result) {
        result = static_cast<uint32_t>(p.player.playedTimeMs());
        return uint32_t(DHPLAY_NOERROR);
    });
}

}  // extern "C"

// The player calls, each its engine work inside portCall.
#include <playctrl/play_m4.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "port_call.h"

using ovplay::OpenMode;
using playsim::orError;
using playsim::Port;
using playsim::portCall;
using playsim::PortTable;

namespace {

std::string headerText(const uint8_t* header, uint32_t size) {
    if (header == nullptr) {
        return "NULL";
    }
    if (size >= 4) {
        std::string magic(reinterpret_cast<const char*>(header), 4);
        std::replace_if(
            magic.begin(), magic.end(), [](char c) { return c < 0x20 || c > 0x7E; }, '.');
        return "header \"" + magic + "\"";
    }
    return "header";
}

}  // namespace

extern "C" {

PLAYM4_API int32_t PlayM4_GetPort(int32_t* port) {
    // the one call without a port to run on
    try {
        PortTable& table = PortTable::get();
        uint32_t error = PLAYM4_NOERROR;
        int32_t taken = -1;
        if (table.faults().take("PlayM4_GetPort", error)) {
            error = error == PLAYM4_NOERROR ? PLAYM4_INJECTED_FAULT : error;
        } else if (port == nullptr) {
            error = PLAYM4_PARA_OVER;
        } else if ((taken = table.take()) < 0) {
            error = PLAYM4_NO_FREE_PORT;
        } else {
            *port = taken;
        }
        table.strayError() = error;
        const int32_t result = error == PLAYM4_NOERROR ? PLAYM4_TRUE : PLAYM4_FALSE;
        std::string line = "PlayM4_GetPort(" + std::to_string(taken) + ") -> " + std::to_string(result);
        if (error != PLAYM4_NOERROR) {
            line += " (error " + std::to_string(error) + ")";
        }
        table.journal().add(std::move(line));
        return result;
    } catch (...) {
        return PLAYM4_FALSE;
    }
}

PLAYM4_API int32_t PlayM4_FreePort(int32_t port) {
    return portCall("PlayM4_FreePort", port, "",
                    [&](Port&) { return orError(PortTable::get().release(port), PLAYM4_PARA_OVER); });
}

PLAYM4_API uint32_t PlayM4_GetLastError(int32_t port) {
    try {
        const std::shared_ptr<Port> found = PortTable::get().find(port);
        return found ? found->lastError.load() : PortTable::get().strayError().load();
    } catch (...) {
        return PLAYM4_PARA_OVER;
    }
}

PLAYM4_API int32_t PlayM4_SetStreamOpenMode(int32_t port, uint32_t mode) {
    return portCall("PlayM4_SetStreamOpenMode", port, std::to_string(mode), [&](Port& p) {
        if (mode != PLAYM4_STREAM_LIVE && mode != PLAYM4_STREAM_FILE) {
            return uint32_t(PLAYM4_PARA_OVER);
        }
        return orError(p.player.setOpenMode(mode == PLAYM4_STREAM_LIVE ? OpenMode::Live : OpenMode::Recorded),
                       PLAYM4_ORDER_ERROR);
    });
}

PLAYM4_API int32_t PlayM4_OpenStream(int32_t port, const uint8_t* header, uint32_t headerSize, uint32_t bufferSize) {
    const std::string args =
        headerText(header, headerSize) + ", " + std::to_string(headerSize) + ", " + std::to_string(bufferSize);
    return portCall("PlayM4_OpenStream", port, args, [&](Port& p) {
        const bool noHeader = header == nullptr && headerSize == 0;
        const bool isHeader =
            headerSize == PLAYM4_HEADER_SIZE && header != nullptr && std::memcmp(header, "IMKH", 4) == 0;
        if (!noHeader && !isHeader) {
            return uint32_t(PLAYM4_HEADER_ERROR);
        }
        if (bufferSize != 0 &&
            (bufferSize < ovplay::Player::kMinBufferBytes || bufferSize > ovplay::Player::kMaxBufferBytes)) {
            return uint32_t(PLAYM4_PARA_OVER);
        }
        return orError(p.player.openStream(header, headerSize, bufferSize), PLAYM4_ORDER_ERROR);
    });
}

PLAYM4_API int32_t PlayM4_InputData(int32_t port, const uint8_t* data, uint32_t size) {
    return portCall("PlayM4_InputData", port, std::to_string(size) + " bytes", [&](Port& p) {
        if (data == nullptr && size > 0) {
            return uint32_t(PLAYM4_PARA_OVER);
        }
        if (p.player.inputData(data, size)) {
            return uint32_t(PLAYM4_NOERROR);
        }
        return uint32_t(p.player.state() == ovplay::PortState::Idle ? PLAYM4_ORDER_ERROR : PLAYM4_BUF_OVER);
    });
}

PLAYM4_API int32_t PlayM4_CloseStream(int32_t port) {
    return portCall("PlayM4_CloseStream", port, "", [&](Port& p) {
        p.sound = false;
        return orError(p.player.closeStream(), PLAYM4_ORDER_ERROR);
    });
}

PLAYM4_API int32_t PlayM4_OpenFile(int32_t port, const char* path) {
    return portCall("PlayM4_OpenFile", port, vendorsim::quoted(path), [&](Port& p) {
        if (path == nullptr) {
            return uint32_t(PLAYM4_PARA_OVER);
        }
        if (p.player.state() != ovplay::PortState::Idle) {
            return uint32_t(PLAYM4_ORDER_ERROR);
        }
        return orError(p.player.openFile(path), PLAYM4_OPEN_FILE_ERROR);
    });
}

PLAYM4_API int32_t PlayM4_CloseFile(int32_t port) {
    return portCall("PlayM4_CloseFile", port, "", [&](Port& p) {
        p.sound = false;
        return orError(p.player.closeFile(), PLAYM4_ORDER_ERROR);
    });
}

PLAYM4_API float PlayM4_GetPlayPos(int32_t port) {
    return portCall<float>("PlayM4_GetPlayPos", port, "", 0.0f, -1.0f, [&](Port& p, float& result) {
        double fraction = 0.0;
        const bool ok = p.player.playPosition(&fraction);
        result = static_cast<float>(fraction);
        return orError(ok, PLAYM4_ORDER_ERROR);
    });
}

PLAYM4_API int32_t PlayM4_SetPlayPos(int32_t port, float position) {
    return portCall("PlayM4_SetPlayPos", port, std::to_string(position), [&](Port& p) {
        if (!(position >= 0.0f && position <= 1.0f)) {
            return uint32_t(PLAYM4_PARA_OVER);
        }
        return orError(p.player.setPlayPosition(position), PLAYM4_ORDER_ERROR);
    });
}

PLAYM4_API uint32_t PlayM4_GetFileTime(int32_t port) {
    return portCall<uint32_t>("PlayM4_GetFileTime", port, "", 0, 0xFFFFFFFFu, [&](Port& p, uint32_t& result) {
        return orError(p.player.fileTimeSeconds(&result), PLAYM4_ORDER_ERROR);
    });
}

PLAYM4_API int32_t PlayM4_Play(int32_t port, PLAYM4_HWND window) {
    return portCall("PlayM4_Play", port, std::to_string(window),
                    [&](Port& p) { return orError(p.player.play(window), PLAYM4_ORDER_ERROR); });
}

PLAYM4_API int32_t PlayM4_Pause(int32_t port, uint32_t pause) {
    return portCall("PlayM4_Pause", port, std::to_string(pause),
                    [&](Port& p) { return orError(p.player.pause(pause != 0), PLAYM4_ORDER_ERROR); });
}

namespace {

uint32_t speedError(const Port& p) {
    return p.player.openMode() == OpenMode::Live ? PLAYM4_NOT_SUPPORT : PLAYM4_ORDER_ERROR;
}

}  // namespace

PLAYM4_API int32_t PlayM4_Fast(int32_t port) {
    return portCall("PlayM4_Fast", port, "", [&](Port& p) { return orError(p.player.fast(), speedError(p)); });
}

PLAYM4_API int32_t PlayM4_Slow(int32_t port) {
    return portCall("PlayM4_Slow", port, "", [&](Port& p) { return orError(p.player.slow(), speedError(p)); });
}

PLAYM4_API int32_t PlayM4_OneByOne(int32_t port) {
    return portCall("PlayM4_OneByOne", port, "",
                    [&](Port& p) { return orError(p.player.oneByOne(), PLAYM4_ORDER_ERROR); });
}

PLAYM4_API int32_t PlayM4_Stop(int32_t port) {
    return portCall("PlayM4_Stop", port, "", [&](Port& p) { return orError(p.player.stop(), PLAYM4_ORDER_ERROR); });
}

PLAYM4_API uint32_t PlayM4_GetPlayedTimeEx(int32_t port) {
    return portCall<uint32_t>("PlayM4_GetPlayedTimeEx", port, "", 0, 0, [&](Port& p, uint32_t& result) {
        result = static_cast<uint32_t>(p.player.playedTimeMs());
        return uint32_t(PLAYM4_NOERROR);
    });
}

PLAYM4_API int32_t PlayM4_GetJPEG(int32_t port, uint8_t* buffer, uint32_t bufferSize, uint32_t* jpegSize) {
    return portCall("PlayM4_GetJPEG", port, std::to_string(bufferSize), [&](Port& p) {
        if (jpegSize == nullptr) {
            return uint32_t(PLAYM4_PARA_OVER);
        }
        ovplay::JpegPicture jpeg;
        if (!p.player.captureJpeg(&jpeg)) {
            return uint32_t(PLAYM4_NO_PICTURE);
        }
        *jpegSize = static_cast<uint32_t>(jpeg.bytes.size());
        if (buffer == nullptr || bufferSize < jpeg.bytes.size()) {
            return uint32_t(PLAYM4_BUF_TOO_SMALL);
        }
        std::memcpy(buffer, jpeg.bytes.data(), jpeg.bytes.size());
        return uint32_t(PLAYM4_NOERROR);
    });
}

PLAYM4_API int32_t PlayM4_PlaySoundShare(int32_t port) {
    return portCall("PlayM4_PlaySoundShare", port, "", [&](Port& p) {
        const bool open = p.player.state() != ovplay::PortState::Idle;
        p.sound = p.sound || open;
        return orError(open, PLAYM4_ORDER_ERROR);
    });
}

PLAYM4_API int32_t PlayM4_StopSoundShare(int32_t port) {
    return portCall("PlayM4_StopSoundShare", port, "", [&](Port& p) {
        const bool open = p.player.state() != ovplay::PortState::Idle;
        p.sound = false;
        return orError(open, PLAYM4_ORDER_ERROR);
    });
}

}  // extern "C"

// The test control of heads, clocks, talks and decoder channels.
#include <hcnetsdk/hiksim_control_ops.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "device_ops.h"

using hiksim::DecoderChannelState;
using hiksim::DeviceOps;

namespace {

// Builds the same "host:port" key as HikSim_RemoveDevice. Every caller checks host for null first,
// because constructing a std::string from null is undefined.
std::string deviceKey(const char* host, int32_t port) {
    return std::string(host) + ":" + std::to_string(port);
}

}  // namespace

extern "C" {

HCNET_API int32_t HikSim_HeadPosition(const char* host, int32_t port, int32_t channel, double* pan, double* tilt,
                                      double* zoom) {
    // These early returns give -1 without going through ControlCall, so this code records no
    // reason message.
    if (host == nullptr || pan == nullptr || tilt == nullptr || zoom == nullptr) {
        return -1;
    }
    try {
        // existingHead yields nothing for a channel never steered; the default HeadPosition is
        // then reported. The position is computed at the current clock time, so it reflects where
        // the head is now.
        auto head = DeviceOps::get().existingHead(deviceKey(host, port), channel);
        const vendorsim::HeadPosition p =
            head ? head->position(vendorsim::PtzHead::Clock::now()) : vendorsim::HeadPosition();
        *pan = p.pan;
        *tilt = p.tilt;
        *zoom = p.zoom;
        return 0;
    } catch (...) {
        return -1;
    }
}

HCNET_API int32_t HikSim_ClockOffset(const char* host, int32_t port, int64_t* seconds) {
    if (host == nullptr || seconds == nullptr) {
        return -1;
    }
    try {
        *seconds = DeviceOps::get().clockOffset(deviceKey(host, port));
        return 0;
    } catch (...) {
        return -1;
    }
}

HCNET_API int32_t HikSim_OpenTalks(void) {
    return DeviceOps::get().openTalks();
}

HCNET_API int64_t HikSim_TalksOpened(void) {
    return DeviceOps::get().talksOpened();
}

HCNET_API int32_t HikSim_DecoderRecord(const char* host, int32_t port, int32_t decoderChannel, int32_t kind,
                                       uint8_t* buffer, int32_t size) {
    if (host == nullptr || (kind != HIKSIM_DYNAMIC_RECORD && kind != HIKSIM_LOOP_RECORD)) {
        return -1;
    }
    try {
        DecoderChannelState state;
        // An unknown device or channel is not an error here: it returns 0, the same as "no
        // record".
        if (!DeviceOps::get().decoderChannel(deviceKey(host, port), decoderChannel, state)) {
            return 0;
        }
        // kind has already been limited to 0 or 1, so the else branch is always the loop record.
        const std::vector<uint8_t>& record = kind == HIKSIM_DYNAMIC_RECORD ? state.dynamic : state.loop;
        // At most size bytes are copied, but the full length is returned. A 372-byte dynamic
        // record read into a 100-byte buffer copies 100 bytes and returns 372.
        if (buffer != nullptr && size > 0 && !record.empty()) {
            std::memcpy(buffer, record.data(), std::min(record.size(), std::size_t(size)));
        }
        return int32_t(record.size());
    } catch (...) {
        return -1;
    }
}

HCNET_API int32_t HikSim_DecoderState(const char* host, int32_t port, int32_t decoderChannel, char* source,
                                      int32_t size, int64_t* blocks) {
    if (host == nullptr) {
        return -1;
    }
    try {
        DecoderChannelState state;
        // Without a session the channel is not pulling a simulated recorder, and 0 is reported.
        if (!DeviceOps::get().decoderChannel(deviceKey(host, port), decoderChannel, state) || !state.session) {
            return 0;
        }
        if (source != nullptr && size > 0) {
            // snprintf cuts the source text to size-1 characters and always NUL-terminates it.
            std::snprintf(source, std::size_t(size), "%s", state.session->source().c_str());
        }
        if (blocks != nullptr) {
            *blocks = state.session->blocks();
        }
        return 1;
    } catch (...) {
        return -1;
    }
}

HCNET_API int32_t HikSim_LoopEnabled(const char* host, int32_t port, int32_t decoderChannel) {
    if (host == nullptr) {
        return -1;
    }
    try {
        DecoderChannelState state;
        // loopEnabled is read only when the lookup filled state. An unknown channel therefore
        // gives 0, not -1.
        return DeviceOps::get().decoderChannel(deviceKey(host, port), decoderChannel, state) && state.loopEnabled ? 1
                                                                                                                  : 0;
    } catch (...) {
        return -1;
    }
}

}  // extern "C"

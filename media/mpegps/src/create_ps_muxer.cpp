/*
 * Maps a muxer kind to its class. The H.264 and H.265 kinds share HikPSMuxer or GenericPSMuxer,
 * told apart by the last constructor argument, and MPEG-4 Visual has a class of its own. nothrow
 * new makes running out of memory return null, as an unknown kind or null callback does.
 */
#include <new>

#include <mpegps/ps_muxer.h>

#include "generic_mpeg4_ps_muxer.h"
#include "generic_ps_muxer.h"
#include "hik_ps_muxer.h"

IPsmuxer* CreatePsMuxer(PsOutputFn callback, void* user, int32_t kind) {
    if (callback == nullptr) {
        return nullptr;
    }
    switch (kind) {
        case PS_MUXER_HIK:
            return new (std::nothrow) HikPSMuxer(callback, user, false);
        case PS_MUXER_GENERIC:
            return new (std::nothrow) GenericPSMuxer(callback, user, false);
        case PS_MUXER_HIK_H265:
            return new (std::nothrow) HikPSMuxer(callback, user, true);
        case PS_MUXER_GENERIC_H265:
            return new (std::nothrow) GenericPSMuxer(callback, user, true);
        case PS_MUXER_GENERIC_MPEG4:
            return new (std::nothrow) GenericMPEG4PSMuxer(callback, user);
        default:
            return nullptr;
    }
}

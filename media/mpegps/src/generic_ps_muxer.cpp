/*
 * Decides per codec whether a frame is key and then writes it through writeGenericFrame, whose key
 * flag adds the stream map.
 */
#include "generic_ps_muxer.h"

#include <mpegps/h265_nal.h>
#include <mpegps/ps_clock.h>

#include "frame_input.h"

GenericPSMuxer::GenericPSMuxer(PsOutputFn callback, void* user, bool h265)
    : callback_(callback), user_(user), h265_(h265) {}

int32_t GenericPSMuxer::Release() {
    delete this;
    return 0;
}

int32_t GenericPSMuxer::InputFrame(const void* data, int32_t length, const PsFrameInfo* info) {
    return psmux::acceptFrame(data, length, info, [this](const uint8_t* frame, size_t size, const PsFrameInfo& i) {
        return pack(frame, size, i);
    });
}

int32_t GenericPSMuxer::pack(const uint8_t* frame, size_t size, const PsFrameInfo& info) {
    // The counter advances before writing, so it also moves for a frame whose packed size is too
    // large to hand out.
    ++counter_;
    // For H.265, every start code in the frame is checked, so a VPS, SPS or IRAP slice anywhere
    // makes the frame key.
    if (h265_) {
        return psmux::writeGenericFrame(out_, counter_, frame, size, info, mpegps::kStreamTypeH265,
                                        mpegps::h265::IsKeyAccessUnit(frame, size), callback_, user_);
    }
    // only a four-byte start code followed by an SPS marks a key frame here
    const bool key = size > 4 && (frame[4] & 0x1F) == 7;
    // 00 00 00 01 67 gives 0x67 & 0x1F = 7, so the frame is key. With 00 00 01 67, frame[4] is the
    // byte after the NAL header, so the frame is not taken as key.
    return psmux::writeGenericFrame(out_, counter_, frame, size, info, mpegps::kStreamTypeH264, key, callback_, user_);
}

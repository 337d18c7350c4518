#include "hik_ps_muxer.h"

#include <cstdint>
#include <cstring>

#include <mpegps/h265_nal.h>
#include <mpegps/ps_clock.h>

#include "frame_input.h"
#include "sps_reader.h"
#include "start_code.h"

namespace {

// Read as little-endian fields: 0x0101, 0, 2, 1, 0x7110, 1, 0x10, 8000, 64000
// and 16 reserved bytes.
const uint8_t kFileHeader[40] = {0x49, 0x4D, 0x4B, 0x48, 0x01, 0x01, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x10, 0x71,
                                 0x01, 0x10, 0x40, 0x1F, 0x00, 0x00, 0x00, 0xFA, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// The first frame carries 0x00123402.
const uint32_t kFirstCounter = 0x00123401;

const uint8_t kSpsMark = 0xFC;
const uint8_t kPictureMark = 0xF8;
const uint8_t kNalSps = 7;
const uint8_t kNalSei = 6;

// Where start codes begin (counting the zero before a 00 00 00 01 code) and
// where the NAL header after each lies.
struct StartCodes {
    size_t count = 0;
    size_t at[4];
    size_t nal[4];
};

StartCodes findStartCodes(const uint8_t* frame, size_t length) {
    StartCodes found;
    // memchr finds the rare 01 bytes far faster than a loop over every byte;
    // a key frame without a fourth unit is scanned to its end
    size_t i = 2;
    while (found.count < 4 && i < length) {
        const void* hit = std::memchr(frame + i, 0x01, length - i);
        if (hit == nullptr) {
            break;
        }
        const size_t one = size_t(static_cast<const uint8_t*>(hit) - frame);
        if (frame[one - 1] == 0 && frame[one - 2] == 0) {
            const size_t at = one - 2;
            found.at[found.count] = (at > 0 && frame[at - 1] == 0) ? at - 1 : at;
            found.nal[found.count] = one + 1;
            ++found.count;
            i = one + 3;
        } else {
            i = one + 1;
        }
    }
    return found;
}

// Where the next start code at or after `from` begins, or `length`.
size_t nextStartCode(const uint8_t* frame, size_t length, size_t from) {
    if (length < 3 || from + 2 >= length) {
        return length;
    }
    const size_t at = mpegps::detail::findStartCode(frame, from, length - 2);
    return at == mpegps::detail::kNoStartCode ? length : at;
}

// Where the NAL header of the first H.265 SPS of the frame begins, or `length`.
size_t findH265Sps(const uint8_t* frame, size_t length) {
    for (size_t code = nextStartCode(frame, length, 0); code + 3 < length;
         code = nextStartCode(frame, length, code + 3)) {
        if (mpegps::h265::nalType(frame[code + 3]) == mpegps::h265::kSps) {
            return code + 3;
        }
    }
    return length;
}

}  // namespace

HikPSMuxer::HikPSMuxer(PsOutputFn callback, void* user, bool h265)
    : callback_(callback), user_(user), h265_(h265), counter_(kFirstCounter) {}

int32_t HikPSMuxer::Release() {
    delete this;
    return 0;
}

int32_t HikPSMuxer::InputFrame(const void* data, int32_t length, const PsFrameInfo* info) {
    return psmux::acceptFrame(data, length, info, [this](const uint8_t* frame, size_t size, const PsFrameInfo& i) {
        return pack(frame, size, i);
    });
}

int32_t HikPSMuxer::pack(const uint8_t* frame, size_t size, const PsFrameInfo& info) {
    if (!headerWritten_) {
        // the header alone makes the saved file playable, so it goes out before any data
        const PsFrameInfo none = {};
        callback_(kFileHeader, sizeof kFileHeader, &none, user_);
        headerWritten_ = true;
    }
    ++counter_;
    const uint64_t clock = psmux::clock90k(info.timestampMs);
    out_.clear();
    out_.reserve(20 + 88 + 24 + size + 64 + (size / psmux::PsWriter::kPiece) * 16);
    out_.packHeader(clock, counter_);

    bool key = false;
    bool sized = false;
    psmux::SpsSize sps;
    if (h265_) {
        key = mpegps::h265::IsKeyAccessUnit(frame, size);
        const size_t at = key ? findH265Sps(frame, size) : size;
        sized = at < size && psmux::readH265SpsSize(frame + at, size - at, &sps);
    } else {
        size_t nal = 4;
        if (size > 4 && frame[4] == 0x01) {
            nal = 5;
        }
        key = size > nal && (frame[nal] & 0x1F) == kNalSps;
        sized = key && psmux::readSpsSize(frame + nal, size - nal, &sps);
    }
    if (key) {
        // a broken SPS leaves the caller's size in the map rather than none
        const int32_t width = sized ? int32_t(sps.width) : info.width;
        const int32_t height = sized ? int32_t(sps.height) : info.height;
        out_.streamMap(h265_ ? mpegps::kStreamTypeH265 : mpegps::kStreamTypeH264, counter_, info, width, height);
    }

    // the time stamp travels in a packet of its own: an access unit delimiter
    // (H.265: pictures of any slice type, then the stop bit)
    static const uint8_t kDelimiter[8] = {0x00, 0x00, 0x00, 0x01, 0x09, 0x30, 0x00, 0x00};
    static const uint8_t kH265Delimiter[8] = {0x00, 0x00, 0x00, 0x01, 0x46, 0x01, 0x50, 0x00};
    out_.pesWithPts(clock, h265_ ? kH265Delimiter : kDelimiter, sizeof kDelimiter);

    if (key && h265_) {
        packH265KeyFrame(frame, size);
    } else if (key) {
        packKeyFrame(frame, size);
    } else {
        out_.pesWithoutPts(kPictureMark, frame, size);
    }
    if (out_.size() > size_t(INT32_MAX)) {
        return -1;  // the callback's length could not carry it
    }
    callback_(out_.data(), int32_t(out_.size()), &info, user_);
    return 0;
}

void HikPSMuxer::packKeyFrame(const uint8_t* frame, size_t length) {
    const StartCodes codes = findStartCodes(frame, length);
    if (codes.count < 3) {
        // not the SPS, PPS, picture layout: keep every byte in one picture packet
        out_.pesWithoutPts(kPictureMark, frame, length);
        return;
    }
    // The recorders leave out the unit between the third and the fourth start
    // code, which is their SEI. An encoder that cuts pictures into slices puts
    // a slice there, so anything but an SEI is kept.
    size_t picture = codes.at[2];
    if (codes.count == 4 && codes.nal[2] < length && (frame[codes.nal[2]] & 0x1F) == kNalSei) {
        picture = codes.at[3];
    }
    // bytes before the first start code (none in a well-formed frame) stay with the SPS
    out_.pesWithoutPts(kSpsMark, frame, codes.at[1]);
    out_.pesWithoutPts(kSpsMark, frame + codes.at[1], codes.at[2] - codes.at[1]);
    out_.pesWithoutPts(kPictureMark, frame + picture, length - picture);
}

void HikPSMuxer::packH265KeyFrame(const uint8_t* frame, size_t length) {
    size_t unit = 0;  // where the next packet begins
    size_t code = nextStartCode(frame, length, 0);
    while (code < length && code + 3 < length && mpegps::h265::isParameterSet(mpegps::h265::nalType(frame[code + 3]))) {
        const size_t next = nextStartCode(frame, length, code + 3);
        // the zero before a four-byte start code goes with the unit it opens
        const size_t end = next >= length ? length : (frame[next - 1] == 0 && next - 1 > code ? next - 1 : next);
        out_.pesWithoutPts(kSpsMark, frame + unit, end - unit);
        unit = end;
        code = next;
    }
    if (unit < length) {
        out_.pesWithoutPts(kPictureMark, frame + unit, length - unit);
    }
}

#include <mpegps/mpeg2_demux.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include <mpegps/ps_clock.h>

#include "start_code.h"

namespace hik {

namespace {

using mpegps::detail::findStartCode;
using mpegps::detail::isStartCode;

// A unit is examined only with more than this many bytes behind its start, so
// every fixed header field can be read without further checks.
const size_t kLookahead = 140;
const size_t kNone = mpegps::detail::kNoStartCode;
// At the end of the input so far, the shortest tail looked at: every fixed
// header field a unit's handling reads lies within it.
const size_t kShortestTail = 14;

const int32_t kInputCapacity = 262144;
const int32_t kOutputCapacity = 10240;
// Input is taken in slices of this size (see AddData), small enough for the
// input buffer to stay in the processor's first-level data cache.
const int32_t kSlice = 4096;

const char kBadUnit[] = "dmx: Warning in CMpeg2Demux::Demultiplex - ((*PDW & 0x00FFFFFF) != 0x00010000).";
const char kVideoTooLarge[] = "dmx: Warning in CMpeg2Demux::Demultiplex - video frame over 4194304 bytes dropped.";
const char kAudioTooLarge[] = "dmx: Warning in CMpeg2Demux::Demultiplex - audio frame over 4194304 bytes dropped.";
const char kInputTooLarge[] = "dmx: Warning in CMpeg2Demux::AddData - unread input over 4194304 bytes dropped.";

// The messages go out as they stand, without a line end.
void say(const char* text) {
    std::fputs(text, stdout);
}

// Start codes that are passed over by one byte: the video start codes that
// appear inside payload, and stream ids that carry nothing for us.
bool isPassedOver(uint8_t id) {
    return id < 0xB9 || id == 0xBC || id == 0xBE || id == 0xBF || id == 0xF0 || id == 0xF1 || id == 0xF2 ||
           id == 0xF8 || id == 0xFF;
}

}  // namespace

CMpeg2Demux::CMpeg2Demux() {
    try {
        if (!input_.reserve(kInputCapacity)) {
            say("dmx: Error in CMpeg2Demux::CMpeg2Demux - can not create CBuffer.");
            return;
        }
        if (!video_.reserve(kOutputCapacity) || !audio_.reserve(kOutputCapacity)) {
            throw std::bad_alloc();
        }
    } catch (...) {
        // the object exists all the same; its buffers grow when data comes
        say("dmx: Error in CMpeg2Demux::CMpeg2Demux call...");
    }
}

int32_t CMpeg2Demux::SetEsCBK(const EsCallback& callback) {
    try {
        callback_ = callback;
        return 0;
    } catch (...) {
        say("dmx: Error in CMpeg2Demux::SetEsCBK call...");
        return -1;
    }
}

int32_t CMpeg2Demux::AddData(const uint8_t* data, int32_t length) {
    if (data == nullptr || length < 0) {
        say("dmx: Error in CMpeg2Demux::AddData - invalid data.");
        return -1;
    }
    try {
        if (length == 0) {
            if (Demultiplex() == 0) {
                say("dmx: Error in CMpeg2Demux::AddData - error demultiplexing.");
                return -1;
            }
            return 0;
        }
        // A large chunk goes in by slices: the input buffer then stays in the
        // processor's cache, and a large chunk costs what small ones cost.
        // The output does not depend on how the bytes are cut. After a failed
        // delivery the rest of the chunk only waits, as it would in one scan.
        bool failed = false;
        for (int32_t at = 0; at < length; at += kSlice) {
            const int32_t count = std::min(kSlice, length - at);
            if (failed) {
                input_.append(data + at, count);
            } else {
                failed = addSlice(data + at, count) < 0;
            }
            if (input_.unreadSize() > kMaxHeldInput) {
                dropHeldInput();
                failed = false;
            }
        }
        return 0;
    } catch (...) {
        say("dmx: Error in CMpeg2Demux::AddData call...");
        return -1;
    }
}

int32_t CMpeg2Demux::addSlice(const uint8_t* data, int32_t length) {
    if (input_.unreadSize() == 0) {
        // nothing held over: scan the caller's bytes where they are and keep
        // only the tail that is not complete yet
        return demultiplex(data, size_t(length), true);
    }
    input_.append(data, length);
    // below what the last scan asked for, a scan would stop where it is
    return size_t(input_.unreadSize()) >= need_ ? Demultiplex() : 1;
}

int32_t CMpeg2Demux::Demultiplex() {
    return demultiplex(input_.unread(), size_t(input_.unreadSize()), false);
}

int32_t CMpeg2Demux::demultiplex(const uint8_t* bytes, size_t count, bool external) {
    if (count == 0) {
        return 0;
    }
    size_t consumed = 0;
    int32_t result = 1;
    try {
        scan(bytes, count, consumed, ScanMode::Ordinary);
    } catch (...) {
        // the pack whose delivery failed is tried again by the next call
        say("dmx: Error in CMpeg2Demux::Demultiplex call...");
        need_ = 0;
        result = -1;
    }
    if (external) {
        input_.append(bytes + consumed, int32_t(count - consumed));
    } else {
        input_.consume(int32_t(consumed));
    }
    return result;
}

int32_t CMpeg2Demux::Flush() {
    const uint8_t* bytes = input_.unread();
    const size_t count = size_t(input_.unreadSize());
    size_t consumed = 0;
    int32_t result = 0;
    try {
        scan(bytes, count, consumed, ScanMode::PieceEnd);
        if (consumed == count && video_.size() + audio_.size() > 0) {
            deliverFrames();
            result = 1;
        }
    } catch (...) {
        say("dmx: Error in CMpeg2Demux::Flush call...");
        result = -1;
    }
    input_.consume(int32_t(consumed));
    // what the next scan waits for is worked out afresh
    need_ = 0;
    return result;
}

int32_t CMpeg2Demux::EndOfInput() {
    const uint8_t* bytes = input_.unread();
    const size_t count = size_t(input_.unreadSize());
    size_t consumed = 0;
    int32_t result = 0;
    try {
        scan(bytes, count, consumed, ScanMode::InputEnd);
        input_.consume(int32_t(consumed));
        consumed = 0;
        if (video_.size() + audio_.size() > 0) {
            deliverFrames();
            result = 1;
        }
    } catch (...) {
        // the frames stay pending: a further call tries them again
        say("dmx: Error in CMpeg2Demux::EndOfInput call...");
        input_.consume(int32_t(consumed));
        need_ = 0;
        return -1;
    }
    startAfresh();
    lastPesTimeMs_ = 0;
    return result;
}

// Consumption happens at two places only: after each PES packet, and where
// the scan stops. A failing callback leaves everything after the last PES
// packet unread, so that the same delivery is tried again.
//
// PieceEnd: the end of the input counts as the start of a next unit, and a
// unit is looked at as soon as it is complete. Garbage or a unit cut short
// stops that scan, leaving the bytes to the ordinary scan that more input
// brings.
// InputEnd: no more input comes. The end counts as the start of a next unit
// as with PieceEnd, and garbage and damage are passed over as in the
// ordinary scan; a unit cut short by the end is damage too.
void CMpeg2Demux::scan(const uint8_t* bytes, size_t count, size_t& consumed, ScanMode mode) {
    const bool atEnd = mode != ScanMode::Ordinary;
    const bool inputEnded = mode == ScanMode::InputEnd;
    size_t pos = consumed;
    // 1 when a start code (or, at the end, the input's end) lies `offset`
    // bytes into the unit, 0 when not, -1 when the bytes there are not in yet
    auto startsAt = [&](const uint8_t* unit, size_t remaining, size_t offset) -> int {
        if (!atEnd) {
            return isStartCode(unit + offset) ? 1 : 0;
        }
        if (offset == remaining) {
            return 1;
        }
        if (offset + 3 > remaining) {
            return inputEnded ? 0 : -1;
        }
        return isStartCode(unit + offset) ? 1 : 0;
    };
    for (;;) {
        const size_t remaining = count - pos;
        if (atEnd ? remaining < kShortestTail : remaining <= kLookahead) {
            need_ = kLookahead + 1;
            break;
        }
        const uint8_t* unit = bytes + pos;
        if (!isStartCode(unit)) {
            if (mode == ScanMode::PieceEnd) {
                break;
            }
            // at the input's end every byte up to the last start code that
            // still has its id is looked at
            const size_t limit = inputEnded ? count - 3 : count - kLookahead;
            const size_t next = findStartCode(bytes, pos + 1, limit);
            if (next == kNone) {
                pos = limit;
                need_ = kLookahead + 1;
                break;
            }
            pos = next;
            continue;
        }
        const uint8_t id = unit[3];

        if (id == 0xBA) {
            const size_t header = mpegps::packHeaderLength(unit);
            if (inputEnded && header > remaining) {
                say(kBadUnit);
                pos += 1;
                continue;
            }
            const int headerFollowed = startsAt(unit, remaining, header);
            if (headerFollowed < 0 || header > remaining) {
                break;
            }
            deliverPack();
            packFlag_ = PACK_PLAIN;
            if (headerFollowed == 0) {
                say(kBadUnit);
                pos += 1;
                continue;
            }
            collect(unit, header);
            pos += header;
            continue;
        }

        const size_t length = (size_t(unit[4]) << 8) | unit[5];
        // The unit size is kept in 16 bits, as the recorders' own reader does;
        // a size that wraps to 0 would never move the scan, so such a unit
        // counts as one not followed by a start code.
        const size_t size = (length + 6) & 0xFFFF;
        if (atEnd ? remaining < size : remaining < size + 6) {
            if (inputEnded) {
                say(kBadUnit);
                pos += 1;
                continue;
            }
            need_ = size + 6;
            break;
        }
        const int sizeFollowed = size == 0 ? 0 : startsAt(unit, remaining, size);
        if (sizeFollowed < 0) {
            break;
        }
        const bool followed = sizeFollowed == 1;
        if (id == 0xBB) {
            if (!followed) {
                say(kBadUnit);
                pos += 1;
                continue;
            }
            collect(unit, size);
            packFlag_ = PACK_SYSTEM;
            pos += size;
            continue;
        }
        if (id == 0xBC) {
            if (!followed) {
                say(kBadUnit);
                pos += 1;
                continue;
            }
            // a map too short to hold its first entry leaves the flag at 1
            const uint8_t streamType = mpegps::mapFirstStreamType(unit, size);
            packFlag_ = streamType == mpegps::kStreamTypeH264    ? PACK_MAP_H264
                        : streamType == mpegps::kStreamTypeMpeg4 ? PACK_MAP_MPEG4
                                                                 : PACK_SYSTEM;
            collect(unit, size);
            pos += size;
            continue;
        }
        if (id == 0xBD) {
            if (followed) {
                collect(unit, size);
                pos += size;
                continue;
            }
            say(kBadUnit);
            // and on as any PES packet
        } else if (isPassedOver(id)) {
            pos += 1;
            continue;
        }

        const size_t packet = length + 6;
        if (atEnd ? remaining < packet : remaining < length + 10) {
            if (inputEnded) {
                say(kBadUnit);
                pos += 1;
                continue;
            }
            need_ = length + 10;
            break;
        }
        const int packetFollowed = startsAt(unit, remaining, packet);
        if (packetFollowed < 0) {
            break;
        }
        if (packetFollowed == 0) {
            say(kBadUnit);
            pos += 1;
            continue;
        }
        if (unit[7] & 0xC0) {
            lastPesTimeMs_ = mpegps::clockMs(mpegps::ptsValue(unit + 9));
        }
        const size_t payloadAt = 9 + size_t(unit[8]);
        if (id == kVideoId) {
            // a header that leaves no payload contributes none
            if (payloadAt < packet) {
                gather(video_, videoDropping_, kVideoTooLarge, unit + payloadAt, packet - payloadAt);
            }
            collect(unit, packet);
        } else if (id == kAudioId) {
            long payload = long(length) - long(unit[8]) - 3;
            if (payload <= 0) {
                // The recorders' fallback length L - 13 would reach past the
                // packet (and past the input); it is cut at the packet's end.
                payload = std::min(long(length) - 13, long(packet) - long(payloadAt));
            }
            if (payload > 0) {
                gather(audio_, audioDropping_, kAudioTooLarge, unit + payloadAt, size_t(payload));
            }
        }
        pos += packet;
        consumed = pos;
    }
    consumed = pos;
}

void CMpeg2Demux::deliverPack() {
    deliverFrames();
    packHeadLength_ = 0;
}

void CMpeg2Demux::deliverFrames() {
    if (callback_ && video_.size() > 0) {
        uint8_t head[9] = {};
        std::memcpy(head, packHead_, packHeadLength_);
        callback_(kVideoId, video_.data(), video_.size(), mpegps::clockMs(mpegps::scrBase(head)), packFlag_);
    }
    video_.empty();
    videoDropping_ = false;
    if (callback_ && audio_.size() > 0) {
        callback_(kAudioId, audio_.data(), audio_.size(), lastPesTimeMs_, 0);
    }
    audio_.empty();
    audioDropping_ = false;
}

void CMpeg2Demux::collect(const uint8_t* unit, size_t length) {
    const size_t take = std::min(length, sizeof packHead_ - packHeadLength_);
    std::memcpy(packHead_ + packHeadLength_, unit, take);
    packHeadLength_ += take;
}

void CMpeg2Demux::gather(CBuffer& buffer, bool& dropping, const char* warning, const uint8_t* payload, size_t length) {
    if (dropping) {
        return;
    }
    if (length > size_t(kMaxFrameBytes - buffer.size())) {
        // a frame without its end is of no use: drop what the pack gathered
        say(warning);
        buffer.empty();
        dropping = true;
        return;
    }
    buffer.append(payload, int32_t(length));
}

void CMpeg2Demux::dropHeldInput() {
    say(kInputTooLarge);
    startAfresh();
}

void CMpeg2Demux::startAfresh() {
    input_.empty();
    video_.empty();
    audio_.empty();
    videoDropping_ = false;
    audioDropping_ = false;
    packHeadLength_ = 0;
    packFlag_ = PACK_PLAIN;
    need_ = 0;
}

}  // namespace hik

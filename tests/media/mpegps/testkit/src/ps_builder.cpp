/*
 * Builds program streams byte by byte for tests: PsBuilder appends pack headers, a system header,
 * a stream map, PES packets and padding to bytes, each method returning the builder so calls
 * chain. MakeHikStream combines these into a stream with a fixed leading header and one pack per
 * frame, fed by FakeVideo's synthetic access units. MuxStream instead runs the library's own muxer
 * and collects what its callback receives.
 */
#include <pstest/ps_builder.h>

#include <algorithm>

#include <mpegps/ps_muxer.h>

namespace pstest {

PsBuilder& PsBuilder::pack(uint64_t scr, int stuffing) {
    // The 33-bit SCR is spread over five bytes between marker bits; the low three bits of the last
    // byte hold the stuffing count, so only 0 to 7 fit.
    raw({0x00, 0x00, 0x01, 0xBA, uint8_t(0x44 | ((scr >> 27) & 0x38) | ((scr >> 28) & 0x03)), uint8_t(scr >> 20),
         uint8_t(((scr >> 12) & 0xF8) | 0x04 | ((scr >> 13) & 0x03)), uint8_t(scr >> 5),
         uint8_t(((scr << 3) & 0xF8) | 0x04), 0x01, 0x01, 0x89, 0xC3, uint8_t(0xF8 | stuffing)});
    for (int i = 0; i < stuffing; ++i) {
        bytes.push_back(0xFF);
    }
    return *this;
}

PsBuilder& PsBuilder::systemHeader() {
    return raw(
        {0x00, 0x00, 0x01, 0xBB, 0x00, 0x0C, 0x80, 0x01, 0x01, 0x04, 0xE1, 0xFF, 0xE0, 0xE0, 0x80, 0xC0, 0xC0, 0x20});
}

PsBuilder& PsBuilder::map(uint8_t firstStreamType) {
    // no program descriptors, two entries without descriptors, CRC not checked
    return raw({0x00, 0x00, 0x01, 0xBC, 0x00, 0x12, 0xE0, 0xFF, 0x00, 0x00, 0x00, 0x08, firstStreamType,
                0xE0, 0x00, 0x00, 0x0F, 0xC0, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44});
}

PsBuilder& PsBuilder::pes(uint8_t id, const std::vector<uint8_t>& payload, int64_t pts) {
    // With pts >= 0 the header data is the five PTS bytes and the flag byte is 0x80; a negative
    // pts means no time stamp.
    const size_t headerData = pts >= 0 ? 5 : 0;
    // Length counts the three header bytes after it, the header data and the payload: 100 payload
    // bytes with a PTS give 108; the field is 16 bits, and MakeHikStream's 60000-byte pieces stay
    // below that.
    const size_t length = 3 + headerData + payload.size();
    raw({0x00, 0x00, 0x01, id, uint8_t(length >> 8), uint8_t(length), 0x80, uint8_t(pts >= 0 ? 0x80 : 0x00),
         uint8_t(headerData)});
    if (pts >= 0) {
        const uint64_t p = uint64_t(pts);
        // The 33 PTS bits go into three groups, 32-30, 29-15 and 14-0, each followed by a marker
        // bit; 0x21 carries the prefix and first marker.
        raw({uint8_t(0x21 | ((p >> 29) & 0x0E)), uint8_t(p >> 22), uint8_t(((p >> 14) & 0xFE) | 1), uint8_t(p >> 7),
             uint8_t(((p << 1) & 0xFE) | 1)});
    }
    return raw(payload);
}

PsBuilder& PsBuilder::raw(const std::vector<uint8_t>& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
}

PsBuilder& PsBuilder::padding(size_t size) {
    // size is the whole packet including its six-byte start code and length, so 100 gives length
    // 94 and 94 bytes of 0xFF.
    const size_t length = size - 6;
    raw({0x00, 0x00, 0x01, 0xBE, uint8_t(length >> 8), uint8_t(length)});
    bytes.insert(bytes.end(), length, 0xFF);
    return *this;
}

std::vector<uint8_t> PackHeader(int64_t timeMs) {
    // Milliseconds to the 90 kHz clock: 40 ms gives SCR 3600.
    return PsBuilder().pack(uint64_t(timeMs) * 90).bytes;
}

std::vector<uint8_t> MakeHikStream(const std::vector<PsFrame>& frames) {
    // header bytes as a Hikvision recorder writes them
    PsBuilder stream;
    stream.raw({0x49, 0x4D, 0x4B, 0x48, 0x01, 0x01, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00,
                0x10, 0x71, 0x01, 0x10, 0x40, 0x1F, 0x00, 0x00, 0x00, 0xFA, 0x00, 0x00});
    // The leading header is padded with zeros to 40 bytes before the first pack.
    stream.bytes.resize(40, 0);
    for (const PsFrame& f : frames) {
        stream.pack(uint64_t(f.timeMs) * 90);
        // Only key frames get a stream map ahead of their PES packets.
        if (f.key) {
            stream.map(0x1B);
        }
        // only the first packet of a frame carries its PTS
        const std::size_t maxChunk = 60000;
        std::size_t done = 0;
        do {
            // do/while emits at least one packet, even for an empty payload; 130000 bytes become
            // 60000, 60000 and 10000.
            const std::size_t n = std::min(maxChunk, f.payload.size() - done);
            const auto from = f.payload.begin() + std::ptrdiff_t(done);
            stream.pes(f.streamId, std::vector<uint8_t>(from, from + std::ptrdiff_t(n)),
                       done == 0 ? int64_t((uint64_t(f.timeMs) * 90) & ((uint64_t(1) << 33) - 1)) : -1);
            done += n;
        } while (done < f.payload.size());
    }
    return stream.bytes;
}

std::vector<uint8_t> FakeAccessUnit(bool key, int index, std::size_t size) {
    // A four-byte start code and a header byte chosen by key, then filler bytes with the top bit
    // set, so the body never contains 00 00 01.
    std::vector<uint8_t> au = {0x00, 0x00, 0x00, 0x01, uint8_t(key ? 0x65 : 0x41)};
    for (std::size_t i = 0; i < size; ++i) {
        au.push_back(uint8_t(0x80 | ((index + int(i)) & 0x7F)));
    }
    return au;
}

std::vector<PsFrame> FakeVideo(int count, int64_t startMs, int gop, std::size_t size) {
    std::vector<PsFrame> frames;
    for (int i = 0; i < count; ++i) {
        PsFrame f;
        // Frames are 40 ms apart, and every gop-th frame from the first is key; gop must not be
        // zero.
        f.timeMs = startMs + 40 * i;
        f.key = i % gop == 0;
        f.payload = FakeAccessUnit(f.key, i, size);
        frames.push_back(f);
    }
    return frames;
}

std::vector<uint8_t> MuxHikStream(const std::vector<AccessUnit>& units, int width, int height, int64_t firstMs,
                                  int64_t stepMs) {
    return MuxStream(PS_MUXER_HIK, units, width, height, firstMs, stepMs);
}

std::vector<uint8_t> MuxStream(int kind, const std::vector<AccessUnit>& units, int width, int height, int64_t firstMs,
                               int64_t stepMs) {
    std::vector<uint8_t> out;
    // A captureless lambda converts to the plain function pointer the muxer takes; out travels as
    // the user pointer.
    const auto append = [](const void* data, int32_t length, const PsFrameInfo*, void* user) -> int32_t {
        auto* to = static_cast<std::vector<uint8_t>*>(user);
        to->insert(to->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
        return 0;
    };
    IPsmuxer* muxer = CreatePsMuxer(append, &out, kind);
    for (std::size_t i = 0; i < units.size(); ++i) {
        PsFrameInfo info{};
        info.key = units[i].key ? 1 : 0;
        info.width = width;
        info.height = height;
        // Unit i gets firstMs + i*stepMs, so 1000, 1040, 1080 with a step of 40.
        info.timestampMs = firstMs + int64_t(i) * stepMs;
        muxer->InputFrame(units[i].bytes.data(), int32_t(units[i].bytes.size()), &info);
    }
    // Release comes before out is returned, so whatever the muxer writes during Release is
    // included.
    muxer->Release();
    return out;
}

}  // namespace pstest

#include <mpegps/pack_scanner.h>
#include <mpegps/ps_muxer.h>

#include <vector>

#include <gtest/gtest.h>
#include <pstest/demux_recorder.h>
#include <pstest/media_sample.h>
#include <pstest/ps_builder.h>

namespace {

using pstest::PsBuilder;

struct Found {
    uint64_t offset;
    uint64_t scr;
    bool key;
    uint8_t mapStreamType;

    bool operator==(const Found& o) const {
        return offset == o.offset && scr == o.scr && key == o.key && mapStreamType == o.mapStreamType;
    }
};

std::ostream& operator<<(std::ostream& out, const Found& f) {
    return out << "{" << f.offset << ", " << f.scr << ", " << f.key << ", " << int(f.mapStreamType) << "}";
}

// Every pack found, and the most the scanner held between two calls.
struct Scan {
    std::vector<Found> packs;
    std::size_t mostHeld = 0;
};

Scan scanAll(const std::vector<uint8_t>& bytes, const pstest::Chunking& chunking) {
    Scan scan;
    mpegps::PackScanner scanner([&scan](const mpegps::PackInfo& p) {
        scan.packs.push_back(Found{p.offset, p.scr, p.key, p.mapStreamType});
    });
    std::size_t at = 0;
    for (std::size_t index = 0; at < bytes.size(); ++index) {
        const std::size_t count = std::min(chunking.size(index), bytes.size() - at);
        scanner.feed(bytes.data() + at, count);
        at += count;
        scan.mostHeld = std::max(scan.mostHeld, scanner.held());
    }
    scanner.end();
    EXPECT_EQ(scanner.packs(), scan.packs.size());
    EXPECT_EQ(scanner.held(), 0u);
    return scan;
}

std::vector<uint8_t> payload(std::size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = uint8_t(0x80 | (seed + i * 7));
    }
    return bytes;
}

// What a pack looks like from outside, built with PsBuilder so that each
// case states where its packs begin.
struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<Found> expected;
};

std::vector<Case> cases() {
    std::vector<Case> all;
    {
        // a system header, a map of each video codec, stuffing, audio
        PsBuilder s;
        s.pack(900, 3).systemHeader().map(0x1B).pes(0xE0, payload(300, 1), 900).pes(0xC0, payload(50, 2));
        const uint64_t second = s.bytes.size();
        s.pack(1800).pes(0xE0, payload(70, 3));
        const uint64_t third = s.bytes.size();
        s.pack(2700).map(0x24).pes(0xE0, payload(90, 4));
        const uint64_t fourth = s.bytes.size();
        s.pack(3600).systemHeader().pes(0xE0, payload(10, 5));
        all.push_back(
            {"kinds of pack",
             s.bytes,
             {{0, 900, true, 0x1B}, {second, 1800, false, 0}, {third, 2700, true, 0x24}, {fourth, 3600, true, 0}}});
    }
    {
        // a pack header and a map inside PES payload are payload: the walk
        // goes along the units' lengths
        std::vector<uint8_t> inside = PsBuilder().pack(123456).map(0x24).bytes;
        inside.insert(inside.begin(), 0x55);
        PsBuilder s;
        s.pack(900).pes(0xE0, inside);
        const uint64_t second = s.bytes.size();
        s.pack(1800).pes(0xE0, inside);
        all.push_back({"start codes in payload", s.bytes, {{0, 900, false, 0}, {second, 1800, false, 0}}});
    }
    {
        // garbage ahead, a unit whose length leads nowhere, a pack header cut
        // short by the end
        PsBuilder s;
        s.raw(payload(333, 9));
        const uint64_t first = s.bytes.size();
        s.pack(900).raw({0x00, 0x00, 0x01, 0xE0, 0x00, 0x50}).raw(payload(20, 6));
        const uint64_t second = s.bytes.size();
        s.pack(1800).pes(0xE0, payload(40, 7)).raw({0x00, 0x00, 0x01, 0xBA, 0x44});
        all.push_back({"damage", s.bytes, {{first, 900, false, 0}, {second, 1800, false, 0}}});
    }
    {
        // the last unit ends exactly at the end of the input
        PsBuilder s;
        s.pack(900).map(0x1B);
        all.push_back({"map at the very end", s.bytes, {{0, 900, true, 0x1B}}});
    }
    all.push_back({"nothing but zeros", std::vector<uint8_t>(100000, 0), {}});
    return all;
}

TEST(PackScannerTest, SamePacksHoweverTheInputIsCut) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        for (const auto& chunking : pstest::chunkings()) {
            SCOPED_TRACE(chunking.name);
            const Scan scan = scanAll(c.bytes, chunking);
            EXPECT_EQ(scan.packs, c.expected);
            EXPECT_LE(scan.mostHeld, mpegps::PackScanner::kMaxHeldBytes);
        }
    }
}

// Real pictures through our muxer: one pack per picture, found where the
// muxer's output calls began and with the times given to it; the map comes
// with the key pictures.
TEST(PackScannerTest, FindsEveryPackOfOurMuxer) {
    pstest::VideoParams wanted;
    wanted.frames = 30;
    wanted.gop = 10;
    const auto units = pstest::encodeVideo(wanted);
    std::vector<Found> expected;
    std::vector<uint8_t> stream;
    IPsmuxer* muxer = CreatePsMuxer(
        [](const void* data, int32_t length, const PsFrameInfo*, void* user) -> int32_t {
            auto* out = static_cast<std::vector<uint8_t>*>(user);
            out->insert(out->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
            return 0;
        },
        &stream, PS_MUXER_GENERIC);
    for (std::size_t i = 0; i < units.size(); ++i) {
        PsFrameInfo info{};
        info.timestampMs = 5000 + int64_t(i) * 40;
        expected.push_back(
            Found{stream.size(), uint64_t(info.timestampMs) * 90, units[i].key, uint8_t(units[i].key ? 0x1B : 0)});
        ASSERT_EQ(0, muxer->InputFrame(units[i].bytes.data(), int32_t(units[i].bytes.size()), &info));
    }
    muxer->Release();
    for (const auto& chunking : pstest::chunkings()) {
        SCOPED_TRACE(chunking.name);
        EXPECT_EQ(scanAll(stream, chunking).packs, expected);
    }
}

// A unit announcing 65535 bytes whose end is not in yet is the most that is
// held, and the scanner starts afresh after end().
TEST(PackScannerTest, HoldsOneUnitAtMostAndStartsAfreshAfterTheEnd) {
    PsBuilder s;
    s.pack(900).pes(0xE0, payload(65535 - 3, 1));
    std::vector<Found> got;
    mpegps::PackScanner scanner([&got](const mpegps::PackInfo& p) {
        got.push_back(Found{p.offset, p.scr, p.key, p.mapStreamType});
    });
    scanner.feed(s.bytes.data(), s.bytes.size() - 1);
    EXPECT_EQ(scanner.held(), 65541u - 1);
    scanner.feed(s.bytes.data() + s.bytes.size() - 1, 1);
    EXPECT_LE(scanner.held(), mpegps::PackScanner::kMaxHeldBytes);
    scanner.end();
    scanner.feed(s.bytes.data(), s.bytes.size());
    scanner.end();
    EXPECT_EQ(got, (std::vector<Found>{{0, 900, false, 0}, {0, 900, false, 0}}));
}

}  // namespace

#include <mpegps/mpeg2_demux.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pstest/demux_recorder.h>
#include <pstest/ps_builder.h>

namespace {

using pstest::Delivery;
using pstest::PsBuilder;
using pstest::Recorder;

const std::string kBadUnit = "dmx: Warning in CMpeg2Demux::Demultiplex - ((*PDW & 0x00FFFFFF) != 0x00010000).";

std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = uint8_t(0x80 | (seed + i * 13));  // no start code inside
    }
    return bytes;
}

class StdoutCapture {
public:
    StdoutCapture() { testing::internal::CaptureStdout(); }
    std::string text() {
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
};

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) {
        ++n;
    }
    return n;
}

// Flags, times and the one-pack lag, the same for every way of chunking.
TEST(Mpeg2DemuxTest, PacksBecomeFramesOnePackLate) {
    const auto a = pattern(300, 1);
    const auto b = pattern(50, 2);
    const auto c = pattern(70, 3);
    const auto d = pattern(80, 4);
    const auto e = pattern(90, 5);
    PsBuilder stream;
    stream.pack(180, 3).systemHeader().map(0x1B).pes(0xE0, a, 900).pes(0xC0, b, 9000);
    stream.pack(179).pes(0xE0, c).pes(0xE1, pattern(20, 9)).pes(0xBD, pattern(30, 9));
    stream.pack(90000).map(0x10).pes(0xE0, d);
    stream.pack(90090).systemHeader().pes(0xE0, e);
    stream.pack(180000).map(0x02).pes(0xE0, a);
    stream.pack(270000).padding();
    const std::vector<Delivery> expected = {
        {0xE0, a, 2, hik::PACK_MAP_H264},  {0xC0, b, 100, 0},
        {0xE0, c, 1, hik::PACK_PLAIN},     {0xE0, d, 1000, hik::PACK_MAP_MPEG4},
        {0xE0, e, 1001, hik::PACK_SYSTEM}, {0xE0, a, 2000, hik::PACK_SYSTEM},
    };
    for (const auto& chunking : pstest::chunkings()) {
        SCOPED_TRACE(chunking.name);
        const pstest::Pass pass = pstest::demuxOnce(stream.bytes, chunking);
        EXPECT_EQ(pass.printed, "");
        EXPECT_EQ(pass.recorder.got, expected);
    }
}

TEST(Mpeg2DemuxTest, IncompleteInputWaits) {
    PsBuilder stream;
    stream.pack(900).pes(0xE0, pattern(400, 1)).pack(1800).pes(0xE0, pattern(200, 2));
    hik::CMpeg2Demux demux;
    Recorder recorder;
    demux.SetEsCBK(recorder.callback());
    // up to the middle of the second pack's PES packet: the first pack's
    // frame needs the second pack header and 141 bytes from it
    const size_t secondPack = 14 + 9 + 400;
    EXPECT_EQ(demux.AddData(stream.bytes.data(), int32_t(secondPack + 140)), 0);
    EXPECT_TRUE(recorder.got.empty());
    EXPECT_EQ(demux.AddData(stream.bytes.data() + secondPack + 140, 1), 0);
    ASSERT_EQ(recorder.got.size(), 1u);
    EXPECT_EQ(recorder.got[0].data, pattern(400, 1));
}

// 140 bytes or fewer are never looked at, not even to warn.
TEST(Mpeg2DemuxTest, ShortInputIsNotExamined) {
    PsBuilder stream;
    stream.raw({0x00, 0x00, 0x01, 0xBB, 0x00, 0x06}).raw(pattern(200, 7));
    hik::CMpeg2Demux demux;
    StdoutCapture out;
    EXPECT_EQ(demux.AddData(stream.bytes.data(), 140), 0);
    EXPECT_EQ(demux.AddData(stream.bytes.data() + 140, 1), 0);
    EXPECT_EQ(out.text(), kBadUnit);
}

TEST(Mpeg2DemuxTest, AddDataResults) {
    hik::CMpeg2Demux demux;
    const uint8_t byte = 0;
    {
        StdoutCapture out;
        EXPECT_EQ(demux.AddData(nullptr, 10), -1);
        EXPECT_EQ(demux.AddData(&byte, -1), -1);
        EXPECT_EQ(
            out.text(),
            "dmx: Error in CMpeg2Demux::AddData - invalid data.dmx: Error in CMpeg2Demux::AddData - invalid data.");
    }
    {
        StdoutCapture out;
        EXPECT_EQ(demux.AddData(&byte, 0), -1);
        EXPECT_EQ(out.text(), "dmx: Error in CMpeg2Demux::AddData - error demultiplexing.");
    }
    {
        StdoutCapture out;
        EXPECT_EQ(demux.AddData(&byte, 1), 0);
        EXPECT_EQ(demux.AddData(&byte, 0), 0);  // one byte is held
        EXPECT_EQ(demux.Demultiplex(), 1);
        EXPECT_EQ(out.text(), "");
    }
    hik::CMpeg2Demux empty;
    EXPECT_EQ(empty.Demultiplex(), 0);
}

// Garbage is skipped silently; a unit whose length does not land on a start
// code is warned about and the scan moves on by one byte, so the next good
// pack is found again.
TEST(Mpeg2DemuxTest, ResynchronisesAfterGarbageAndBrokenUnits) {
    const auto a = pattern(100, 1);
    const auto b = pattern(100, 2);
    PsBuilder stream;
    stream.raw(pattern(333, 5)).pack(900).pes(0xE0, a);
    stream.pack(1800).raw({0x00, 0x00, 0x01, 0xE0, 0x00, 0x50}).raw(pattern(200, 6));  // length lands nowhere
    stream.pack(2700).pes(0xE0, b).raw({0x00, 0x00, 0x01, 0xBA}).raw(pattern(16, 3));  // pack header not followed
    stream.pack(3600).padding();
    for (const auto& chunking : pstest::chunkings()) {
        SCOPED_TRACE(chunking.name);
        const pstest::Pass pass = pstest::demuxOnce(stream.bytes, chunking);
        EXPECT_EQ(pass.printed, kBadUnit + kBadUnit);
        const std::vector<Delivery> expected = {{0xE0, a, 10, 0}, {0xE0, b, 30, 0}};
        EXPECT_EQ(pass.recorder.got, expected);
    }
}

// Video gathered before the first pack header (a stream joined in the middle
// of a pack) goes out at that header, timed from bytes 4 to 8 of its first unit.
TEST(Mpeg2DemuxTest, VideoBeforeTheFirstPackHeader) {
    const auto a = pattern(13, 1);
    PsBuilder stream;
    stream.pes(0xE0, a).pack(900).padding();
    hik::CMpeg2Demux demux;
    Recorder recorder;
    demux.SetEsCBK(recorder.callback());
    pstest::feed(demux, stream.bytes, pstest::chunkings()[0]);
    // bytes 4..8 are 00 10 80 00 00: read as an SCR that is 0x1080000 ticks
    ASSERT_EQ(recorder.got.size(), 1u);
    EXPECT_EQ(recorder.got[0].timeMs, 0x1080000u / 90);
    EXPECT_EQ(recorder.got[0].data, a);
}

TEST(Mpeg2DemuxTest, OddUnits) {
    // a map too short to hold its first entry leaves the flag at 1
    PsBuilder shortMap;
    shortMap.pack(900).raw({0x00, 0x00, 0x01, 0xBC, 0x00, 0x06, 0xE0, 0xFF, 0x00, 0x04, 0x00, 0x00});
    shortMap.pes(0xE0, pattern(10, 1)).pack(1800).padding();
    // a header data length that leaves no payload gives no video; an audio
    // packet of the same kind would read past its end with the recorders'
    // fallback length, which is cut at the packet's end
    PsBuilder noPayload;
    noPayload.pack(900).raw({0x00, 0x00, 0x01, 0xE0, 0x00, 0x05, 0x80, 0x00, 0x10, 0x11, 0x22});
    noPayload.raw({0x00, 0x00, 0x01, 0xC0, 0x00, 0xFA, 0x80, 0x00, 0xFF}).raw(pattern(250 - 3, 1));
    noPayload.pack(1800).padding(141);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<Delivery> expected;
    } cases[] = {
        {"short map", shortMap.bytes, {{0xE0, pattern(10, 1), 10, hik::PACK_SYSTEM}}},
        {"no payload", noPayload.bytes, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // the caller's bytes are scanned where they lie: an exact heap block
        // lets the sanitizer see any read past them
        std::unique_ptr<uint8_t[]> exact(new uint8_t[c.bytes.size()]);
        std::copy(c.bytes.begin(), c.bytes.end(), exact.get());
        hik::CMpeg2Demux demux;
        Recorder recorder;
        demux.SetEsCBK(recorder.callback());
        EXPECT_EQ(demux.AddData(exact.get(), int32_t(c.bytes.size())), 0);
        EXPECT_EQ(recorder.got, c.expected);
    }
}

// A system header, map or private packet whose length field is 0xFFFA has a
// 16-bit unit size of 0; it must not hold the scan in place.
TEST(Mpeg2DemuxTest, UnitSizeThatWrapsToZeroMovesOn) {
    for (const uint8_t id : {0xBB, 0xBC, 0xBD}) {
        SCOPED_TRACE(int(id));
        const auto a = pattern(64, 1);
        PsBuilder stream;
        // a private packet goes on as a PES packet, which waits for 65540 bytes
        stream.pack(900).pes(0xE0, a).raw({0x00, 0x00, 0x01, id, 0xFF, 0xFA}).raw(pattern(70000, 2));
        stream.pack(1800).padding();
        hik::CMpeg2Demux demux;
        Recorder recorder;
        demux.SetEsCBK(recorder.callback());
        StdoutCapture out;
        EXPECT_EQ(demux.AddData(stream.bytes.data(), int32_t(stream.bytes.size())), 0);
        // a private packet is warned about again each time the scan comes back
        // to it while the PES packet it is taken for waits for its bytes
        if (id == 0xBD) {
            EXPECT_GE(count(out.text(), kBadUnit), 2u);
        } else {
            EXPECT_EQ(count(out.text(), kBadUnit), 1u);
        }
        ASSERT_EQ(recorder.got.size(), 1u);
        EXPECT_EQ(recorder.got[0].data, a);
    }
}

// A receiver that fails once gets the same frame again at the next AddData;
// nothing is lost.
TEST(Mpeg2DemuxTest, FailedDeliveryIsRetried) {
    const auto a = pattern(100, 1);
    const auto b = pattern(100, 2);
    PsBuilder first;
    first.pack(900).pes(0xE0, a).pack(1800).pes(0xE0, b);
    PsBuilder rest;
    rest.pack(2700).padding();
    hik::CMpeg2Demux demux;
    Recorder recorder;
    recorder.failNext(1);
    demux.SetEsCBK(recorder.callback());
    StdoutCapture out;
    // more than 140 bytes behind the second pack header
    first.padding();
    EXPECT_EQ(demux.AddData(first.bytes.data(), int32_t(first.bytes.size())), 0);
    EXPECT_TRUE(recorder.got.empty());
    EXPECT_EQ(demux.AddData(rest.bytes.data(), int32_t(rest.bytes.size())), 0);
    EXPECT_EQ(out.text(), "dmx: Error in CMpeg2Demux::Demultiplex call...");
    const std::vector<Delivery> expected = {{0xE0, a, 10, 0}, {0xE0, b, 20, 0}};
    EXPECT_EQ(recorder.got, expected);
}

// However large the chunk, a failed delivery is tried once per AddData; the
// rest of the chunk waits.
TEST(Mpeg2DemuxTest, FailedDeliveryTriedOncePerChunk) {
    PsBuilder stream;
    for (int i = 0; i < 40; ++i) {
        stream.pack(900 * uint64_t(i + 1)).pes(0xE0, pattern(30000, uint8_t(i)));
    }
    stream.pack(90000).padding();
    hik::CMpeg2Demux demux;
    Recorder recorder;
    recorder.failNext(1);
    demux.SetEsCBK(recorder.callback());
    StdoutCapture out;
    EXPECT_EQ(demux.AddData(stream.bytes.data(), int32_t(stream.bytes.size())), 0);
    EXPECT_EQ(out.text(), "dmx: Error in CMpeg2Demux::Demultiplex call...");
    EXPECT_TRUE(recorder.got.empty());
    const uint8_t none = 0;
    EXPECT_EQ(demux.AddData(&none, 0), 0);
    ASSERT_EQ(recorder.got.size(), 40u);
    EXPECT_EQ(recorder.got[39].data, pattern(30000, 39));
}

// A pack stream whose receiver never accepts piles up input only to the
// bound; then input and pending pack are dropped and the scan starts afresh.
TEST(Mpeg2DemuxTest, FailingReceiverDoesNotPileUpInput) {
    PsBuilder pack;
    pack.pack(900).pes(0xE0, pattern(60000, 1));
    hik::CMpeg2Demux demux;
    Recorder recorder;
    bool failing = true;
    recorder.before = [&failing](const Delivery&) {
        if (failing) {
            throw std::runtime_error("receiver failed");
        }
    };
    demux.SetEsCBK(recorder.callback());
    StdoutCapture out;
    for (int i = 0; i < 100; ++i) {  // about 6 MB
        ASSERT_EQ(demux.AddData(pack.bytes.data(), int32_t(pack.bytes.size())), 0);
    }
    const std::string text = out.text();
    EXPECT_EQ(count(text, "dmx: Warning in CMpeg2Demux::AddData - unread input over 4194304 bytes dropped."), 1u);
    EXPECT_GT(count(text, "dmx: Error in CMpeg2Demux::Demultiplex call..."), 60u);
    EXPECT_TRUE(recorder.got.empty());
    // once the receiver takes frames again, they flow
    failing = false;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(demux.AddData(pack.bytes.data(), int32_t(pack.bytes.size())), 0);
    }
    EXPECT_GE(recorder.got.size(), 2u);
    for (const auto& delivery : recorder.got) {
        EXPECT_EQ(delivery.data, pattern(60000, 1));
    }
}

// Without pack headers video gathers only up to the bound; the rest of that
// pack is dropped with a warning and the next pack is whole again.
TEST(Mpeg2DemuxTest, VideoOfOnePackIsBounded) {
    const auto chunk = pattern(60000, 3);
    PsBuilder stream;
    stream.pack(900);
    for (int i = 0; i < 80; ++i) {  // 4.8 MB in one pack
        stream.pes(0xE0, chunk);
    }
    stream.pack(1800).pes(0xE0, chunk).pack(2700).padding();
    hik::CMpeg2Demux demux;
    Recorder recorder;
    demux.SetEsCBK(recorder.callback());
    StdoutCapture out;
    pstest::feed(demux, stream.bytes, pstest::chunkings()[2]);
    EXPECT_EQ(out.text(), "dmx: Warning in CMpeg2Demux::Demultiplex - video frame over 4194304 bytes dropped.");
    ASSERT_EQ(recorder.got.size(), 1u);
    EXPECT_EQ(recorder.got[0].data, chunk);
    EXPECT_EQ(recorder.got[0].timeMs, 20u);
}

TEST(Mpeg2DemuxTest, NoCallbackNoOutputAndCallbackReplaced) {
    PsBuilder stream;
    stream.pack(900).pes(0xE0, pattern(10, 1)).pack(1800).pes(0xE0, pattern(10, 2)).pack(2700).padding();
    hik::CMpeg2Demux demux;
    const size_t half = 14 + 19 + 14 + 19 + 140;  // the third pack header waits
    EXPECT_EQ(demux.AddData(stream.bytes.data(), int32_t(half)), 0);
    Recorder recorder;
    EXPECT_EQ(demux.SetEsCBK(recorder.callback()), 0);
    EXPECT_EQ(demux.AddData(stream.bytes.data() + half, int32_t(stream.bytes.size() - half)), 0);
    ASSERT_EQ(recorder.got.size(), 1u);
    EXPECT_EQ(recorder.got[0].data, pattern(10, 2));
}

// Flush: a live feeder's "the input so far ends here", which hands the pack
// gathered so far out without waiting for the next pack header.

// Four pictures, one video PES each (a small one, shorter than the
// demultiplexer's look-ahead, among them), as a recorder sends them live.
struct LivePictures {
    std::vector<std::vector<uint8_t>> packs;
    std::vector<Delivery> frames;
};

LivePictures livePictures() {
    LivePictures live;
    const size_t sizes[] = {3000, 40, 900, 60000};
    for (int i = 0; i < 4; ++i) {
        const std::vector<uint8_t> payload = pattern(sizes[i], uint8_t(i));
        PsBuilder pack;
        pack.pack(90000 + uint64_t(i) * 3600);
        if (i == 0) {
            pack.systemHeader().map(0x1B);
        }
        pack.pes(0xE0, payload, 90000 + i * 3600);
        live.packs.push_back(pack.bytes);
        live.frames.push_back({0xE0, payload, 1000 + uint64_t(i) * 40, i == 0 ? hik::PACK_MAP_H264 : hik::PACK_PLAIN});
    }
    return live;
}

// Each pack handed over in pieces of any size, then Flush: its picture comes
// out at once, and the next pack header adds nothing twice.
TEST(Mpeg2DemuxFlushTest, EachPictureComesOutAtTheEndOfItsInput) {
    const LivePictures live = livePictures();
    for (const auto& chunking : pstest::chunkings()) {
        SCOPED_TRACE(chunking.name);
        hik::CMpeg2Demux demux;
        Recorder recorder;
        demux.SetEsCBK(recorder.callback());
        StdoutCapture out;
        for (size_t i = 0; i < live.packs.size(); ++i) {
            pstest::feed(demux, live.packs[i], chunking);
            EXPECT_EQ(1, demux.Flush()) << "pack " << i;
            ASSERT_EQ(i + 1, recorder.got.size()) << "pack " << i;
            EXPECT_EQ(live.frames[i], recorder.got.back()) << "pack " << i;
            // nothing is pending any more
            EXPECT_EQ(0, demux.Flush());
        }
        const std::vector<uint8_t> tail = PsBuilder().pack(200000).padding().bytes;
        ASSERT_EQ(0, demux.AddData(tail.data(), int32_t(tail.size())));
        EXPECT_EQ(live.frames, recorder.got);
        EXPECT_EQ("", out.text());
    }
}

// A Flush after every piece, wherever the pieces end, changes nothing but the
// moment of delivery: where the input ends inside a unit Flush waits.
TEST(Mpeg2DemuxFlushTest, FlushAfterEveryPieceGivesTheSameFrames) {
    const LivePictures live = livePictures();
    std::vector<uint8_t> stream;
    for (const auto& pack : live.packs) {
        stream.insert(stream.end(), pack.begin(), pack.end());
    }
    for (const auto& chunking : pstest::chunkings()) {
        SCOPED_TRACE(chunking.name);
        hik::CMpeg2Demux demux;
        Recorder recorder;
        demux.SetEsCBK(recorder.callback());
        StdoutCapture out;
        size_t at = 0;
        for (size_t index = 0; at < stream.size(); ++index) {
            const size_t count = std::min(chunking.size(index), stream.size() - at);
            ASSERT_EQ(0, demux.AddData(stream.data() + at, int32_t(count)));
            at += count;
            ASSERT_GE(demux.Flush(), 0);
        }
        EXPECT_EQ(live.frames, recorder.got);
        EXPECT_EQ("", out.text());
    }
}

TEST(Mpeg2DemuxFlushTest, InputEndingInsideAUnitWaits) {
    const LivePictures live = livePictures();
    const std::vector<uint8_t>& pack = live.packs[2];
    // cut inside the pack header, inside the PES header, inside the payload,
    // and one byte short of the end
    for (size_t cut : {size_t(5), size_t(20), size_t(400), pack.size() - 1}) {
        SCOPED_TRACE(cut);
        hik::CMpeg2Demux demux;
        Recorder recorder;
        demux.SetEsCBK(recorder.callback());
        ASSERT_EQ(0, demux.AddData(pack.data(), int32_t(cut)));
        EXPECT_EQ(0, demux.Flush());
        EXPECT_TRUE(recorder.got.empty());
        ASSERT_EQ(0, demux.AddData(pack.data() + cut, int32_t(pack.size() - cut)));
        EXPECT_EQ(1, demux.Flush());
        ASSERT_EQ(1u, recorder.got.size());
        EXPECT_EQ(live.frames[2], recorder.got[0]);
    }
}

// Junk after a packet is no boundary: Flush leaves it to the ordinary scan,
// which gives and prints what it gives without a Flush.
TEST(Mpeg2DemuxFlushTest, GarbageAtTheEndIsLeftToTheScan) {
    const LivePictures live = livePictures();
    std::vector<uint8_t> first = live.packs[0];
    const std::vector<uint8_t> junk = pattern(30, 7);
    first.insert(first.end(), junk.begin(), junk.end());
    first.insert(first.end(), live.packs[1].begin(), live.packs[1].end());
    first.insert(first.end(), junk.begin(), junk.end());
    const std::vector<uint8_t> next = PsBuilder().pack(200000).padding().bytes;
    std::vector<Delivery> got[2];
    std::string printed[2];
    for (int flush = 0; flush < 2; ++flush) {
        hik::CMpeg2Demux demux;
        Recorder recorder;
        demux.SetEsCBK(recorder.callback());
        StdoutCapture out;
        ASSERT_EQ(0, demux.AddData(first.data(), int32_t(first.size())));
        if (flush) {
            EXPECT_EQ(0, demux.Flush());
        }
        ASSERT_EQ(0, demux.AddData(next.data(), int32_t(next.size())));
        got[flush] = recorder.got;
        printed[flush] = out.text();
    }
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(printed[0], printed[1]);
}

// Audio gathered with the picture goes out with it; a PES of the same pack
// that comes after the Flush is a frame of its own, with the pack's time.
TEST(Mpeg2DemuxFlushTest, PackStaysOpenAfterAFlush) {
    const auto video = pattern(500, 1);
    const auto audio = pattern(200, 2);
    const auto late = pattern(300, 3);
    const std::vector<uint8_t> first = PsBuilder().pack(900).pes(0xE0, video, 900).pes(0xC0, audio, 1800).bytes;
    const std::vector<uint8_t> second = PsBuilder().pes(0xE0, late).pack(9000).padding().bytes;
    hik::CMpeg2Demux demux;
    Recorder recorder;
    demux.SetEsCBK(recorder.callback());
    ASSERT_EQ(0, demux.AddData(first.data(), int32_t(first.size())));
    EXPECT_EQ(1, demux.Flush());
    ASSERT_EQ(0, demux.AddData(second.data(), int32_t(second.size())));
    const std::vector<Delivery> expected = {
        {0xE0, video, 10, hik::PACK_PLAIN}, {0xC0, audio, 20, 0}, {0xE0, late, 10, hik::PACK_PLAIN}};
    EXPECT_EQ(expected, recorder.got);
}

TEST(Mpeg2DemuxFlushTest, FailedDeliveryStaysPending) {
    const LivePictures live = livePictures();
    hik::CMpeg2Demux demux;
    Recorder recorder;
    demux.SetEsCBK(recorder.callback());
    recorder.failNext(1);
    StdoutCapture out;
    ASSERT_EQ(0, demux.AddData(live.packs[0].data(), int32_t(live.packs[0].size())));
    EXPECT_EQ(-1, demux.Flush());
    EXPECT_TRUE(recorder.got.empty());
    EXPECT_EQ(1, demux.Flush());
    EXPECT_EQ(std::vector<Delivery>{live.frames[0]}, recorder.got);
    EXPECT_EQ("dmx: Error in CMpeg2Demux::Flush call...", out.text());
}

TEST(Mpeg2DemuxFlushTest, NothingHeld) {
    hik::CMpeg2Demux demux;
    Recorder recorder;
    demux.SetEsCBK(recorder.callback());
    EXPECT_EQ(0, demux.Flush());
    EXPECT_TRUE(recorder.got.empty());
}

}  // namespace

namespace {

// EndOfInput: a file reader's "no more input", which hands the last pack out.

TEST(Mpeg2DemuxEndTest, LastPackComesOutAtTheEnd) {
    const auto a = pattern(300, 1);
    const auto b = pattern(20, 2);  // shorter than the look-ahead
    const auto c = pattern(40, 3);
    PsBuilder whole;
    whole.pack(900).map(0x1B).pes(0xE0, a).pack(1800).pes(0xE0, b).pes(0xC0, c, 1800);
    // a unit cut short by the end is damage: warned about, and what came
    // before it in the pack still goes out
    PsBuilder cut;
    cut.pack(900).pes(0xE0, a).raw({0x00, 0x00, 0x01, 0xE0, 0x01, 0x00, 0x80, 0x00, 0x00}).raw(pattern(21, 5));
    // garbage at the end is what it is anywhere: the unit before it does not
    // land on a start code
    PsBuilder garbage;
    garbage.pack(900).pes(0xE0, b).pack(1800).pes(0xE0, a).raw(pattern(100, 4));
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<Delivery> expected;
        std::string printed;
    } cases[] = {
        {"whole", whole.bytes, {{0xE0, a, 10, hik::PACK_MAP_H264}, {0xE0, b, 20, 0}, {0xC0, c, 20, 0}}, ""},
        {"cut short", cut.bytes, {{0xE0, a, 10, 0}}, kBadUnit},
        {"garbage", garbage.bytes, {{0xE0, b, 10, 0}}, kBadUnit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& chunking : pstest::chunkings()) {
            SCOPED_TRACE(chunking.name);
            // the caller's bytes lie in an exact heap block, so that the
            // sanitizer sees a read past the end of the input
            const pstest::Pass pass = pstest::demuxOnce(c.bytes, chunking, true);
            EXPECT_EQ(pass.recorder.got, c.expected);
            EXPECT_EQ(pass.printed, c.printed);
        }
    }
}

// After the end the demultiplexer takes a new stream as a new one would;
// the results say whether anything went out.
TEST(Mpeg2DemuxEndTest, ResultsAndAFreshStart) {
    const auto a = pattern(100, 1);
    const std::vector<uint8_t> stream = PsBuilder().pack(900).map(0x1B).pes(0xE0, a, 900).bytes;
    hik::CMpeg2Demux demux;
    Recorder recorder;
    demux.SetEsCBK(recorder.callback());
    EXPECT_EQ(demux.EndOfInput(), 0);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(demux.AddData(stream.data(), int32_t(stream.size())), 0);
        EXPECT_EQ(demux.EndOfInput(), 1);
        EXPECT_EQ(demux.EndOfInput(), 0);
    }
    const std::vector<Delivery> expected = {{0xE0, a, 10, hik::PACK_MAP_H264}, {0xE0, a, 10, hik::PACK_MAP_H264}};
    EXPECT_EQ(recorder.got, expected);
}

TEST(Mpeg2DemuxEndTest, FailedDeliveryStaysPending) {
    const auto a = pattern(100, 1);
    const std::vector<uint8_t> stream = PsBuilder().pack(900).pes(0xE0, a).bytes;
    hik::CMpeg2Demux demux;
    Recorder recorder;
    demux.SetEsCBK(recorder.callback());
    recorder.failNext(1);
    StdoutCapture out;
    ASSERT_EQ(demux.AddData(stream.data(), int32_t(stream.size())), 0);
    EXPECT_EQ(demux.EndOfInput(), -1);
    EXPECT_TRUE(recorder.got.empty());
    EXPECT_EQ(demux.EndOfInput(), 1);
    EXPECT_EQ(recorder.got, (std::vector<Delivery>{{0xE0, a, 10, 0}}));
    EXPECT_EQ(out.text(), "dmx: Error in CMpeg2Demux::EndOfInput call...");
}

}  // namespace

// Flush: a live feeder's "the input so far ends here", which hands the pack
// gathered so far out without waiting for the next pack header.
#include <mpegps/mpeg2_demux.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pstest/demux_recorder.h>
#include <pstest/ps_builder.h>

namespace {

using pstest::Delivery;
using pstest::PsBuilder;
using pstest::Recorder;

std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = uint8_t(0x80 | (seed + i * 13));  // no start code inside
    }
    return bytes;
}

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

class StdoutCapture {
public:
    StdoutCapture() { testing::internal::CaptureStdout(); }
    std::string text() {
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
};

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

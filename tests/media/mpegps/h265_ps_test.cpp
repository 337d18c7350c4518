// H.265 in program streams: both muxers write it with stream type 0x24, and
// the demultiplexer hands out the access units FFmpeg's parser finds in the
// same file, byte for byte, however the file is cut into chunks.

#include <mpegps/mpeg2_demux.h>
#include <mpegps/ps_muxer.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pstest/demux_recorder.h>
#include <pstest/media_sample.h>
#include <pstest/ps_builder.h>
#include <pstest/stream_files.h>
#include <pstest/tool_runs.h>

namespace {

using pstest::Delivery;

const std::vector<pstest::AccessUnit>& x265Units() {
    static const std::vector<pstest::AccessUnit> units = [] {
        pstest::VideoParams wanted;
        wanted.encoder = "libx265";
        wanted.preset = "ultrafast";
        wanted.width = 320;
        wanted.height = 240;
        wanted.frames = 40;
        wanted.gop = 15;
        return pstest::encodeVideo(wanted);
    }();
    return units;
}

std::vector<uint8_t> muxed(int kind, const std::vector<pstest::AccessUnit>& units, int64_t firstMs) {
    return pstest::MuxStream(kind, units, 320, 240, firstMs);
}

std::vector<uint8_t> joined(const std::vector<Delivery>& deliveries) {
    std::vector<uint8_t> all;
    for (const auto& delivery : deliveries) {
        all.insert(all.end(), delivery.data.begin(), delivery.data.end());
    }
    return all;
}

// What FFmpeg makes of a program stream: its elementary stream, cut into
// access units by its parser.
std::vector<std::vector<uint8_t>> ffmpegUnits(const std::string& name, const std::vector<uint8_t>& stream) {
    const std::vector<uint8_t> hevc = pstest::FfmpegHevcOf(pstest::WriteFile(name + ".ps", stream));
    const std::vector<size_t> sizes = pstest::FfprobeHevcUnitSizes(pstest::WriteFile(name + ".hevc", hevc));
    std::vector<std::vector<uint8_t>> units;
    size_t at = 0;
    for (size_t size : sizes) {
        if (at + size > hevc.size()) {
            ADD_FAILURE() << "ffprobe's units run past ffmpeg's stream";
            break;
        }
        units.emplace_back(hevc.begin() + long(at), hevc.begin() + long(at + size));
        at += size;
    }
    EXPECT_EQ(at, hevc.size());
    return units;
}

// Our muxers' files: the units FFmpeg finds, with the muxer's times, the
// map's flag on key pictures; GStreamer reads the same stream out of them.
TEST(H265ProgramStreamTest, MuxedUnitsComeBackAsFfmpegFindsThem) {
    const auto& units = x265Units();
    ASSERT_EQ(40u, units.size());
    for (const int kind : {PS_MUXER_HIK_H265, PS_MUXER_GENERIC_H265}) {
        SCOPED_TRACE(kind);
        const std::vector<uint8_t> stream = muxed(kind, units, 7000);
        const auto reference = ffmpegUnits("muxed" + std::to_string(kind), stream);
        ASSERT_EQ(units.size(), reference.size());
        for (const auto& chunking : pstest::chunkings()) {
            SCOPED_TRACE(chunking.name);
            const pstest::Pass pass = pstest::demuxOnce(stream, chunking, true);
            EXPECT_EQ("", pass.printed);
            const auto video = pass.recorder.of(0xE0);
            ASSERT_EQ(reference.size(), video.size());
            for (size_t i = 0; i < video.size(); ++i) {
                ASSERT_EQ(reference[i], video[i].data) << "unit " << i;
                EXPECT_EQ(uint64_t(7000 + 40 * i), video[i].timeMs) << "unit " << i;
                EXPECT_EQ(units[i].key ? hik::PACK_MAP_H265 : hik::PACK_PLAIN, video[i].flag) << "unit " << i;
            }
        }
        const std::vector<uint8_t> gstreamer =
            pstest::GstreamerHevcOf(pstest::TempDir() + "/muxed" + std::to_string(kind) + ".ps");
        if (gstreamer.empty()) {
            ADD_FAILURE() << "gst-launch-1.0 with mpegpsdemux is needed";
        } else {
            EXPECT_EQ(joined(pstest::demuxOnce(stream, pstest::chunkings()[0], true).recorder.of(0xE0)), gstreamer);
        }
    }
}

// A stream that is not cut one picture a pack: PES packets of 1000 bytes,
// three to a pack, with pictures running across packs. The access units are
// still FFmpeg's, each with the time of the pack it began in.
TEST(H265ProgramStreamTest, UnitsAcrossPacksAreFoundByTheirNalUnits) {
    std::vector<uint8_t> elementary;
    for (const auto& unit : x265Units()) {
        elementary.insert(elementary.end(), unit.bytes.begin(), unit.bytes.end());
    }
    pstest::PsBuilder stream;
    std::vector<uint64_t> packTimes;  // of each elementary byte's pack
    for (size_t at = 0, pes = 0; at < elementary.size(); ++pes) {
        if (pes % 3 == 0) {
            stream.pack(90 * (1000 + pes));
            if (pes == 0) {
                stream.systemHeader().map(0x24);
            }
        }
        const size_t take = std::min<size_t>(1000, elementary.size() - at);
        stream.pes(0xE0, std::vector<uint8_t>(elementary.begin() + long(at), elementary.begin() + long(at + take)));
        packTimes.insert(packTimes.end(), take, 1000 + pes - pes % 3);
        at += take;
    }
    const auto reference = ffmpegUnits("across", stream.bytes);
    ASSERT_EQ(x265Units().size(), reference.size());
    for (const auto& chunking : pstest::chunkings()) {
        SCOPED_TRACE(chunking.name);
        const pstest::Pass pass = pstest::demuxOnce(stream.bytes, chunking, true);
        EXPECT_EQ("", pass.printed);
        ASSERT_EQ(reference.size(), pass.recorder.got.size());
        size_t at = 0;
        for (size_t i = 0; i < reference.size(); ++i) {
            ASSERT_EQ(reference[i], pass.recorder.got[i].data) << "unit " << i;
            EXPECT_EQ(packTimes[at], pass.recorder.got[i].timeMs) << "unit " << i;
            EXPECT_EQ(i == 0 ? hik::PACK_MAP_H265 : hik::PACK_PLAIN, pass.recorder.got[i].flag) << "unit " << i;
            at += reference[i].size();
        }
    }
}

// Live: a Flush at the end of each pack hands its picture out at once; the
// demultiplexer never waits for the next picture.
TEST(H265ProgramStreamTest, FlushHandsEachPictureOutAtOnce) {
    const auto& units = x265Units();
    hik::CMpeg2Demux demux;
    pstest::Recorder recorder;
    demux.SetEsCBK(recorder.callback());
    for (size_t i = 0; i < 5; ++i) {
        const std::vector<pstest::AccessUnit> one(units.begin() + long(i), units.begin() + long(i + 1));
        std::vector<uint8_t> pack = muxed(PS_MUXER_GENERIC_H265, one, int64_t(i) * 40);
        if (i == 0) {
            // the map with the first picture names the codec for those after it
            ASSERT_TRUE(units[0].key);
        }
        ASSERT_EQ(0, demux.AddData(pack.data(), int32_t(pack.size())));
        EXPECT_EQ(1, demux.Flush());
        ASSERT_EQ(i + 1, recorder.got.size());
        EXPECT_EQ(units[i].bytes, recorder.got.back().data);
        EXPECT_EQ(0x24, demux.VideoStreamType());
    }
}

// A receiver that fails now and then gets every access unit once, in order.
TEST(H265ProgramStreamTest, FailedDeliveriesAreRetried) {
    const auto& units = x265Units();
    const std::vector<uint8_t> stream = muxed(PS_MUXER_HIK_H265, units, 0);
    hik::CMpeg2Demux demux;
    pstest::Recorder recorder;
    int calls = 0;
    recorder.before = [&calls](const Delivery&) {
        if (++calls % 3 == 0) {
            throw std::runtime_error("receiver failed");
        }
    };
    demux.SetEsCBK(recorder.callback());
    testing::internal::CaptureStdout();
    for (size_t at = 0; at < stream.size(); at += 700) {
        const size_t count = std::min<size_t>(700, stream.size() - at);
        ASSERT_EQ(0, demux.AddData(stream.data() + at, int32_t(count)));
    }
    for (int attempt = 0; attempt < 10 && demux.EndOfInput() != 0; ++attempt) {
    }
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(units.size(), recorder.got.size());
    // each picture after the muxer's delimiter
    std::vector<uint8_t> expected;
    for (const auto& unit : units) {
        expected.insert(expected.end(), {0x00, 0x00, 0x00, 0x01, 0x46, 0x01, 0x50, 0x00});
        expected.insert(expected.end(), unit.bytes.begin(), unit.bytes.end());
    }
    EXPECT_EQ(expected, joined(recorder.got));
    for (size_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ(uint64_t(40 * i), recorder.got[i].timeMs) << "unit " << i;
    }
}

// A unit over the bound is dropped with the same warning as a pack's video;
// the access units after it come out whole.
TEST(H265ProgramStreamTest, AnAccessUnitOverTheBoundIsDropped) {
    const auto& units = x265Units();
    std::vector<pstest::AccessUnit> some(units.begin(), units.begin() + 3);
    // a picture of 5 MB: its slice header, then bytes without start codes
    some[1].bytes.resize(5 << 20, 0x5A);
    const std::vector<uint8_t> stream = muxed(PS_MUXER_GENERIC_H265, some, 0);
    const pstest::Pass pass = pstest::demuxOnce(stream, pstest::chunkings()[2], true);
    EXPECT_EQ("dmx: Warning in CMpeg2Demux::Demultiplex - video frame over 4194304 bytes dropped.", pass.printed);
    ASSERT_EQ(2u, pass.recorder.got.size());
    // the first zero of a four-byte start code stays with the unit before, as
    // FFmpeg cuts
    std::vector<uint8_t> first = units[0].bytes;
    first.push_back(0);
    EXPECT_EQ(first, pass.recorder.got[0].data);
    EXPECT_EQ(std::vector<uint8_t>(units[2].bytes.begin() + 1, units[2].bytes.end()), pass.recorder.got[1].data);
}

}  // namespace

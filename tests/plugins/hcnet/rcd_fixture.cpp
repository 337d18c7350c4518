/*
 * Sets up the record tests' recorders and the clip they replay. It also cuts that clip into its
 * header and per-second slices to compare with what the plug-in delivers. SetUp runs
 * SimTest::SetUp first, which calls the overridden stream(). That call fills clip_ and
 * firstSecondEnd_ before any helper reads them.
 */
#include "rcd_fixture.h"

#include <pstest/ps_builder.h>

namespace hiktest {
namespace {

// searchWaits is how many "still searching" answers the recorder gives before each record. Each
// channel has two recordings of the looping clip.
std::string RecordingsJson(const std::string& streamPath, int port, int searchWaits) {
    return R"({"host": "10.2.0.1", "port": )" + std::to_string(port) + R"(, "users": {"admin": "12345"},
        "analogChannels": 4, "pacing": "fast", "searchWaits": )" +
           std::to_string(searchWaits) + R"(,
        "channels": {"*": {"main": ")" +
           streamPath +
           R"(", "recordings": [
            {"begin": "2024-05-01 10:00:00", "end": "2024-05-01 10:10:00"},
            {"begin": "2024-05-01 11:00:00", "end": "2024-05-01 11:00:03"}]}}})";
}

}  // namespace

void RcdTest::SetUp() {
    SimTest::SetUp();
    ASSERT_EQ(0, HikSim_AddDevice(RecordingsJson(streamPath_, 8002, 0).c_str())) << HikSim_LastMessage();
    ASSERT_EQ(0, HikSim_AddDevice(RecordingsJson(streamPath_, 8003, 3).c_str())) << HikSim_LastMessage();
}

std::vector<uint8_t> RcdTest::stream() {
    const auto frames = pstest::FakeVideo(50);
    clip_ = pstest::MakeHikStream(frames);
    // At 25 frames a second, the first 25 frames are the first second. A stream built from them
    // alone is the header plus their packs, so its length is the offset where the second second
    // begins.
    firstSecondEnd_ = pstest::MakeHikStream({frames.begin(), frames.begin() + 25}).size();
    return clip_;
}

OV::DevTime RcdTest::At(int hour, int minute, int second) {
    return OV::DevTime{2024, 5, 1, hour, minute, second};
}

std::vector<uint8_t> RcdTest::header() const {
    // The first 40 bytes are the stream header.
    return {clip_.begin(), clip_.begin() + 40};
}

// Rebuilds the clip with times moved on by passMs and reuses clip_'s offsets. This holds only
// while the shifted clip's packs keep the same sizes as clip_'s.
std::vector<uint8_t> RcdTest::firstSecond(int64_t passMs) const {
    const auto clip = pstest::MakeHikStream(pstest::FakeVideo(50, passMs));
    return {clip.begin() + 40, clip.begin() + std::ptrdiff_t(firstSecondEnd_)};
}

std::vector<uint8_t> RcdTest::secondSecond(int64_t passMs) const {
    const auto clip = pstest::MakeHikStream(pstest::FakeVideo(50, passMs));
    return {clip.begin() + std::ptrdiff_t(firstSecondEnd_), clip.end()};
}

}  // namespace hiktest

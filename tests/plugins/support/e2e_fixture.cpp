/*
 * Wraps FFmpeg's command-line tools and the core's live channel, download and search calls into
 * helpers for the plug-in end-to-end tests. Commands run through a shell pipe, and their standard
 * output is parsed into frame counts, per-picture hashes or decoder messages. CollectedFrames is
 * filled by the channel's callback under its mutex, and the test thread waits on its condition
 * variable until done() holds. PluginE2eTest brackets each test with OV::Init and OV::Fini, and
 * its checks compare what a channel delivered against FFmpeg's decoding of the clip.
 */
#include "e2e_fixture.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace ovtest {

// An unset variable gives an empty string rather than a null pointer, so callers can concatenate
// it or test empty() directly.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v == nullptr ? std::string() : std::string(v);
}

// Only standard output is captured, read in 4096-byte chunks until fread returns 0; pclose then
// waits for the command, and its exit status is ignored.
std::string run(const std::string& command) {
    std::string out;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    pclose(pipe);
    return out;
}

int frameCount(const std::string& file) {
    // ffprobe prints the first video stream's decoded frame count as a bare number; atoi turns
    // empty or non-numeric output into 0.
    return std::atoi(run("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames "
                         "-of csv=p=0 '" +
                         file + "'")
                         .c_str());
}

std::vector<std::string> pictureHashes(const std::string& file) {
    std::istringstream lines(run("ffmpeg -v error -i '" + file + "' -map 0:v:0 -f framemd5 -"));
    std::vector<std::string> hashes;
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line[0] != '#') {
            // Lines starting with '#' are framemd5's header; the hash follows the last comma. With
            // no comma, rfind gives npos and npos + 1 wraps to 0, so the whole line is kept.
            hashes.push_back(line.substr(line.rfind(',') + 1));
        }
    }
    return hashes;
}

// grep keeps only the lines tagged by the H.264 decoder, and `|| true` makes a run with no such
// lines end without error, giving "".
std::string decoderComplaints(const std::string& file) {
    // the null muxer's own complaints about the stream's time stamps are not
    // the decoder's
    return run("ffmpeg -v error -i '" + file + "' -map 0:v:0 -f null - 2>&1 | grep '^\\[h264' || true");
}

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses stop this from parsing as a function declaration; a file that cannot
    // be opened yields an empty vector.
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void saveBytes(const std::vector<uint8_t>& bytes, const std::string& path) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

OV::FrameCallback CollectedFrames::callback() {
    // Frames arriving after done() are dropped, so the counts stop at wanted. The frame is copied
    // while its payload is appended to bytes, so bytes is every kept payload in arrival order.
    return [this](OV::StreamFrame* f) {
        std::lock_guard<std::mutex> lock(mutex);
        if (done()) {
            return;
        }
        frames.push_back(*f);
        bytes.insert(bytes.end(), f->data, f->data + f->size);
        changed.notify_all();
    };
}

bool CollectedFrames::done() const {
    // Called only with mutex held. With byBytes, wanted 4096 is met by whichever frame takes the
    // total past 4095 bytes.
    return byBytes ? bytes.size() >= wanted : frames.size() >= wanted;
}

bool CollectedFrames::wait() {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate is checked before the first wait too, so frames that came before this call
    // still count.
    return changed.wait_for(lock, std::chrono::seconds(120), [this] { return done(); });
}

void PluginE2eTest::SetUp() {
    if (run("ffprobe -version").empty()) {
        GTEST_SKIP() << "ffprobe is not installed";
    }
    OV::Init();
}

void PluginE2eTest::TearDown() {
    OV::Fini();
}

std::string PluginE2eTest::simFolder() const {
    const std::string path = env(make_.simFileVariable);
    // Everything before the last '/': "/tmp/sim/a.sim" gives "/tmp/sim".
    return path.substr(0, path.rfind('/'));
}

void PluginE2eTest::collect(boost::shared_ptr<OV::LiveChan> chan, CollectedFrames& got) {
    // A failed ASSERT here only returns from this helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(chan);
    chan->SetCallback(got.callback(), OV::FrameCallback());
    ASSERT_EQ(0, chan->Start());
    ASSERT_TRUE(got.wait());
}

void PluginE2eTest::expectEveryPictureOfTheClip() {
    const std::string clip = env("OV_TEST_CLIP");
    const int pictures = frameCount(clip);
    ASSERT_GT(pictures, 0) << clip;

    CollectedFrames got;
    got.wanted = std::size_t(pictures);
    ASSERT_NO_FATAL_FAILURE(collect(OV::GetLiveH264Chan(&chan_), got));

    // the clip has 25 pictures a second: 0, 40, 80, ... ms
    for (std::size_t i = 0; i < got.frames.size(); ++i) {
        // Frame i must be stamped 40 * i, so the fourth frame is stamped 120.
        EXPECT_EQ(OV::FRAME_H264, got.frames[i].kind);
        EXPECT_EQ(int64_t(40 * i), got.frames[i].time) << i;
    }
    // frames is not empty here: collect succeeded only after at least pictures (> 0) frames
    // arrived.
    EXPECT_EQ(1, got.frames[0].key);
    const std::string out = simFolder() + "/live.h264";
    saveBytes(got.bytes, out);
    EXPECT_EQ(pictures, frameCount(out));
    const std::vector<std::string> expected = pictureHashes(clip);
    EXPECT_EQ(std::size_t(pictures), expected.size());
    EXPECT_EQ(expected, pictureHashes(out));
}

void PluginE2eTest::download(const OV::DevTime& from, const OV::DevTime& to, const std::string& out) {
    const boost::shared_ptr<VideoDevSDK> sdk = GetVideoDevSDK(chan_.type);
    ASSERT_TRUE(sdk);
    OvSmsDownloadByTimeOpt opt = {chan_.type, chan_.addr, chan_.user, chan_.passw, chan_.chan, from, to, out.c_str()};
    DownLoad record;
    ASSERT_EQ(0, sdk->DownloadByTime(&opt, record));
    float percent = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Polls every 20 ms until GetPos returns non-zero, the position reaches 100, or two minutes
    // pass; only exactly 100 passes.
    while (record.GetPos(percent) == 0 && percent < 100 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(100, percent) << out;
}

void PluginE2eTest::expectASearchWithoutACallbackIsAMissingOperation() {
    OV::QueryRcdOpt query;
    query.type = chan_.type;
    query.addr = chan_.addr;
    query.user = chan_.user;
    query.passw = chan_.passw;
    query.chan = chan_.chan;
    // the day of the example recorders' recordings
    query.start = OV::DevTime{2024, 5, 1, 0, 0, 0};
    query.end = OV::DevTime{2024, 5, 2, 0, 0, 0};
    try {
        OV::QueryRcd(&query);
        FAIL() << "no exception";
    } catch (const OV::ovnexception& e) {
        // Only ovnexception is caught; any other exception leaves the test as an error.
        EXPECT_EQ(OV::OVN_NO_OPERATION, e.code());
    }
}

}  // namespace ovtest

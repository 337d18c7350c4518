// Recordings of the simulated recorders through the vendor interface: search,
// playback to a callback and download by time.
#include <dhnetsdk/dhnet_sdk.h>
#include <dhnetsdk/dhsim_control.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <dhav/dhav_frame.h>

#include "dhav_sample.h"
#include "file_size_limit.h"

namespace {

// the layout the plug-in reads
static_assert(sizeof(DhRecordFile) == 196, "search record");
// Each offset is checked at compile time, so a reorder or a padding change in DhRecordFile fails
// the build here; begin at 136 and end at 160 are 24 bytes apart, six unsigned fields of a DhTime,
// and flag is the last of the 196 bytes.
static_assert(offsetof(DhRecordFile, size) == 132, "size");
static_assert(offsetof(DhRecordFile, begin) == 136, "begin");
static_assert(offsetof(DhRecordFile, end) == 160, "end");
static_assert(offsetof(DhRecordFile, flag) == 195, "flag");

// The recorder clock's 10:00:00, where the device file's first recording begins and where at(0)
// points; downloaded frames are stamped from it, not from the sample file's own stamps, which
// start at 1700000000.
const int64_t kTenAm = 1714557600;  // 2024-05-01 10:00:00

std::string tempPath(const std::string& name) {
    // The prefix keeps these files apart from those dhnet_sdk_test writes under the same names
    // into the same directory.
    return testing::TempDir() + "dhnet_record_test_" + name;
}

// 60 video frames at 25 a second (2.4 s), a key frame every 25.
std::vector<uint8_t> sampleStream() {
    // Payload sizes are 100 + (i * 53) % 900, so between 100 and 999 bytes; frame 20, for one,
    // gets 100 + 1060 % 900 = 260.
    return ovtest::dhavSampleStream(60, 1700000000u, [](int i) { return std::size_t(100 + i * 53 % 900); });
}

std::vector<uint8_t> readFile(const std::string& path) {
    // A file that cannot be opened reads as empty, which the size checks after it then catch.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The time stamps (ms) of a stream of whole frames; empty when it is not one.
std::vector<int64_t> frameTimes(const std::vector<uint8_t>& bytes) {
    std::vector<int64_t> times;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        dhav::FrameHeader h;
        // A short tail or a header the parser refuses discards everything, so a size check on the
        // result also checks that the bytes are whole frames.
        if (bytes.size() - pos < dhav::kHeaderSize || !dhav::ParseHeader(bytes.data() + pos, h)) {
            return {};
        }
        times.push_back(h.timeMs());
        // The next header follows this frame's header and its length of payload.
        pos += dhav::kHeaderSize + h.length;
    }
    return times;
}

DhTime at(int64_t secondsAfterTen) {
    // 36000 s is ten hours; at(3725), for one, is 39725 s past midnight, which gives 11:02:05.
    const int64_t s = 36000 + secondsAfterTen;
    return DhTime{2024, 5, 1, uint32_t(s / 3600), uint32_t(s / 60 % 60), uint32_t(s % 60)};
}

// Shared between the test thread and the thread that calls collect; every field is read and
// written under mutex, and changed is signalled after each block.
struct Collected {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<uint8_t> bytes;
    int64_t blocks = 0;
    // while set, the first block's delivery waits here, so a test can pause
    // a fast playback before it runs to the range's end
    bool holdFirst = false;
};

// Appends and counts the block under the lock, wakes waiters with the lock released, then parks
// the delivery thread for at most 20 s while holdFirst is set; with holdFirst clear the wait
// returns at once.
int32_t collect(int32_t, uint32_t, uint8_t* data, uint32_t size, void* user) {
    Collected* c = static_cast<Collected*>(user);
    {
        std::lock_guard<std::mutex> lock(c->mutex);
        c->bytes.insert(c->bytes.end(), data, data + size);
        ++c->blocks;
    }
    c->changed.notify_all();
    std::unique_lock<std::mutex> lock(c->mutex);
    c->changed.wait_for(lock, std::chrono::seconds(20), [c] { return !c->holdFirst; });
    return 1;
}

class DhnetRecordTest : public testing::Test {
protected:
    // The stream file must exist before DhSim_AddDevice, which opens it; the device has two
    // recordings, 0 to 10 s and 20 to 25 s after ten, the second flagged 1, leaving the 10 to 20 s
    // gap that the empty-search and no-record cases use.
    void SetUp() override {
        ASSERT_NE(0, CLIENT_Init(nullptr, nullptr));
        ASSERT_EQ(0, DhSim_Reset());
        const std::vector<uint8_t> stream = sampleStream();
        const std::string file = tempPath("stream.dhav");
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        std::fwrite(stream.data(), 1, stream.size(), f);
        std::fclose(f);
        const std::string json =
            "{\"host\": \"10.3.1.1\", \"users\": {\"admin\": \"admin\"}, \"channels\": 2, \"pacing\": \"fast\", "
            "\"streams\": {\"*\": {\"main\": \"" +
            file +
            "\", \"recordings\": ["
            "{\"begin\": \"2024-05-01 10:00:00\", \"end\": \"2024-05-01 10:00:10\"},"
            "{\"begin\": \"2024-05-01 10:00:20\", \"end\": \"2024-05-01 10:00:25\", \"flag\": 1}]}}}";
        // On a refused device file DhSim_LastMessage holds the reason, printed with the failure.
        ASSERT_EQ(0, DhSim_AddDevice(json.c_str())) << DhSim_LastMessage();
        DhDeviceInfo info = {};
        // A login id of 0 means refusal; every test uses loginId_ as its device from here on.
        loginId_ = CLIENT_Login("10.3.1.1", 37777, "admin", "admin", &info, nullptr);
        ASSERT_NE(0, loginId_);
    }
    // Resetting the simulator after each test lets the next SetUp add its device and log in again
    // from the start.
    void TearDown() override { DhSim_Reset(); }

    // The whole download of a range, waited for through its position.
    std::vector<uint8_t> download(int64_t from, int64_t to, const std::string& name) {
        const DhTime b = at(from), e = at(to);
        const std::string path = tempPath(name);
        const int32_t h = CLIENT_DownloadByTime(loginId_, 1, 0, &b, &e, path.c_str(), nullptr, nullptr);
        EXPECT_NE(0, h);
        // done starts at 1 against a total of 0, so the loop's done != total test holds before the
        // first poll.
        uint32_t total = 0, done = 1;
        // At most 2000 polls 5 ms apart, at least 10 s, before the checks below report the
        // download unfinished.
        for (int i = 0; i < 2000 && done != total; ++i) {
            EXPECT_NE(0, CLIENT_GetDownloadPos(h, &total, &done));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // done equal to total is what marks completion; the full-disk test shows done stays short
        // of total when the download fails.
        EXPECT_EQ(total, done);
        EXPECT_NE(0, CLIENT_StopDownload(h));
        std::vector<uint8_t> bytes = readFile(path);
        // The total is the byte count the file ends up with.
        EXPECT_EQ(std::size_t(total), bytes.size());
        return bytes;
    }

    int32_t loginId_ = 0;
};

// The window of 5 to 22 s lies inside neither recording, yet both are found, since each overlaps
// it.
TEST_F(DhnetRecordTest, SearchFindsTheRecordingsTouchingTheRangeWithSizesAndFlags) {
    const DhTime b = at(5), e = at(22);
    const int32_t h = CLIENT_FindFile(loginId_, 1, 0, nullptr, &b, &e, 1, 10000);
    ASSERT_NE(0, h);
    DhRecordFile r[3] = {};
    // Exactly two records come back, then 0 once the search is exhausted, and 0 again on a repeat
    // call.
    ASSERT_EQ(1, CLIENT_FindNextFile(h, &r[0]));
    ASSERT_EQ(1, CLIENT_FindNextFile(h, &r[1]));
    EXPECT_EQ(0, CLIENT_FindNextFile(h, &r[2]));
    EXPECT_EQ(0, CLIENT_FindNextFile(h, &r[2]));
    EXPECT_NE(0, CLIENT_FindClose(h));
    // A record gives its recording's own bounds, second 0, not the window's second 5.
    EXPECT_EQ(0u, r[0].begin.second);
    EXPECT_EQ(10u, r[0].end.second);
    EXPECT_EQ(0, r[0].flag);
    EXPECT_EQ(20u, r[1].begin.second);
    EXPECT_EQ(1, r[1].flag);
    // a recording's size is the bytes of its whole range
    EXPECT_EQ(download(0, 10, "whole.dhav").size(), r[0].size);

    // a range between recordings finds nothing
    const DhTime gb = at(11), ge = at(19);
    // A search that matches nothing still gets a handle; only its first FindNextFile answers 0.
    const int32_t empty = CLIENT_FindFile(loginId_, 1, 0, nullptr, &gb, &ge, 1, 10000);
    ASSERT_NE(0, empty);
    EXPECT_EQ(0, CLIENT_FindNextFile(empty, &r[2]));
    CLIENT_FindClose(empty);
    // the window searched, as the recorder's clock reads
    char line[256];
    // Entry 0 is SetUp's login, so entry 1 is the first search, with its times written as
    // recorder-clock text.
    ASSERT_GT(DhSim_JournalEntry(1, line, sizeof line), 0);
    EXPECT_STREQ("CLIENT_FindFile(1, 1, 0, NULL, \"2024-05-01 10:00:05\", \"2024-05-01 10:00:22\", 1, 10000) -> 1",
                 line);
}

TEST_F(DhnetRecordTest, DownloadIsTheRangesFramesOnTheRecordersClockFromAKeyFrame) {
    // 3 s to 8 s: within the second and third pass through the 2.4 s file;
    // 3 s is 0.6 s into the second pass, whose key frame at 2.4 s comes first
    const std::vector<uint8_t> bytes = download(3, 8, "range.dhav");
    // An empty result, from bytes that are not whole frames, fails the count check below.
    const std::vector<int64_t> times = frameTimes(bytes);
    // From the key frame at 2.4 s to the last frame before 8 s: 2.4 s + 139 × 40 ms = 7.96 s.
    ASSERT_EQ(140u, times.size());  // 5.6 s at 25 a second
    EXPECT_EQ((kTenAm + 2) * 1000 + 400, times.front());
    // Byte 5 of the first header is read directly and compared with the key-frame sub type, so the
    // file itself, not only the parser, is checked to start on a key frame.
    EXPECT_EQ(dhav::kKeyFrame, bytes[5]);
    // A frame stamped at 8 s or later is left out, so the range's end is exclusive.
    EXPECT_LT(times.back(), (kTenAm + 8) * 1000);
    // Every step is 40 ms, also across the pass boundary at 4.8 s, so the looped file is stamped
    // as one continuous run.
    for (std::size_t i = 1; i < times.size(); ++i) {
        EXPECT_EQ(40, times[i] - times[i - 1]) << i;
    }
}

TEST_F(DhnetRecordTest, AFullDiskEndsTheDownloadAtOnceWhereItStood) {
    const DhTime b = at(0), e = at(10);
    const std::string path = tempPath("full.dhav");
    const uint32_t limit = 50000;  // of about 140 kB
    uint32_t total = 0, done = 0, last = 0;
    int32_t answered = 0;
    {
        // Within this scope the download's file cannot grow past limit bytes, as the size check at
        // the end confirms.
        FileSizeLimit full(limit);
        const int32_t h = CLIENT_DownloadByTime(loginId_, 1, 0, &b, &e, path.c_str(), nullptr, nullptr);
        ASSERT_NE(0, h);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Polls every millisecond until the position call answers 0, which is how the write
        // failure shows, or until a minute has passed.
        while ((answered = CLIENT_GetDownloadPos(h, &total, &done)) != 0 &&
               std::chrono::steady_clock::now() < deadline) {
            ASSERT_NE(total, done) << "a download that failed is not complete";
            // last keeps the final position answered before the failure.
            last = done;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(0, answered);
        EXPECT_EQ(DH_ERR_WRITE_FILE, CLIENT_GetLastError());
        // After failing, the handle keeps answering 0, yet it can still be stopped.
        EXPECT_EQ(0, CLIENT_GetDownloadPos(h, &total, &done)) << "and it stays failed";
        EXPECT_NE(0, CLIENT_StopDownload(h));
    }
    // the position given last is where the file stopped taking bytes
    EXPECT_EQ(limit / 1024, last);
    EXPECT_EQ(limit, readFile(path).size());
}

TEST_F(DhnetRecordTest, SizesAndTotalsOfTwoGibibytesAndMoreAreUnsigned) {
    // recordings of whole passes through the file: 2.4 s each, so 12 s are 5
    const std::vector<uint8_t> stream = sampleStream();
    const uint64_t pass = stream.size();
    const int64_t begin = 1717200000;  // 2024-06-01 00:00:00
    // gmtime_r reads the seconds as UTC, the same reading that puts kTenAm at 10:00:00 in SetUp's
    // device-file text.
    auto text = [](int64_t seconds) {
        const std::time_t t = std::time_t(seconds);
        std::tm tm = {};
        gmtime_r(&t, &tm);
        char s[32];
        std::strftime(s, sizeof s, "%Y-%m-%d %H:%M:%S", &tm);
        return std::string(s);
    };
    struct Case {
        uint64_t bytes;   // at least
        uint32_t search;  // the search record's size
    } cases[] = {{3000000000u, 0}, {5000000000u, UINT32_MAX}};
    std::string recordings;
    int64_t at = begin;
    std::vector<std::pair<int64_t, int64_t>> ranges;
    for (Case& c : cases) {
        // Rounds up to the next multiple of 5 above bytes / pass, so passes × pass is at least
        // bytes and passes × 2.4 s is whole seconds; 7 whole passes, for one, become 10 passes and
        // 24 s.
        const int64_t passes = int64_t((c.bytes / pass + 5) / 5 * 5);
        c.bytes = uint64_t(passes) * pass;
        if (c.search == 0) {
            // Only the first case keeps its exact size, which stays under 2^32 after the rounding.
            c.search = uint32_t(c.bytes);
        }
        const int64_t end = at + passes * 12 / 5;
        recordings += std::string(recordings.empty() ? "" : ",") + "{\"begin\": \"" + text(at) + "\", \"end\": \"" +
                      text(end) + "\"}";
        ranges.emplace_back(at, end);
        // An hour between recordings keeps each search from touching the other.
        at = end + 3600;
    }
    // A second, one-channel device that reads the stream file SetUp wrote; its own host keeps its
    // login apart from SetUp's device.
    const std::string json =
        "{\"host\": \"10.3.1.2\", \"users\": {\"admin\": \"admin\"}, \"channels\": 1, "
        "\"pacing\": \"fast\", \"streams\": {\"*\": {\"main\": \"" +
        tempPath("stream.dhav") + "\", \"recordings\": [" + recordings + "]}}}";
    ASSERT_EQ(0, DhSim_AddDevice(json.c_str())) << DhSim_LastMessage();
    DhDeviceInfo info = {};
    const int32_t login = CLIENT_Login("10.3.1.2", 37777, "admin", "admin", &info, nullptr);
    ASSERT_NE(0, login);
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const Case& c = cases[i];
        DhTime b = {}, e = {};
        // The times go back through the same UTC text into DhTime fields, so search and download
        // use each recording's exact bounds.
        std::sscanf(text(ranges[i].first).c_str(), "%u-%u-%u %u:%u:%u", &b.year, &b.month, &b.day, &b.hour, &b.minute,
                    &b.second);
        std::sscanf(text(ranges[i].second).c_str(), "%u-%u-%u %u:%u:%u", &e.year, &e.month, &e.day, &e.hour, &e.minute,
                    &e.second);
        const int32_t find = CLIENT_FindFile(login, 1, 0, nullptr, &b, &e, 1, 10000);
        ASSERT_NE(0, find);
        DhRecordFile record = {};
        ASSERT_EQ(1, CLIENT_FindNextFile(find, &record));
        CLIENT_FindClose(find);
        EXPECT_EQ(c.search, record.size) << c.bytes;
        // the download's total, before a byte of it is worth writing
        const int32_t h = CLIENT_DownloadByTime(login, 1, 0, &b, &e, "/dev/null", nullptr, nullptr);
        ASSERT_NE(0, h);
        uint32_t total = 0, done = 0;
        ASSERT_NE(0, CLIENT_GetDownloadPos(h, &total, &done));
        EXPECT_EQ(c.search, total) << c.bytes;
        // At the first poll done, in KiB, is still short of the whole, so the total was known
        // before the bytes were written.
        EXPECT_LT(uint64_t(done) * 1024, c.bytes);
        EXPECT_NE(0, CLIENT_StopDownload(h));
    }
    CLIENT_Logout(login);
}

TEST_F(DhnetRecordTest, PlaybackToCallbackSendsTheBytesOfADownload) {
    // The same range, downloaded first, is what playback to the callback must reproduce byte for
    // byte.
    const std::vector<uint8_t> expected = download(1, 6, "play.dhav");
    Collected c;
    const DhTime b = at(1), e = at(6);
    const int32_t h = CLIENT_PlayBackByTimeEx(loginId_, 1, &b, &e, 0, nullptr, nullptr, &collect, &c);
    ASSERT_NE(0, h);
    {
        // holdFirst is clear, so the callback never parks and the wait is only for enough bytes.
        std::unique_lock<std::mutex> lock(c.mutex);
        ASSERT_TRUE(
            c.changed.wait_for(lock, std::chrono::seconds(20), [&] { return c.bytes.size() >= expected.size(); }));
    }
    DhTime shown = {}, rb = {}, re = {};
    // With delivery past the range's end, the shown time is the last frame before 6 s, in second
    // 5, and the range comes back as 1 s to 6 s.
    ASSERT_NE(0, CLIENT_GetPlayBackOsdTime(h, &shown, &rb, &re));
    EXPECT_EQ(5u, shown.second);
    EXPECT_EQ(1u, rb.second);
    EXPECT_EQ(6u, re.second);
    EXPECT_NE(0, CLIENT_StopPlayBack(h));
    // Equality also means playback sent nothing beyond the range's end.
    EXPECT_EQ(expected, c.bytes);
    EXPECT_EQ(0, DhSim_EscapedExceptions());
}

TEST_F(DhnetRecordTest, PausedPlaybackStepsOneFrameAtATimeAndSeeks) {
    Collected c;
    // With the first block held, the fast playback cannot run to the range's end before it is
    // paused.
    c.holdFirst = true;
    const DhTime b = at(0), e = at(10);
    const int32_t h = CLIENT_PlayBackByTimeEx(loginId_, 1, &b, &e, 0, nullptr, nullptr, &collect, &c);
    ASSERT_NE(0, h);
    {
        std::unique_lock<std::mutex> lock(c.mutex);
        // The delivery thread is now parked inside collect with one block counted.
        ASSERT_TRUE(c.changed.wait_for(lock, std::chrono::seconds(20), [&] { return c.blocks >= 1; }));
    }
    ASSERT_NE(0, CLIENT_PausePlayBack(h, 1));
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        c.holdFirst = false;
    }
    c.changed.notify_all();
    // The 50 ms lets any block already under way land before the count is taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int64_t before = 0;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        before = c.blocks;
    }
    ASSERT_NE(0, CLIENT_StepPlayBack(h, 0));
    ASSERT_NE(0, CLIENT_StepPlayBack(h, 0));
    {
        std::unique_lock<std::mutex> lock(c.mutex);
        ASSERT_TRUE(c.changed.wait_for(lock, std::chrono::seconds(20), [&] { return c.blocks >= before + 2; }));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        // Exactly two blocks more: each step delivers one block, and the paused playback sends
        // nothing else.
        EXPECT_EQ(before + 2, c.blocks);
        // Clearing puts the seek's first header at the start of bytes.
        c.bytes.clear();
    }
    // a seek goes on from the key frame at or before the range's begin plus
    // the seconds given: the file's third pass starts at 4.8 s, its key
    // frames come a second apart
    ASSERT_NE(0, CLIENT_SeekPlayBack(h, 7, 0xFFFFFFFFu));
    ASSERT_NE(0, CLIENT_StepPlayBack(h, 1));
    {
        std::unique_lock<std::mutex> lock(c.mutex);
        // More than 1000 bytes means the first whole header has arrived before it is parsed.
        ASSERT_TRUE(c.changed.wait_for(lock, std::chrono::seconds(20), [&] { return c.bytes.size() > 1000; }));
        dhav::FrameHeader first;
        ASSERT_TRUE(dhav::ParseHeader(c.bytes.data(), first));
        // The third pass runs from 4.8 s to 7.2 s with key frames at 4.8, 5.8 and 6.8 s; 6.8 s is
        // the last at or before 7 s, hence this stamp.
        EXPECT_EQ((kTenAm + 6) * 1000 + 800, first.timeMs());
        EXPECT_EQ(dhav::kKeyFrame, first.subType);
    }
    // Ten seconds is the whole length of the 0 to 10 s range, so the seek falls outside it and is
    // refused.
    EXPECT_EQ(0, CLIENT_SeekPlayBack(h, 10, 0xFFFFFFFFu));  // past the range
    EXPECT_NE(0, CLIENT_StopPlayBack(h));
}

TEST_F(DhnetRecordTest, SpeedStepsStopAtSixteenTimesEitherWay) {
    const DhTime b = at(0), e = at(10);
    const int32_t h = CLIENT_PlayBackByTime(loginId_, 1, &b, &e, 0, nullptr, nullptr);
    ASSERT_NE(0, h);
    for (int i = 0; i < 4; ++i) {
        // Four fast steps are taken; the fifth is refused.
        EXPECT_NE(0, CLIENT_FastPlayBack(h)) << i;
    }
    EXPECT_EQ(0, CLIENT_FastPlayBack(h));
    // NormalPlayBack returns to the starting speed, so the slow steps count from there.
    EXPECT_NE(0, CLIENT_NormalPlayBack(h));
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(0, CLIENT_SlowPlayBack(h)) << i;
    }
    EXPECT_EQ(0, CLIENT_SlowPlayBack(h));
    EXPECT_EQ(DH_ERR_NOT_SUPPORTED, CLIENT_GetLastError());
    EXPECT_NE(0, CLIENT_StopPlayBack(h));
}

TEST_F(DhnetRecordTest, RefusalsGiveTheirCodes) {
    // Channel 3 is past the device's two, 11 to 19 s lies in the gap between recordings, and both
    // a range of zero length and a day the month does not have are refused as parameters.
    struct Case {
        DhTime begin;
        DhTime end;
        int32_t channel;
        uint32_t error;
    } cases[] = {
        {at(0), at(5), 3, DH_ERR_OPEN_CHANNEL},
        {at(11), at(19), 1, DH_ERR_NO_RECORD},
        {at(5), at(5), 1, DH_ERR_PARAMETER},
        {DhTime{2024, 2, 30, 10, 0, 0}, at(5), 1, DH_ERR_PARAMETER},
    };
    const std::string path = tempPath("refused.dhav");
    // Each case goes to playback and to download, which must refuse with the same code.
    for (const Case& k : cases) {
        EXPECT_EQ(
            0, CLIENT_PlayBackByTimeEx(loginId_, k.channel, &k.begin, &k.end, 0, nullptr, nullptr, &collect, nullptr));
        EXPECT_EQ(k.error, CLIENT_GetLastError());
        EXPECT_EQ(0, CLIENT_DownloadByTime(loginId_, k.channel, 0, &k.begin, &k.end, path.c_str(), nullptr, nullptr));
        EXPECT_EQ(k.error, CLIENT_GetLastError());
    }
    const DhTime b = at(0), e = at(5);
    // A path in a missing directory fails at opening, with DH_ERR_FILE.
    EXPECT_EQ(0, CLIENT_DownloadByTime(loginId_, 1, 0, &b, &e, "/nonexistent/dir/x.dhav", nullptr, nullptr));
    EXPECT_EQ(DH_ERR_FILE, CLIENT_GetLastError());
    // loginId_ + 100 names no login.
    EXPECT_EQ(0, CLIENT_FindFile(loginId_ + 100, 1, 0, nullptr, &b, &e, 1, 10000));
    EXPECT_EQ(DH_ERR_INVALID_HANDLE, CLIENT_GetLastError());
    // An unknown search handle answers -1, unlike the 0 of an exhausted search.
    EXPECT_EQ(-1, CLIENT_FindNextFile(12345, nullptr));
}

}  // namespace

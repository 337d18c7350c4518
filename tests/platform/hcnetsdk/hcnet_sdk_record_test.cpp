// Recordings of the simulated recorders: search, and download by time.
#include <hcnetsdk/hcnet_sdk.h>
#include <hcnetsdk/hcnet_sdk_ops.h>
#include <hcnetsdk/hiksim_control.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pstest/ps_builder.h>
#include <pstest/stream_files.h>

#include "file_size_limit.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// Every recording the fixture registers lies on 2024-05-01, so tests only need to name the time of
// day.
HcTime at(uint32_t hour, uint32_t minute, uint32_t second) {
    return HcTime{2024, 5, 1, hour, minute, second};
}

// Drops the date, so a search result reads only hh:mm:ss. In the gibibyte test, recordings a day
// apart both read "00:00:00-00:00:00".
std::string text(const HcTime& t) {
    char s[32];
    std::snprintf(s, sizeof s, "%02u:%02u:%02u", t.hour, t.minute, t.second);
    return s;
}

// Joins the expected pieces in order, for example the header, the second second of one pass and
// the first second of the next.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

class HcNetSdkRecordTest : public testing::Test {
protected:
    // Built once for the whole suite. firstSecond_ is a complete stream of the first 25 frames
    // with its own 40-byte header, so its size minus 40 is the offset in a body where the second
    // second begins.
    static void SetUpTestSuite() {
        // two seconds at 25 frames a second, a key frame each second
        const auto frames = pstest::FakeVideo(50);
        clip_ = pstest::MakeHikStream(frames);
        firstSecond_ = pstest::MakeHikStream({frames.begin(), frames.begin() + 25});
        clipPath_ = pstest::WriteFile("record_clip.ps", clip_);
    }

    // Reset removes devices left over by an earlier test before the device is added again.
    // searchWaits is 0 here; the still-searching test adds the device again with 3.
    void SetUp() override {
        ASSERT_EQ(1, NET_DVR_Init());
        ASSERT_EQ(0, HikSim_Reset());
        ASSERT_EQ(0, HikSim_AddDevice(deviceJson(0).c_str())) << HikSim_LastMessage();
        HcDeviceInfo info;
        user_ = NET_DVR_Login_V30("10.1.1.2", 8000, "admin", "12345", &info);
        ASSERT_GE(user_, 0);
    }

    void TearDown() override { HikSim_Reset(); }

    // Every channel ("*") loops the clip at "fast" pacing. The later recording is listed first, so
    // the time-order search case checks that results are sorted rather than returned in list
    // order.
    static std::string deviceJson(int searchWaits) {
        return R"({"host": "10.1.1.2", "users": {"admin": "12345"}, "analogChannels": 4, "pacing": "fast",
                   "searchWaits": )" +
               std::to_string(searchWaits) + R"(, "channels": {"*": {"main": ")" + clipPath_ + R"(",
                   "recordings": [{"begin": "2024-05-01 10:05:00", "end": "2024-05-01 10:05:03"},
                                  {"begin": "2024-05-01 10:00:00", "end": "2024-05-01 10:00:10"}]}}})";
    }

    // A pass through the file after the first sends only this part: the clip without its 40-byte
    // header.
    static Bytes body() { return Bytes(clip_.begin() + 40, clip_.end()); }
    static Bytes header() { return Bytes(clip_.begin(), clip_.begin() + 40); }
    static Bytes firstHalf() { return Bytes(firstSecond_.begin() + 40, firstSecond_.end()); }
    // The clip as a later pass through it sends it: its clock moved on by `ms`.
    static Bytes bodyAt(int64_t ms) {
        const Bytes later = pstest::MakeHikStream(pstest::FakeVideo(50, ms));
        return Bytes(later.begin() + 40, later.end());
    }
    static Bytes firstHalfAt(int64_t ms) {
        const Bytes b = bodyAt(ms);
        // Cuts at the same offset as firstSecond_'s packs. This relies on every pass being as long
        // as the first one, with only its clock changed.
        return Bytes(b.begin(), b.begin() + Bytes::difference_type(firstSecond_.size() - 40));
    }
    static Bytes secondHalfAt(int64_t ms) {
        const Bytes b = bodyAt(ms);
        return Bytes(b.begin() + Bytes::difference_type(firstSecond_.size() - 40), b.end());
    }
    // The cut is at firstSecond_.size() with no minus 40, because clip_ still starts with its
    // header.
    static Bytes secondHalf() {
        return Bytes(clip_.begin() + Bytes::difference_type(firstSecond_.size()), clip_.end());
    }

    // The memset makes every field this helper does not set zero. The search always asks for quick
    // search over the given channel and range.
    int32_t find(int32_t channel, HcTime begin, HcTime end) {
        HcFileCond cond;
        std::memset(&cond, 0, sizeof cond);
        cond.channel = channel;
        cond.fileType = 0xFF;
        cond.lockState = 0xFF;
        cond.begin = begin;
        cond.end = end;
        cond.quickSearch = 1;
        return NET_DVR_FindFile_V40(user_, &cond);
    }

    // "begin-end size" of every record, and the answers on the way
    std::vector<std::string> searchAll(int32_t handle, std::vector<int32_t>* answers = nullptr) {
        std::vector<std::string> found;
        // Capped at 100 answers, so a search that never finishes fails the test instead of
        // hanging. Any answer other than FOUND or SEARCHING ends the loop and stays as the last
        // entry in `answers`.
        for (int i = 0; i < 100; ++i) {
            HcFindData data;
            const int32_t answer = NET_DVR_FindNextFile_V40(handle, &data);
            if (answers) {
                answers->push_back(answer);
            }
            if (answer == HC_FIND_FOUND) {
                found.push_back(text(data.begin) + "-" + text(data.end) + " " + std::to_string(data.fileSize));
            } else if (answer != HC_FIND_SEARCHING) {
                break;
            }
        }
        return found;
    }

    // Always downloads channel 1; the output file is named by `path`.
    int32_t download(const std::string& path, HcTime begin, HcTime end) {
        HcDownloadCond cond;
        std::memset(&cond, 0, sizeof cond);
        cond.channel = 1;
        cond.begin = begin;
        cond.end = end;
        return NET_DVR_GetFileByTime_V40(user_, path.c_str(), &cond);
    }

    // Starts a download and waits until its position leaves 0..99.
    static int32_t runDownload(int32_t handle) {
        // HC_PLAY_START is given a zero int32 as input, with a length of 4.
        const int32_t zero = 0;
        EXPECT_EQ(1, NET_DVR_PlayBackControl_V40(handle, HC_PLAY_START, &zero, 4, nullptr, nullptr));
        int32_t pos = 0;
        int32_t last = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Ends on a negative position (failure or unknown handle), on 100, or after 60 s, and
        // returns the last position read. The deadline keeps a stalled download from hanging the
        // suite.
        while ((pos = NET_DVR_GetDownloadPos(handle)) >= 0 && pos < 100 &&
               std::chrono::steady_clock::now() < deadline) {
            EXPECT_GE(pos, last) << "a position never goes back";
            last = pos;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return pos;
    }

    // Stays -1 until SetUp logs in. Several tests overwrite it with a login to another device they
    // add.
    int32_t user_ = -1;
    static Bytes clip_, firstSecond_;
    static std::string clipPath_;
};

// Definitions of the static members filled by SetUpTestSuite.
Bytes HcNetSdkRecordTest::clip_, HcNetSdkRecordTest::firstSecond_;
std::string HcNetSdkRecordTest::clipPath_;

}  // namespace

TEST_F(HcNetSdkRecordTest, SearchFindsTheRecordingsTouchingTheRangeInTimeOrder) {
    // The 10-second recording is five passes through the two-second clip behind one header: 40 + 5
    // × body. The 3-second recording is one whole clip plus the first second of the next pass. The
    // reported size follows the recording's length, not the searched range.
    const std::string whole = std::to_string(40 + 5 * body().size());
    const std::string looped = std::to_string(clip_.size() + firstHalf().size());
    struct Case {
        HcTime begin, end;
        std::vector<std::string> found;
    } cases[] = {
        {at(9, 0, 0), at(11, 0, 0), {"10:00:00-10:00:10 " + whole, "10:05:00-10:05:03 " + looped}},
        {at(10, 0, 5), at(10, 1, 0), {"10:00:00-10:00:10 " + whole}},
        {at(10, 5, 2), at(10, 5, 2), {"10:05:00-10:05:03 " + looped}},
        {at(10, 1, 0), at(10, 4, 59), {}},
    };
    // The cases cover a range holding both recordings, one touching only the first, a zero-length
    // instant inside the second, and the gap 10:01:00–10:04:59 with none.
    for (const Case& c : cases) {
        const int32_t handle = find(1, c.begin, c.end);
        ASSERT_GE(handle, 0) << NET_DVR_GetLastError();
        std::vector<int32_t> answers;
        EXPECT_EQ(c.found, searchAll(handle, &answers)) << text(c.begin);
        // The search must end with NO_MORE and keep answering NO_MORE. After FindClose the handle
        // is unknown, and the call returns -1.
        EXPECT_EQ(HC_FIND_NO_MORE, answers.back());
        HcFindData data;
        EXPECT_EQ(HC_FIND_NO_MORE, NET_DVR_FindNextFile_V40(handle, &data)) << "done stays done";
        EXPECT_EQ(1, NET_DVR_FindClose_V30(handle));
        EXPECT_EQ(-1, NET_DVR_FindNextFile_V40(handle, &data));
    }
}

TEST_F(HcNetSdkRecordTest, SearchRefusals) {
    // Channel 9 lies beyond the four analog channels. February 30 is refused as a parameter error,
    // and so is a begin after the end. An unknown user is refused even with a null condition, and
    // closing an unknown handle returns 0.
    EXPECT_EQ(-1, find(9, at(9, 0, 0), at(11, 0, 0)));
    EXPECT_EQ(uint32_t(HC_ERR_CHANNEL), NET_DVR_GetLastError());
    EXPECT_EQ(-1, find(1, HcTime{2024, 2, 30, 0, 0, 0}, at(11, 0, 0)));
    EXPECT_EQ(uint32_t(HC_ERR_PARAMETER), NET_DVR_GetLastError());
    EXPECT_EQ(-1, find(1, at(11, 0, 0), at(9, 0, 0)));
    EXPECT_EQ(-1, NET_DVR_FindFile_V40(user_ + 1, nullptr));
    EXPECT_EQ(0, NET_DVR_FindClose_V30(12345));
}

TEST_F(HcNetSdkRecordTest, StillSearchingAnswersComeBeforeEachRecord) {
    // The device is added again with three waits. The nine answers are expected to be three
    // SEARCHING before each of the two records, then NO_MORE.
    ASSERT_EQ(0, HikSim_AddDevice(deviceJson(3).c_str()));
    HcDeviceInfo info;
    user_ = NET_DVR_Login_V30("10.1.1.2", 8000, "admin", "12345", &info);
    const int32_t handle = find(1, at(9, 0, 0), at(11, 0, 0));
    std::vector<int32_t> answers;
    EXPECT_EQ(2u, searchAll(handle, &answers).size());
    const int32_t s = HC_FIND_SEARCHING;
    EXPECT_THAT(answers, testing::ElementsAre(s, s, s, HC_FIND_FOUND, s, s, s, HC_FIND_FOUND, HC_FIND_NO_MORE));
    NET_DVR_FindClose_V30(handle);
}

// 10:00:00–10:00:01 yields exactly firstSecond_. 10:00:01–10:00:03 starts at the first pass's
// second second and runs into the next pass, whose clock is 2000 ms on. A range beginning before
// 10:00 starts at the recording's start. 10:00:09 is the second half of the fifth pass (clock
// +8000), and the next recording follows at +10000.
TEST_F(HcNetSdkRecordTest, DownloadWritesExactlyTheRangesBytes) {
    struct Case {
        HcTime begin, end;
        Bytes expected;
    } cases[] = {
        {at(10, 0, 0), at(10, 0, 1), firstSecond_},
        // the clock runs on from one pass through the file to the next
        {at(10, 0, 1), at(10, 0, 3), concat({header(), secondHalf(), firstHalfAt(2000)})},
        {at(9, 59, 0), at(10, 0, 4), concat({clip_, bodyAt(2000)})},
        // a range across two recordings sends the header once, and the
        // second recording's clock goes on one picture after the first's
        {at(10, 0, 9), at(10, 5, 1), concat({header(), secondHalfAt(8000), firstHalfAt(10000)})},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case writes its own file, so the output of one case cannot mix into the next.
        const std::string path = pstest::TempDir() + "/download" + std::to_string(n++) + ".ps";
        const int32_t handle = download(path, c.begin, c.end);
        ASSERT_GE(handle, 0) << NET_DVR_GetLastError();
        EXPECT_EQ(100, runDownload(handle)) << text(c.begin);
        // Stopping a download that already reached 100 still returns 1.
        EXPECT_EQ(1, NET_DVR_StopGetFile(handle));
        EXPECT_EQ(c.expected, pstest::ReadFile(path)) << text(c.begin);
    }
}

// The clip has 50 frames, two seconds, with a single key picture at the start. A download asked
// from 10:00:01 must therefore begin at 10:00:00, and the file equals the whole clip.
TEST_F(HcNetSdkRecordTest, DownloadBeginsAtTheKeyPictureAtOrBeforeTheRange) {
    // a clip whose only key picture is its first
    const Bytes clip = pstest::MakeHikStream(pstest::FakeVideo(50, 0, 50));
    const std::string path = pstest::WriteFile("record_clip_gop50.ps", clip);
    ASSERT_EQ(0, HikSim_AddDevice((R"({"host": "10.1.1.3", "users": {"admin": "12345"}, "analogChannels": 1,
        "pacing": "fast", "channels": {"*": {"main": ")" +
                                   path + R"(", "recordings": [{"begin": "2024-05-01 10:00:00",
        "end": "2024-05-01 10:00:10"}]}}})")
                                      .c_str()))
        << HikSim_LastMessage();
    HcDeviceInfo info;
    user_ = NET_DVR_Login_V30("10.1.1.3", 8000, "admin", "12345", &info);
    ASSERT_GE(user_, 0);
    const std::string out = pstest::TempDir() + "/download_key.ps";
    const int32_t handle = download(out, at(10, 0, 1), at(10, 0, 2));
    ASSERT_GE(handle, 0) << NET_DVR_GetLastError();
    EXPECT_EQ(100, runDownload(handle));
    EXPECT_EQ(1, NET_DVR_StopGetFile(handle));
    EXPECT_EQ(clip, pstest::ReadFile(out)) << "from 10:00:00, the key picture, to 10:00:02";
}

// The two recordings are one day and two days long. A day's size, 40 + 43200 bodies (86400 s / 2
// s), is asserted to lie above INT32_MAX and below UINT32_MAX, so it shows sizes are not cut to
// signed 32 bits. The two-day recording goes past UINT32_MAX and is expected to report UINT32_MAX.
TEST_F(HcNetSdkRecordTest, RecordingsOfFourGibibytesAndMoreSayTheMostTheirSizeHolds) {
    ASSERT_EQ(0, HikSim_AddDevice((R"({"host": "10.1.1.4", "users": {"admin": "12345"}, "analogChannels": 1,
        "pacing": "fast", "channels": {"*": {"main": ")" +
                                   clipPath_ + R"(", "recordings": [
            {"begin": "2024-06-01 00:00:00", "end": "2024-06-02 00:00:00"},
            {"begin": "2024-06-03 00:00:00", "end": "2024-06-05 00:00:00"}]}}})")
                                      .c_str()))
        << HikSim_LastMessage();
    HcDeviceInfo info;
    user_ = NET_DVR_Login_V30("10.1.1.4", 8000, "admin", "12345", &info);
    ASSERT_GE(user_, 0);
    const int32_t handle = find(1, HcTime{2024, 6, 1, 0, 0, 0}, HcTime{2024, 6, 5, 0, 0, 0});
    ASSERT_GE(handle, 0);
    // a day is 43200 passes through the two-second clip
    const uint64_t day = 40 + 43200 * uint64_t(body().size());
    ASSERT_GT(day, uint64_t(INT32_MAX));
    ASSERT_LT(day, uint64_t(UINT32_MAX));
    EXPECT_EQ((std::vector<std::string>{"00:00:00-00:00:00 " + std::to_string(day),
                                        "00:00:00-00:00:00 " + std::to_string(UINT32_MAX)}),
              searchAll(handle));
    NET_DVR_FindClose_V30(handle);
}

// While `full` is alive, the test expects the output file to end at exactly `limit` bytes and the
// download to fail and stay failed. The last position read before the failure must equal limit ×
// 100 / total, using integer division.
TEST_F(HcNetSdkRecordTest, AFullDiskEndsTheDownloadAtOnceWhereItStood) {
    const std::string path = pstest::TempDir() + "/download_full.ps";
    const rlim_t limit = 300000;
    int32_t last = -1, pos = 0;
    uint64_t total = 0;
    {
        FileSizeLimit full(limit);
        const int32_t handle = download(path, at(10, 0, 0), at(10, 0, 10));
        ASSERT_GE(handle, 0);
        const int32_t zero = 0;
        ASSERT_EQ(1, NET_DVR_PlayBackControl_V40(handle, HC_PLAY_START, &zero, 4, nullptr, nullptr));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((pos = NET_DVR_GetDownloadPos(handle)) >= 0 && pos < 100 &&
               std::chrono::steady_clock::now() < deadline) {
            last = pos;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(HC_DOWNLOAD_FAILED, pos);
        EXPECT_EQ(HC_DOWNLOAD_FAILED, NET_DVR_GetDownloadPos(handle)) << "and it stays failed";
        NET_DVR_StopGetFile(handle);
    }
    // The whole 10-second recording: one header and five passes, the same size the search test
    // calls `whole`.
    total = 40 + 5 * body().size();
    // the percent given last is where the file stopped taking bytes
    EXPECT_EQ(int32_t(limit * 100 / total), last);
    EXPECT_EQ(limit, pstest::ReadFile(path).size());
}

TEST_F(HcNetSdkRecordTest, DownloadOfALongRangeReportsProgress) {
    // long enough to be written in several bursts
    const std::string path = pstest::TempDir() + "/download_long.ps";
    // The 3-second recording at 10:05. Its position reads 0 before HC_PLAY_START, and -1 once the
    // handle is stopped.
    const int32_t handle = download(path, at(10, 5, 0), at(10, 5, 3));
    EXPECT_EQ(0, NET_DVR_GetDownloadPos(handle)) << "nothing written before the start";
    EXPECT_EQ(100, runDownload(handle));
    EXPECT_EQ(1, NET_DVR_StopGetFile(handle));
    EXPECT_EQ(-1, NET_DVR_GetDownloadPos(handle));
}

TEST_F(HcNetSdkRecordTest, BrokenOrFailingDownloadsReportTheFailureMark) {
    // The test expects the broken download to write at most 1000 bytes and to report the failure
    // mark. Next, /dev/full can be opened but takes no bytes, so that download must fail as well.
    ASSERT_EQ(0, HikSim_BreakNextDownload(1000));
    const std::string path = pstest::TempDir() + "/download_broken.ps";
    int32_t handle = download(path, at(10, 0, 0), at(10, 0, 10));
    EXPECT_EQ(HC_DOWNLOAD_FAILED, runDownload(handle));
    EXPECT_EQ(HC_DOWNLOAD_FAILED, NET_DVR_GetDownloadPos(handle));
    EXPECT_LE(pstest::ReadFile(path).size(), 1000u);
    NET_DVR_StopGetFile(handle);

    handle = download("/dev/full", at(10, 0, 0), at(10, 0, 10));
    ASSERT_GE(handle, 0);
    EXPECT_EQ(HC_DOWNLOAD_FAILED, runDownload(handle));
    NET_DVR_StopGetFile(handle);
}

TEST_F(HcNetSdkRecordTest, DownloadRefusals) {
    // A range with no recording gives HC_ERR_NO_FILE, and an output folder that does not exist
    // gives HC_ERR_CREATE_FILE. Month 13 is refused, and an unknown handle makes the control call
    // return 0.
    EXPECT_EQ(-1, download(pstest::TempDir() + "/none.ps", at(10, 1, 0), at(10, 2, 0)));
    EXPECT_EQ(uint32_t(HC_ERR_NO_FILE), NET_DVR_GetLastError());
    EXPECT_EQ(-1, download("/nonexistent-folder/x.ps", at(10, 0, 0), at(10, 0, 1)));
    EXPECT_EQ(uint32_t(HC_ERR_CREATE_FILE), NET_DVR_GetLastError());
    EXPECT_EQ(-1, download(pstest::TempDir() + "/bad.ps", HcTime{2024, 13, 1, 0, 0, 0}, at(10, 0, 1)));
    EXPECT_EQ(0, NET_DVR_PlayBackControl_V40(4242, HC_PLAY_START, nullptr, 0, nullptr, nullptr));
}

// HC_PLAY_START is also accepted with a null input of length 0. After HikSim_Reset the running
// download's handle reads as unknown (-1).
TEST_F(HcNetSdkRecordTest, ResetStopsRunningDownloads) {
    const int32_t handle = download(pstest::TempDir() + "/download_reset.ps", at(10, 0, 0), at(10, 0, 10));
    ASSERT_EQ(1, NET_DVR_PlayBackControl_V40(handle, HC_PLAY_START, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(0, HikSim_Reset());
    EXPECT_EQ(-1, NET_DVR_GetDownloadPos(handle));
}

namespace {

// What a playback delivered, and whether anything came after its stop.
struct PlaySink {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<uint32_t> types;
    Bytes bytes;
    std::atomic<bool> stopped{false};
    std::atomic<int> afterStop{0};

    // afterStop counts calls that arrive after the test set `stopped`, which is checked before the
    // lock is taken. The data is appended under the mutex, and waitForBytes is woken each time.
    static void callback(int32_t, uint32_t type, uint8_t* data, uint32_t size, void* user) {
        PlaySink* self = static_cast<PlaySink*>(user);
        if (self->stopped) {
            ++self->afterStop;
        }
        std::lock_guard<std::mutex> lock(self->mutex);
        self->types.push_back(type);
        self->bytes.insert(self->bytes.end(), data, data + size);
        self->changed.notify_all();
    }

    // Returns false if fewer than `n` bytes arrived within 60 s.
    bool waitForBytes(std::size_t n) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), [&] { return bytes.size() >= n; });
    }
    std::size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return types.size();
    }
    std::size_t size() {
        std::lock_guard<std::mutex> lock(mutex);
        return bytes.size();
    }
};

}  // namespace

class HcNetSdkPlaybackTest : public HcNetSdkRecordTest {
protected:
    // The condition is zeroed, and its size field is set to the struct's own size. Only channel 1
    // is played.
    int32_t playback(HcTime begin, HcTime end) {
        HcPlayCond cond;
        std::memset(&cond, 0, sizeof cond);
        cond.size = sizeof cond;
        cond.streamIdSize = 72;
        cond.channel = 1;
        cond.begin = begin;
        cond.end = end;
        return NET_DVR_PlayBackByTime_V40(user_, &cond);
    }
    static int32_t control(int32_t handle, uint32_t command) {
        return NET_DVR_PlayBackControl_V40(handle, command, nullptr, 0, nullptr, nullptr);
    }
    // Reads the on-screen time as hh:mm:ss, and fails the test if the call does not return 1.
    static std::string shown(int32_t handle) {
        HcTime t{};
        EXPECT_EQ(1, NET_DVR_GetPlayBackOsdTime(handle, &t));
        return text(t);
    }
};

// Playback of 10:00:01–10:00:03 must send the same bytes a download of that range writes, led by a
// header block. The loop waits up to 5 s for the on-screen time to reach 10:00:02. After
// StopPlayBack no callback may arrive, and a second stop returns 0.
TEST_F(HcNetSdkPlaybackTest, PlaybackSendsTheRangeOnceStartedAndEndsThere) {
    PlaySink sink;
    const int32_t handle = playback(at(10, 0, 1), at(10, 0, 3));
    ASSERT_GE(handle, 0) << NET_DVR_GetLastError();
    ASSERT_EQ(1, NET_DVR_SetPlayDataCallBack_V40(handle, &PlaySink::callback, &sink));
    EXPECT_EQ("10:00:01", shown(handle));
    EXPECT_EQ(0, control(handle, HC_PLAY_PAUSE)) << "nothing to pause before the start";
    const Bytes expected = concat({header(), secondHalf(), firstHalfAt(2000)});
    ASSERT_EQ(1, control(handle, HC_PLAY_START));
    ASSERT_TRUE(sink.waitForBytes(expected.size()));
    // the range's end stops it: nothing more comes
    for (int i = 0; i < 500 && shown(handle) != "10:00:02"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ("10:00:02", shown(handle)) << "the last pack is due in the range's third second";
    EXPECT_EQ(1, NET_DVR_StopPlayBack(handle));
    sink.stopped = true;
    EXPECT_EQ(expected, sink.bytes);
    EXPECT_EQ(HC_DATA_STREAM_HEADER, sink.types.front());
    EXPECT_EQ(0, sink.afterStop.load());
    EXPECT_EQ(0, NET_DVR_StopPlayBack(handle));
}

// This device has no "fast" pacing, unlike the fixture's. Waiting for 41 bytes means at least one
// block beyond the 40-byte header came before the pause.
TEST_F(HcNetSdkPlaybackTest, PausedPlaybackSendsNothingUntilResumed) {
    const std::string realTime = R"({"host": "10.1.1.3", "users": {"admin": "12345"}, "analogChannels": 1,
        "channels": {"1": {"main": ")" +
                                 clipPath_ + R"(",
        "recordings": [{"begin": "2024-05-01 10:00:00", "end": "2024-05-01 11:00:00"}]}}})";
    ASSERT_EQ(0, HikSim_AddDevice(realTime.c_str()));
    HcDeviceInfo info;
    user_ = NET_DVR_Login_V30("10.1.1.3", 8000, "admin", "12345", &info);
    PlaySink sink;
    const int32_t handle = playback(at(10, 0, 0), at(11, 0, 0));
    ASSERT_EQ(1, NET_DVR_SetPlayDataCallBack_V40(handle, &PlaySink::callback, &sink));
    ASSERT_EQ(1, control(handle, HC_PLAY_START));
    ASSERT_TRUE(sink.waitForBytes(41));
    ASSERT_EQ(1, control(handle, HC_PLAY_PAUSE));
    // After a pause, at most one more block may arrive. After that the count must hold still for
    // 200 ms.
    const std::size_t paused = sink.count();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_LE(sink.count(), paused + 1) << "at most the block under way when the pause came";
    const std::size_t held = sink.count();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(held, sink.count());
    ASSERT_EQ(1, control(handle, HC_PLAY_RESUME));
    ASSERT_TRUE(sink.waitForBytes(sink.size() + 1));
    // four steps up to sixteen times, then no further
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(1, control(handle, HC_PLAY_FAST));
    }
    EXPECT_EQ(0, control(handle, HC_PLAY_FAST));
    EXPECT_EQ(1, control(handle, HC_PLAY_NORMAL));
    // Command 99 is refused with HC_ERR_NOT_SUPPORTED.
    EXPECT_EQ(1, control(handle, HC_PLAY_SLOW));
    EXPECT_EQ(0, control(handle, 99));
    EXPECT_EQ(uint32_t(HC_ERR_NOT_SUPPORTED), NET_DVR_GetLastError());
    EXPECT_EQ(1, NET_DVR_StopPlayBack(handle));
}

TEST_F(HcNetSdkPlaybackTest, PlaybackRefusals) {
    // No recording covers 10:20–10:30, so the play is refused with HC_ERR_NO_FILE. April 31 is a
    // parameter error, and handle 777 is unknown to both the callback setter and the OSD time
    // call.
    EXPECT_EQ(-1, playback(at(10, 20, 0), at(10, 30, 0)));
    EXPECT_EQ(uint32_t(HC_ERR_NO_FILE), NET_DVR_GetLastError());
    EXPECT_EQ(-1, playback(HcTime{2024, 4, 31, 0, 0, 0}, at(10, 30, 0)));
    EXPECT_EQ(uint32_t(HC_ERR_PARAMETER), NET_DVR_GetLastError());
    EXPECT_EQ(0, NET_DVR_SetPlayDataCallBack_V40(777, &PlaySink::callback, nullptr));
    EXPECT_EQ(0, NET_DVR_GetPlayBackOsdTime(777, nullptr));
}

// With recordsLast 600, the channel holds the 600 s before the recorder's clock: set to 12:00, a
// search from 11:00 to 13:00 finds 11:50–12:00. Once the clock is set back to 8:00, nothing is
// found at noon.
TEST_F(HcNetSdkRecordTest, ARecordingUnderWayIsDatedByTheClockTheRecorderWasSetTo) {
    const std::string recorder = R"({"host": "10.1.1.2", "port": 8002, "users": {"admin": "12345"},
        "analogChannels": 1, "pacing": "fast", "channels": {"1": {"main": ")" +
                                 clipPath_ + R"(", "recordsLast": 600}}})";
    ASSERT_EQ(0, HikSim_AddDevice(recorder.c_str())) << HikSim_LastMessage();
    HcDeviceInfo info;
    user_ = NET_DVR_Login_V30("10.1.1.2", 8002, "admin", "12345", &info);
    ASSERT_GE(user_, 0);
    const struct {
        uint32_t setHour;  // the clock is set to 2030-06-15 setHour:00:00
        uint32_t searchFrom, searchTo;
        const char* found;  // hh:mm of the begin and end found, "" for none
    } cases[] = {
        {12, 11, 13, "11:50-12:00"},
        {8, 11, 13, ""},  // set back: nothing recorded at noon yet
        {8, 7, 9, "07:50-08:00"},
    };
    for (const auto& c : cases) {
        HcTime now{2030, 6, 15, c.setHour, 0, 0};
        ASSERT_EQ(1, NET_DVR_SetDVRConfig(user_, HC_SET_TIME_CONFIG, 0, &now, sizeof now));
        HcTime from{2030, 6, 15, c.searchFrom, 0, 0};
        HcTime to{2030, 6, 15, c.searchTo, 0, 0};
        const int32_t search = find(1, from, to);
        ASSERT_GE(search, 0);
        const std::vector<std::string> found = searchAll(search);
        EXPECT_EQ(1, NET_DVR_FindClose_V30(search));
        if (*c.found == 0) {
            EXPECT_TRUE(found.empty()) << "set to " << c.setHour << ":00";
            continue;
        }
        ASSERT_EQ(1u, found.size()) << "set to " << c.setHour << ":00";
        // the seconds the calls took have passed on the recorder's clock too
        EXPECT_EQ(std::string(c.found, 5), found[0].substr(0, 5));
        EXPECT_EQ(std::string(c.found + 6, 5), found[0].substr(9, 5));
    }
}

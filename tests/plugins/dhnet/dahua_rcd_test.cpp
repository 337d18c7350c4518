// Record search, record channels, playback and download of the plug-in
// against the simulated recorders, on a stream made with the DHAV writer.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/function/function_base.hpp>

#include <gtest/gtest.h>

#include <dhnetsdk/dhnet_sdk.h>
#include <dhnetsdk/dhsim_control.h>
#include <ov/ovnexception.h>

#include "dahua_download.h"
#include "dahua_playback.h"
#include "dahua_rcd_search.h"
#include "dahua_sim_fixture.h"
#include "dahua_video_dev_sdk.h"
#include "file_size_limit.h"

namespace {

using dahuatest::calls;

// The main recorder's host. Both addr_ and the default query point at it.
const char* const kHost = "10.4.2.1";

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every time built here falls on the same day, so tests that cross midnight build their times
// directly.
OV::DevTime at(int hour, int minute = 0, int second = 0) {
    return OV::DevTime{2024, 5, 1, hour, minute, second};
}

// In every test, the recorder started in SetUp answers on kHost with the three recordings listed
// there.
class DahuaRcdTest : public dahuatest::DahuaSimTest {
protected:
    void SetUp() override {
        // 2 s, a key frame each second
        stream_ = dahuatest::writeStream("dahua_rcd_test_stream.dhav", 50,
                                         [](int i) { return std::size_t(200 + i * 37 % 300); });
        // recordings in the first and third search window of a day's first 20
        // hours, one of them flagged
        ASSERT_NO_FATAL_FAILURE(
            startRecorder(kHost, stream_,
                          "["
                          "{\"begin\": \"2024-05-01 01:00:00\", \"end\": \"2024-05-01 01:00:10\"},"
                          "{\"begin\": \"2024-05-01 17:00:00\", \"end\": \"2024-05-01 17:00:04\", \"flag\": 1},"
                          "{\"begin\": \"2024-05-01 18:00:00\", \"end\": \"2024-05-01 18:00:06\"}]"));
    }

    // A search of channel 1 of the recorder, its records passed over.
    OV::QueryRcdOpt query(const OV::DevTime& start, const OV::DevTime& end) const {
        OV::QueryRcdOpt opt;
        opt.addr = addr_.c_str();
        opt.user = "admin";
        opt.passw = "pw";
        opt.chan = "1";
        opt.start = start;
        opt.end = end;
        // The default callback does nothing. Tests that need the records replace it.
        opt.callback = [](OV::RcdInfo*) {};
        return opt;
    }

    // A second recorder at `host` with the same stream and other recordings.
    void addRecorder(const char* host, const std::string& recordings) {
        // The second recorder uses fast pacing, so downloads and playbacks from it need not wait
        // on the clock.
        const std::string json = std::string("{\"host\": \"") + host +
                                 "\", \"users\": {\"admin\": \"pw\"}, \"channels\": 1, \"pacing\": \"fast\", "
                                 "\"streams\": {\"*\": {\"main\": \"" +
                                 stream_ + "\", \"recordings\": " + recordings + "}}}";
        ASSERT_EQ(0, DhSim_AddDevice(json.c_str())) << DhSim_LastMessage();
    }

    // "begin..end" of every recording a search hands out, through the query
    // (slot 6) and through the iterator (slot 10); their sizes too.
    struct Found {
        std::vector<std::string> query, iterator;
        std::vector<uint64_t> querySizes, iteratorSizes;
    };
    // The same range is searched through both routes so they can be compared. A record shows as
    // month-day hour:minute for its begin and end, for example "05-01 07:00..05-01 09:00".
    Found searchBoth(const char* host, const OV::DevTime& start, const OV::DevTime& end) {
        auto text = [](const OV::DevTime& b, const OV::DevTime& e) {
            char s[64];
            std::snprintf(s, sizeof s, "%02d-%02d %02d:%02d..%02d-%02d %02d:%02d", b.month, b.day, b.hour, b.minute,
                          e.month, e.day, e.hour, e.minute);
            return std::string(s);
        };
        Found found;
        OV::QueryRcdOpt q = query(start, end);
        q.addr = host;
        q.callback = [&](OV::RcdInfo* info) {
            found.query.push_back(text(info->start, info->end));
            // The query's size is narrowed to uint32_t, so it is compared as an unsigned 32-bit
            // value, the same way the iterator's sizes are read.
            found.querySizes.push_back(uint32_t(info->size));
        };
        EXPECT_EQ(0, sdk_.QueryRcd(&q));
        OvSmsFindFileOpt find = {"dahua", host, "admin", "pw", "1", start, end};
        OvSmsFindIter next;
        EXPECT_EQ(0, sdk_.FindFile(&find, next));
        OvSmsFindData d = {};
        // The loop stops at the first nonzero answer, such as OVSMS_NO_MORE, or at an empty
        // iterator. It also stops after 100 records, so an iterator that never ends cannot hang
        // the test.
        while (next && next(&d) == 0 && found.iterator.size() < 100) {
            found.iterator.push_back(
                text(OV::DevTime{d.startYear, d.startMonth, d.startDay, d.startHour, d.startMinute, d.startSecond},
                     OV::DevTime{d.endYear, d.endMonth, d.endDay, d.endHour, d.endMinute, d.endSecond}));
            found.iteratorSizes.push_back(uint64_t(d.size));
        }
        return found;
    }

    std::string addr_ = kHost;
    std::string stream_;
};

// A 20-hour range gives three searches, and the last one is cut at the range's end. Exactly eight
// hours gives one search. A range that crosses midnight splits at begin plus eight hours, so 22:00
// to 06:30 searches 22–06 and then 06–06:30.
TEST_F(DahuaRcdTest, RangesAreSearchedInWindowsOfEightHours) {
    struct Case {
        OV::DevTime begin, end;
        std::vector<std::string> windows;
    } cases[] = {
        {at(0),
         at(20),
         {"\"2024-05-01 00:00:00\", \"2024-05-01 08:00:00\"", "\"2024-05-01 08:00:00\", \"2024-05-01 16:00:00\"",
          "\"2024-05-01 16:00:00\", \"2024-05-01 20:00:00\""}},
        {at(0), at(8), {"\"2024-05-01 00:00:00\", \"2024-05-01 08:00:00\""}},
        {at(22),
         OV::DevTime{2024, 5, 2, 6, 30, 0},
         {"\"2024-05-01 22:00:00\", \"2024-05-02 06:00:00\"", "\"2024-05-02 06:00:00\", \"2024-05-02 06:30:00\""}},
    };
    for (const Case& c : cases) {
        DhSim_ClearJournal();
        OV::QueryRcdOpt opt = query(c.begin, c.end);
        ASSERT_EQ(0, sdk_.QueryRcd(&opt));
        const std::vector<std::string> searches = calls("CLIENT_FindFile");
        ASSERT_EQ(c.windows.size(), searches.size());
        for (std::size_t i = 0; i < searches.size(); ++i) {
            // The journaled search must carry the window's begin and end between the fixed
            // arguments shown.
            EXPECT_NE(std::string::npos, searches[i].find(", 1, 0, NULL, " + c.windows[i] + ", 1, 10000)"))
                << searches[i];
        }
        // Every window that was searched is closed again, one close for each search.
        EXPECT_EQ(int32_t(searches.size()), DhSim_CountCalls("CLIENT_FindClose"));
    }
}

// The query hands out all three recordings. The iterator hands out two, because it skips the
// flagged 17:00 recording.
TEST_F(DahuaRcdTest, QueryDeliversEveryRecordTheIteratorSkipsFlaggedOnes) {
    OV::QueryRcdOpt opt = query(at(0), at(20));
    std::vector<OV::RcdInfo> found;
    opt.callback = [&found](OV::RcdInfo* info) { found.push_back(*info); };
    ASSERT_EQ(0, sdk_.QueryRcd(&opt));
    ASSERT_EQ(3u, found.size());
    EXPECT_EQ(1, found[0].start.hour);
    EXPECT_EQ(17, found[1].start.hour);
    EXPECT_EQ(18, found[2].end.hour);
    EXPECT_EQ(6, found[2].end.second);
    EXPECT_GT(found[0].size, 0);

    OvSmsFindFileOpt find = {"dahua", addr_.c_str(), "admin", "pw", "1", at(0), at(20)};
    OvSmsFindIter next;
    ASSERT_EQ(0, sdk_.FindFile(&find, next));
    OvSmsFindData data = {};
    ASSERT_EQ(0, next(&data));
    EXPECT_EQ(1, data.startHour);
    EXPECT_EQ(10, data.endSecond);
    EXPECT_EQ(found[0].size, data.size);
    ASSERT_EQ(0, next(&data));
    EXPECT_EQ(18, data.startHour);
    // Once it has run out, the iterator keeps answering OVSMS_NO_MORE instead of starting over.
    EXPECT_EQ(OV::OVSMS_NO_MORE, next(&data));
    EXPECT_EQ(OV::OVSMS_NO_MORE, next(&data));
    // a search closes once it has answered its last record, or when the
    // function goes (the query's three closed before it returned)
    EXPECT_EQ(6, DhSim_CountCalls("CLIENT_FindClose"));
    ASSERT_EQ(0, sdk_.FindFile(&find, next));
    // A fresh FindFile opens its searches but closes none of them until it runs out or is dropped.
    EXPECT_EQ(6, DhSim_CountCalls("CLIENT_FindClose"));
    next = OvSmsFindIter();
    // Dropping the unread iterator closes its three windows, which brings the count from 6 to 9.
    EXPECT_EQ(9, DhSim_CountCalls("CLIENT_FindClose"));
}

// A recording that lies in several search windows must be reported once, by the query and by the
// iterator alike.
TEST_F(DahuaRcdTest, ARecordingCrossingSearchWindowsIsHandedOutOnce) {
    ASSERT_NO_FATAL_FAILURE(addRecorder("10.4.2.2", R"([
        {"begin": "2024-05-01 07:00:00", "end": "2024-05-01 09:00:00"},
        {"begin": "2024-05-02 00:00:00", "end": "2024-05-03 00:00:00"},
        {"begin": "2024-05-04 00:00:00", "end": "2024-05-11 00:00:00"}])"));
    struct Case {
        OV::DevTime begin, end;
        std::vector<std::string> found;
    } cases[] = {
        // 00-08 and 08-16 both find the first
        {at(0), at(20), {"05-01 07:00..05-01 09:00"}},
        // eleven days: 33 windows
        {at(0),
         OV::DevTime{2024, 5, 12, 0, 0, 0},
         {"05-01 07:00..05-01 09:00", "05-02 00:00..05-03 00:00", "05-04 00:00..05-11 00:00"}},
        {OV::DevTime{2024, 5, 5, 2, 5, 0}, OV::DevTime{2024, 5, 6, 12, 0, 0}, {"05-04 00:00..05-11 00:00"}},
    };
    for (const Case& c : cases) {
        const Found found = searchBoth("10.4.2.2", c.begin, c.end);
        EXPECT_EQ(c.found, found.query);
        EXPECT_EQ(c.found, found.iterator);
    }
}

TEST_F(DahuaRcdTest, SizesOfTwoGibibytesAndMoreAreReadUnsigned) {
    // a day is 43200 passes through the two-second stream; seven days pass
    // what the recorder's 32 bits hold, and it says the most they do
    const uint64_t day = 43200 * uint64_t(readFile(stream_).size());
    ASSERT_GT(day * 4, uint64_t(INT32_MAX));
    ASSERT_LT(day * 4, uint64_t(UINT32_MAX));
    ASSERT_NO_FATAL_FAILURE(addRecorder("10.4.2.2", R"([
        {"begin": "2024-06-01 00:00:00", "end": "2024-06-05 00:00:00"},
        {"begin": "2024-06-06 00:00:00", "end": "2024-06-13 00:00:00"}])"));
    const Found found = searchBoth("10.4.2.2", OV::DevTime{2024, 6, 1, 0, 0, 0}, OV::DevTime{2024, 6, 14, 0, 0, 0});
    // The four-day recording reports its true size. The seven-day one is past UINT32_MAX, so it is
    // reported as UINT32_MAX.
    const std::vector<uint64_t> expected = {day * 4, UINT32_MAX};
    EXPECT_EQ(expected, found.querySizes);
    EXPECT_EQ(expected, found.iteratorSizes);
}

// A found record makes the empty callback throw boost::bad_function_call. Each search already
// opened must still be closed.
TEST_F(DahuaRcdTest, AnEmptyCallbackIsCalledSoThatTheHostHearsItIsMissing) {
    OV::QueryRcdOpt q = query(at(0), at(20));
    q.callback = OV::RcdInfoCallback();
    // the core turns the function library's error into -3002 for the host
    EXPECT_THROW(sdk_.QueryRcd(&q), boost::bad_function_call);
    EXPECT_EQ(DhSim_CountCalls("CLIENT_FindFile"), DhSim_CountCalls("CLIENT_FindClose"));
    // The 02–03 range holds no recording, so the empty callback is never called and the query
    // answers 0.
    q.start = at(2);
    q.end = at(3);
    EXPECT_EQ(0, sdk_.QueryRcd(&q)) << "nothing found, nothing to call";
}

// The range splits into 20:00–04:00 and 04:00–06:00. The recorder refuses the first search with
// its own error, which is thrown as an ovnexception, so the second search is never issued.
TEST_F(DahuaRcdTest, TheYearTenThousandIsADateTheRecorderJudges) {
    // the device layer takes years up to 10000 and searches them in windows;
    // this recorder knows none past 9999 and says so with its own error
    OV::QueryRcdOpt q = query(OV::DevTime{9999, 12, 31, 20, 0, 0}, OV::DevTime{10000, 1, 1, 6, 0, 0});
    EXPECT_EQ(2u, dahua::SearchWindows(q.start, q.end).size());
    EXPECT_THROW(sdk_.QueryRcd(&q), OV::ovnexception);
    const std::vector<std::string> searches = calls("CLIENT_FindFile");
    ASSERT_EQ(1u, searches.size());
    EXPECT_NE(std::string::npos, searches[0].find("\"9999-12-31 20:00:00\", \"10000-01-01 04:00:00\"")) << searches[0];
}

// February 30, month 13, year 1399 and day 0 are each rejected with std::out_of_range. This
// happens at all three entry points, before any search or playback call is journaled.
TEST_F(DahuaRcdTest, ImpossibleDatesThrowBeforeTheRecorderIsAsked) {
    const OV::DevTime bad[] = {
        {2024, 2, 30, 0, 0, 0}, {2024, 13, 1, 0, 0, 0}, {1399, 1, 1, 0, 0, 0}, {2024, 5, 0, 0, 0, 0}};
    for (const OV::DevTime& b : bad) {
        OV::QueryRcdOpt q = query(b, at(1));
        EXPECT_THROW(sdk_.QueryRcd(&q), std::out_of_range);
        OvSmsFindFileOpt find = {"dahua", addr_.c_str(), "admin", "pw", "1", at(0), b};
        OvSmsFindIter next;
        EXPECT_THROW(sdk_.FindFile(&find, next), std::out_of_range);
        OvSmsPlayBackByTimeOpt play = {"dahua", addr_.c_str(), "admin", "pw", "1", b, at(1), 0};
        PlayBack record;
        EXPECT_THROW(sdk_.PlayBackByTime(&play, record), std::out_of_range);
    }
    EXPECT_EQ(0, DhSim_CountCalls("CLIENT_FindFile") + DhSim_CountCalls("CLIENT_PlayBackByTime"));
}

// A refusal that carries a recorder code is thrown. A refusal with code 0 drops that window and
// lets the query go on.
TEST_F(DahuaRcdTest, FailedSearchesRaiseOrAreLeftOut) {
    OV::QueryRcdOpt q = query(at(0), at(20));
    // the query raises a coded refusal and skips an uncoded one
    DhSim_FailNext("CLIENT_FindFile", DH_ERR_NETWORK);
    EXPECT_THROW(sdk_.QueryRcd(&q), OV::ovnexception);
    int records = 0;
    q.callback = [&records](OV::RcdInfo*) { ++records; };
    DhSim_FailNext("CLIENT_FindFile", 0);
    EXPECT_EQ(0, sdk_.QueryRcd(&q));
    EXPECT_EQ(2, records);  // the first window, with the 01:00 recording, was refused
    // the iterator leaves a refused window out, coded or not
    DhSim_FailNext("CLIENT_FindFile", DH_ERR_NETWORK);
    OvSmsFindFileOpt find = {"dahua", addr_.c_str(), "admin", "pw", "1", at(0), at(20)};
    OvSmsFindIter next;
    ASSERT_EQ(0, sdk_.FindFile(&find, next));
    OvSmsFindData data = {};
    EXPECT_EQ(0, next(&data));
    EXPECT_EQ(18, data.startHour);
    EXPECT_EQ(OV::OVSMS_NO_MORE, next(&data));
    // an unknown recorder is no login
    OvSmsFindFileOpt nobody = {"dahua", "10.9.9.9", "admin", "pw", "1", at(0), at(20)};
    // A failed login answers OVSMS_NO_LOGIN instead of throwing.
    DhSim_FailNext("CLIENT_Login", 0);
    EXPECT_EQ(OV::OVSMS_NO_LOGIN, sdk_.FindFile(&nobody, next));
}

// The channel covers seconds 2 to 6 of the 01:00 recording.
TEST_F(DahuaRcdTest, RecordChannelSendsTheRangeFastAndPausesOnItsGate) {
    OV::RcdChanOpt opt;
    opt.addr = addr_.c_str();
    opt.user = "admin";
    opt.passw = "pw";
    opt.chan = "1";
    opt.start = at(1, 0, 2);
    opt.end = at(1, 0, 6);
    boost::shared_ptr<OV::RcdChan> chan = sdk_.GetRcdChan(&opt);
    ASSERT_TRUE(chan);
    // harmless before a callback is installed
    chan->Pause();
    chan->Resume();
    EXPECT_EQ(0, DhSim_CountCalls("CLIENT_PlayBackByTimeEx"));

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<uint8_t> bytes;
    int kinds = 0;
    ASSERT_EQ(0, chan->SetCallback([&](OV::StreamFrame* f) {
        std::lock_guard<std::mutex> lock(mutex);
        bytes.insert(bytes.end(), f->data, f->data + f->size);
        // Every frame sets bit 1 if it is vendor data of this stream type with key 1, and bit 2
        // otherwise. Ending with exactly 1 means every frame matched.
        kinds |= f->kind == OV::FRAME_VENDOR_DATA && f->streamType == OV::STREAM_DAHUA && f->key == 1 ? 1 : 2;
        changed.notify_all();
    }));
    // Pausing before Start lets the playback open, but no bytes pass until Resume opens the gate.
    chan->Pause();
    ASSERT_EQ(0, chan->Start());
    // Start asks the recorder for fast sending four times.
    EXPECT_EQ(4, DhSim_CountCalls("CLIENT_FastPlayBack"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_TRUE(bytes.empty());  // the vendor thread waits at the gate
    }
    chan->Resume();

    // the same range downloaded is what the channel delivered
    const std::string path = testing::TempDir() + "dahua_rcd_test_chan.dhav";
    // The same range is downloaded, giving the bytes the channel must match.
    OvSmsDownloadByTimeOpt down = {"dahua", addr_.c_str(), "admin", "pw", "1", opt.start, opt.end, path.c_str()};
    DownLoad record;
    ASSERT_EQ(0, sdk_.DownloadByTime(&down, record));
    float percent = 0;
    // The position is polled at most 2000 times, 2 ms apart, until it reaches 100.
    for (int i = 0; i < 2000 && percent < 100; ++i) {
        ASSERT_EQ(0, record.GetPos(percent));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(100, percent);
    const std::vector<uint8_t> file = readFile(path);
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The test waits until the channel has delivered at least the file's length, then requires
        // the two to be identical.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return bytes.size() >= file.size(); }));
        EXPECT_EQ(file, bytes);
        EXPECT_EQ(1, kinds);
    }
    chan->Pause();
    chan.reset();  // lets the gate go, then stops
    EXPECT_EQ(0, DhSim_ActivePlayBacks());
    EXPECT_EQ(0, DhSim_EscapedExceptions());
}

// DownloadPercent takes the total in bytes and the amount done in KiB. For example, 3 KiB of 4096
// bytes is 3072 / 4096 = 75.
TEST_F(DahuaRcdTest, DownloadPercentIsSafeFromOverflowAndEmptyTotals) {
    struct Case {
        uint32_t total, done;
        float percent;
    } cases[] = {
        {4096, 3, 75},                          // 3 KiB of 4096 bytes
        {4096, 4096, 100},                      // the recorder's word for complete
        {0, 0, 100},                            //
        {0, 5, 0},                              // a total that says nothing
        {100 << 20, 90 << 10, 90},              // 90 of 100 MiB: done * 1024 * 100 passes 32 bits
        {1000, 5000, 99},                       // more than the total, yet not complete
        {3766348840u, 3000000000u / 1024, 79},  // a day's recording: past INT32_MAX
        {UINT32_MAX, 4800000000u / 1024, 99},   // past 4 GiB the total says only "at least"
    };
    // The percent is cut down to a whole number, never rounded up. In the day-long case, 2929687
    // KiB is 2999999488 bytes of 3766348840, which is 79.65, so the answer is 79.
    for (const Case& c : cases) {
        EXPECT_EQ(c.percent, dahua::DownloadPercent(c.total, c.done)) << c.total << " " << c.done;
    }
}

// FileSizeLimit caps the written file at 60% of ten seconds of stream. Polling continues until
// GetPos throws, and the last percent seen before that is kept.
TEST_F(DahuaRcdTest, AFullDiskEndsTheDownloadAtOnceWithThePositionItReached) {
    const std::string path = testing::TempDir() + "dahua_rcd_test_full.dhav";
    const uint64_t total = 5 * readFile(stream_).size();  // ten seconds of the two-second stream
    const uint64_t limit = total * 6 / 10;
    OvSmsDownloadByTimeOpt down = {"dahua", addr_.c_str(), "admin", "pw", "1", at(1), at(1, 0, 10), path.c_str()};
    float percent = -1, last = -1;
    std::string message;
    {
        FileSizeLimit full(limit);
        DownLoad record;
        ASSERT_EQ(0, sdk_.DownloadByTime(&down, record));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        try {
            while (std::chrono::steady_clock::now() < deadline) {
                ASSERT_EQ(0, record.GetPos(percent));
                // The percent must stay below 100, because a full disk never lets the download
                // complete.
                ASSERT_LT(percent, 100);
                last = percent;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        } catch (const OV::ovnexception& e) {
            EXPECT_EQ(-1, e.code());
            message = e.message();
        }
    }
    EXPECT_EQ("\xd0\xb4\xc8\xeb\xce\xc4\xbc\xfe\xca\xa7\xb0\xdc", message);  // GBK "写入文件失败"
    // the host learns how far the file got: done counts whole KiB
    EXPECT_EQ(float(limit / 1024 * 1024 * 100 / total), last);
    // The file keeps exactly the bytes written before the limit stopped it.
    EXPECT_EQ(limit, readFile(path).size());
}

TEST_F(DahuaRcdTest, DownloadFailuresGiveTheirResults) {
    const std::string path = testing::TempDir() + "dahua_rcd_test_fail.dhav";
    OvSmsDownloadByTimeOpt down = {"dahua", addr_.c_str(), "admin", "pw", "1", at(1), at(1, 0, 5), path.c_str()};
    DownLoad record;
    // A refusal with code 0 answers OVSMS_DOWNLOAD_REFUSED. A range without recordings throws the
    // recorder's error instead.
    DhSim_FailNext("CLIENT_DownloadByTime", 0);
    EXPECT_EQ(OV::OVSMS_DOWNLOAD_REFUSED, sdk_.DownloadByTime(&down, record));
    down.begin = at(3);  // no recording there: the recorder says why
    down.end = at(4);
    EXPECT_THROW(sdk_.DownloadByTime(&down, record), OV::ovnexception);
    down.begin = at(1);
    down.end = at(1, 0, 5);
    ASSERT_EQ(0, sdk_.DownloadByTime(&down, record));
    float percent = -1;
    // A GetPos failure with code 0 answers OVSMS_FAILED and leaves the percent untouched. A
    // failure with a code throws.
    DhSim_FailNext("CLIENT_GetDownloadPos", 0);
    EXPECT_EQ(OV::OVSMS_FAILED, record.GetPos(percent));
    EXPECT_EQ(-1, percent);
    DhSim_FailNext("CLIENT_GetDownloadPos", DH_ERR_INVALID_HANDLE);
    EXPECT_THROW(record.GetPos(percent), OV::ovnexception);
    record = DownLoad();
    // Only the one download that started is stopped; the refused attempts left nothing to stop.
    EXPECT_EQ(1, DhSim_CountCalls("CLIENT_StopDownload"));
}

TEST_F(DahuaRcdTest, PlaybackControlsMapToVendorCalls) {
    OvSmsPlayBackByTimeOpt opt = {"dahua", addr_.c_str(), "admin", "pw", "1", at(1), at(1, 0, 10), 0};
    PlayBack record;
    ASSERT_EQ(0, sdk_.PlayBackByTime(&opt, record));
    const std::vector<std::string> started = calls("CLIENT_PlayBackByTime");
    ASSERT_EQ(1u, started.size());
    // The playback handle is the text after "-> " on the journaled start call. It is spliced into
    // each expected vendor call below.
    const std::string handle = started[0].substr(started[0].rfind("-> ") + 3);
    struct Case {
        int32_t command, value;
        std::vector<std::string> vendor;
        int32_t result;
    } cases[] = {
        {1, 0, {"CLIENT_PausePlayBack(H, 0)"}, 0},
        {2, 0, {"CLIENT_FastPlayBack(H)"}, 0},
        {3, 0, {"CLIENT_SlowPlayBack(H)"}, 0},
        {4, 0, {"CLIENT_StepPlayBack(H, 0)", "CLIENT_NormalPlayBack(H)"}, 0},
        {7, 0, {"CLIENT_StepPlayBack(H, 0)"}, 0},
        // paused before the seek: the recorder sends as fast as it is
        // taken, so only a paused playback stays where the seek put it
        {0, 0, {"CLIENT_PausePlayBack(H, 1)"}, 0},
        {6, 50, {"CLIENT_SeekPlayBack(H, 5, -1)"}, 0},
        {8, 0, {}, OV::OVSMS_UNKNOWN_COMMAND},
        {-1, 0, {}, OV::OVSMS_UNKNOWN_COMMAND},
    };
    // The journal is cleared for each command, so exactly the listed vendor calls, and nothing
    // else, must follow it. A seek to 50% of ten seconds reaches the recorder as 5.
    for (const Case& c : cases) {
        DhSim_ClearJournal();
        OvSmsPlayBackControlOpt control = {0, c.command, c.value};
        EXPECT_EQ(c.result, record.Control(&control)) << c.command;
        ASSERT_EQ(c.vendor.size(), std::size_t(DhSim_JournalCount())) << c.command;
        for (std::size_t i = 0; i < c.vendor.size(); ++i) {
            char line[256];
            DhSim_JournalEntry(int32_t(i), line, sizeof line);
            std::string expected = c.vendor[i];
            // Only the first 'H' is replaced. This works because none of the listed vendor names
            // contains an uppercase H.
            expected.replace(expected.find('H'), 1, handle);
            EXPECT_EQ(expected + " -> 1", line);
        }
    }
    // the position after the seek: 5 of 10 seconds
    OvSmsPlayBackControlOpt position = {0, 5, -1};
    ASSERT_EQ(0, record.Control(&position));
    EXPECT_GE(position.value, 40);
    EXPECT_LE(position.value, 60);
    // The reserved field comes back unchanged.
    OvSmsOsdTime osd = {7, {}};
    ASSERT_EQ(0, record.GetOsdTime(&osd));
    EXPECT_EQ(7, osd.reserved);
    EXPECT_EQ(1, osd.time.hour);
    EXPECT_GE(osd.time.second, 4);
    // refusals without a code give the listed results, with one they raise
    OvSmsPlayBackControlOpt pause = {0, 0, 0};
    DhSim_FailNext("CLIENT_PausePlayBack", 0);
    EXPECT_EQ(OV::OVSMS_CONTROL_REFUSED, record.Control(&pause));
    DhSim_FailNext("CLIENT_GetPlayBackOsdTime", 0);
    EXPECT_EQ(OV::OVSMS_CONTROL_REFUSED, record.Control(&position));
    DhSim_FailNext("CLIENT_GetPlayBackOsdTime", DH_ERR_INVALID_HANDLE);
    EXPECT_THROW(record.Control(&position), OV::ovnexception);
    DhSim_FailNext("CLIENT_GetPlayBackOsdTime", 0);
    EXPECT_EQ(OV::OVSMS_FAILED, record.GetOsdTime(&osd));
    OvSmsCaptureOpt capture = {0, "/tmp/x.jpg"};
    DhSim_FailNext("CLIENT_CapturePicture", 0);
    EXPECT_EQ(OV::OVSMS_NOT_CAPTURED, record.Capture(&capture));
    EXPECT_THROW(record.Capture(&capture), OV::ovnexception);  // no window, no picture
    DhSim_FailNext("CLIENT_OpenSound", 0);
    EXPECT_EQ(OV::OVSMS_SOUND_NOT_ON, record.PlaySound());
    DhSim_FailNext("CLIENT_CloseSound", 0);
    EXPECT_EQ(OV::OVSMS_SOUND_NOT_OFF, record.StopSound());
    // After a failed stop, StopSound answers 0 again.
    EXPECT_EQ(0, record.StopSound());
    record = PlayBack();
    EXPECT_EQ(0, DhSim_ActivePlayBacks());
    // no recording in the range: refused without raising
    opt.start = at(3);
    opt.end = at(4);
    // A range without recordings is refused with OVSMS_PLAYBACK_REFUSED. A download of such a
    // range throws instead.
    EXPECT_EQ(OV::OVSMS_PLAYBACK_REFUSED, sdk_.PlayBackByTime(&opt, record));
}

// PlayedPercent gives the shown time's share of the range, so 5 of 0..10 is 50. For an empty or
// reversed range, a time at or past the begin gives 100 and a time before it gives 0.
TEST_F(DahuaRcdTest, PlayedPercentOfAnEmptyRangeIsDefined) {
    struct Case {
        int64_t shown, begin, end;
        int32_t percent;
    } cases[] = {
        {5, 0, 10, 50}, {0, 0, 10, 0}, {9, 0, 10, 90}, {7, 7, 7, 100}, {6, 7, 7, 0}, {8, 7, 5, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.percent, dahua::PlayedPercent(c.shown, c.begin, c.end)) << c.shown << " " << c.begin;
    }
}

}  // namespace

// Record search: slot 6 (QueryRcd) and slot 10 (FindFile).
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/function/function_base.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ov/ovnexception.h>

#include "hik_rcd_search.h"
#include "rcd_fixture.h"

using hiktest::Calls;
using testing::HasSubstr;

namespace {

// Formats the begin's full date and time, then only the end's time of day and the size. A range
// crossing midnight therefore shows its end time without its end date.
std::string Text(const OV::DevTime& b, const OV::DevTime& e, int64_t size) {
    char s[96];
    std::snprintf(s, sizeof s, "%04d-%02d-%02d %02d:%02d:%02d..%02d:%02d:%02d %lld", b.year, b.month, b.day, b.hour,
                  b.minute, b.second, e.hour, e.minute, e.second, static_cast<long long>(size));
    return s;
}

class HikRcdSearchTest : public hiktest::RcdTest {
protected:
    // A search without a callback yet.
    static OV::QueryRcdOpt QueryOpt(const char* addr, const char* chan, OV::DevTime from, OV::DevTime to) {
        OV::QueryRcdOpt opt;
        opt.type = "hik";
        opt.addr = addr;
        opt.user = "admin";
        opt.passw = "12345";
        opt.chan = chan;
        opt.start = from;
        opt.end = to;
        return opt;
    }

    // The callback is called during hik::QueryRcd and appends one line per record, which is why
    // found can be captured by reference. Each record's reserved field must be 0.
    std::vector<std::string> Query(const char* addr, const char* chan, OV::DevTime from, OV::DevTime to,
                                   int32_t* result) {
        std::vector<std::string> found;
        OV::QueryRcdOpt opt = QueryOpt(addr, chan, from, to);
        opt.callback = [&found](OV::RcdInfo* info) {
            EXPECT_EQ(0, info->reserved);
            found.push_back(Text(info->start, info->end, info->size));
        };
        *result = hik::QueryRcd(&opt);
        return found;
    }

    // Searches channel 2 from 9:00 to 12:00; the password can be overridden to make the login
    // fail.
    OvSmsFindFileOpt FindOpt(const char* addr, const char* passw = "12345") {
        return OvSmsFindFileOpt{"hik", addr, "admin", passw, "2", At(9, 0, 0), At(12, 0, 0)};
    }

    // Sizes as the recorder reports them: the header once, then every pack.
    std::string WholeFirst() const {
        // Ten minutes of a two-second clip is 600 / 2 = 300 passes. The clip's first 40 bytes are
        // counted once, and each pass adds the rest of the clip.
        return Text(At(10, 0, 0), At(10, 10, 0), int64_t(40 + 300 * (clip_.size() - 40)));
    }
    std::string WholeSecond() const {
        // The three-second recording is the whole two-second clip plus its first second once more.
        return Text(At(11, 0, 0), At(11, 0, 3), int64_t(clip_.size() + firstSecond().size()));
    }
};

}  // namespace

// One search over 9:00 to 12:00 reports both recordings through one vendor open and one close. A
// range of 10:30 to 11:00:01 touches only the second recording. A range of 12:00 to 13:00 finds
// none and still returns 0.
TEST_F(HikRcdSearchTest, QueryRcdReportsEveryRecordingOfTheRange) {
    int32_t result = 1;
    EXPECT_EQ((std::vector<std::string>{WholeFirst(), WholeSecond()}),
              Query("10.2.0.1:8002", "2", At(9, 0, 0), At(12, 0, 0), &result));
    EXPECT_EQ(0, result);
    const auto opens = Calls("NET_DVR_FindFile_V40");
    ASSERT_EQ(1u, opens.size());
    EXPECT_THAT(opens[0], HasSubstr("{channel 2, 2024-05-01 09:00:00 .. 2024-05-01 12:00:00, type 255, lock 255, "
                                    "quick 1}"));
    EXPECT_EQ(1u, Calls("NET_DVR_FindClose_V30").size());

    EXPECT_EQ(std::vector<std::string>{WholeSecond()},
              Query("10.2.0.1:8002", "2", At(10, 30, 0), At(11, 0, 1), &result));
    EXPECT_TRUE(Query("10.2.0.1:8002", "2", At(12, 0, 0), At(13, 0, 0), &result).empty());
    EXPECT_EQ(0, result);
}

TEST_F(HikRcdSearchTest, QueryRcdWaitsOutStillSearchingAnswers) {
    int32_t result = 1;
    const auto t0 = std::chrono::steady_clock::now();
    // The recorder at port 8003 answers "still searching" three times before its one record. Each
    // answer costs a 200 ms pause, so the search takes at least 600 ms.
    EXPECT_EQ(1u, Query("10.2.0.1:8003", "1", At(10, 30, 0), At(11, 0, 1), &result).size());
    // three pauses of 200 ms before the record
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(600));
    // three "still searching", the record, then the end
    EXPECT_EQ(5u, Calls("NET_DVR_FindNextFile_V40").size());
}

TEST_F(HikRcdSearchTest, QueryRcdFailures) {
    int32_t result = 0;
    // A channel text that is no number, a failed login and a refused open all give -1. Channel "7"
    // throws instead.
    EXPECT_TRUE(Query("10.2.0.1:8002", "x", At(9, 0, 0), At(12, 0, 0), &result).empty());
    EXPECT_EQ(-1, result);
    HikSim_FailNext("NET_DVR_Login_V30", 0);
    Query("10.2.0.1:8002", "1", At(9, 0, 0), At(12, 0, 0), &result);
    EXPECT_EQ(-1, result);
    HikSim_FailNext("NET_DVR_FindFile_V40", 0);
    Query("10.2.0.1:8002", "1", At(9, 0, 0), At(12, 0, 0), &result);
    EXPECT_EQ(-1, result);
    EXPECT_THROW(Query("10.2.0.1:8002", "7", At(9, 0, 0), At(12, 0, 0), &result), OV::ovnexception);
}

// The iterator returns 0 for each record and then keeps returning OVSMS_NO_MORE. The loop stops at
// ten records in case it never ends.
TEST_F(HikRcdSearchTest, FindFileHandsOutRecordsThenNoMoreForGood) {
    OvSmsFindFileOpt opt = FindOpt("10.2.0.1:8002");
    OvSmsFindIter next;
    ASSERT_EQ(0, hik::FindFile(&opt, next));
    std::vector<std::string> found;
    OvSmsFindData data;
    while (next(&data) == 0) {
        found.push_back(
            Text(OV::DevTime{data.startYear, data.startMonth, data.startDay, data.startHour, data.startMinute,
                             data.startSecond},
                 OV::DevTime{data.endYear, data.endMonth, data.endDay, data.endHour, data.endMinute, data.endSecond},
                 data.size));
        ASSERT_LT(found.size(), 10u);
    }
    EXPECT_EQ((std::vector<std::string>{WholeFirst(), WholeSecond()}), found);
    EXPECT_EQ(OV::OVSMS_NO_MORE, next(&data));
    EXPECT_EQ(OV::OVSMS_NO_MORE, next(&data));
    EXPECT_EQ(0u, Calls("NET_DVR_FindClose_V30").size()) << "the search lives as long as its function";
    // Replacing the iterator with an empty one ends the search, and only then is
    // NET_DVR_FindClose_V30 called.
    next = OvSmsFindIter();
    EXPECT_EQ(1u, Calls("NET_DVR_FindClose_V30").size());
}

TEST_F(HikRcdSearchTest, FindFileFailures) {
    OvSmsFindIter next;
    OvSmsFindFileOpt opt = FindOpt("10.2.0.1:8002");
    HikSim_FailNext("NET_DVR_Login_V30", 0);
    // A refused open without a code leaves next empty. A refusal with code 4 throws, and so does a
    // wrong password.
    EXPECT_EQ(OV::OVSMS_NO_LOGIN, hik::FindFile(&opt, next));
    HikSim_FailNext("NET_DVR_FindFile_V40", 0);
    EXPECT_EQ(OV::OVSMS_SEARCH_REFUSED, hik::FindFile(&opt, next));
    EXPECT_TRUE(next.empty());
    HikSim_FailNext("NET_DVR_FindFile_V40", 4);
    EXPECT_THROW(hik::FindFile(&opt, next), OV::ovnexception);
    OvSmsFindFileOpt wrong = FindOpt("10.2.0.1:8002", "wrong");
    EXPECT_THROW(hik::FindFile(&wrong, next), OV::ovnexception);
}

TEST_F(HikRcdSearchTest, AnEmptyCallbackIsCalledSoThatTheHostHearsItIsMissing) {
    // The options have no callback yet.
    OV::QueryRcdOpt opt = QueryOpt("10.2.0.1:8002", "1", At(9, 0, 0), At(12, 0, 0));
    // the core turns the function library's error into -3002 for the host
    EXPECT_THROW(hik::QueryRcd(&opt), boost::bad_function_call);
    EXPECT_EQ(1u, Calls("NET_DVR_FindClose_V30").size()) << "the search closes all the same";
    opt.start = At(12, 0, 0);
    opt.end = At(13, 0, 0);
    EXPECT_EQ(0, hik::QueryRcd(&opt)) << "nothing found, nothing to call";
}

TEST_F(HikRcdSearchTest, SizesOfTwoGibibytesAndMoreAreReadUnsigned) {
    const std::string device = R"({"host": "10.2.0.1", "port": 8004, "users": {"admin": "12345"},
        "analogChannels": 1, "pacing": "fast", "channels": {"*": {"main": ")" +
                               streamPath_ + R"(", "recordings": [
            {"begin": "2024-06-01 00:00:00", "end": "2024-06-02 00:00:00"},
            {"begin": "2024-06-03 00:00:00", "end": "2024-06-05 00:00:00"}]}}})";
    ASSERT_EQ(0, HikSim_AddDevice(device.c_str())) << HikSim_LastMessage();
    // a day is 43200 passes through the two-second stream; two days pass
    // what the recorder's 32 bits hold, and it says the most they do
    const uint64_t day = 40 + 43200 * uint64_t(clip_.size() - 40);
    // The one-day size already exceeds INT32_MAX, so it can come back right only if it is read
    // unsigned.
    ASSERT_GT(day, uint64_t(INT32_MAX));
    const std::vector<uint64_t> expected = {day, UINT32_MAX};

    OV::QueryRcdOpt opt = QueryOpt("10.2.0.1:8004", "1", {2024, 6, 1, 0, 0, 0}, {2024, 6, 5, 0, 0, 0});
    std::vector<uint64_t> sizes;
    opt.callback = [&sizes](OV::RcdInfo* info) {
        EXPECT_EQ(0, info->reserved);
        // Casting through uint32_t keeps the 32-bit size as an unsigned value.
        sizes.push_back(uint32_t(info->size));
    };
    ASSERT_EQ(0, hik::QueryRcd(&opt));
    EXPECT_EQ(expected, sizes);

    OvSmsFindFileOpt find{"hik", "10.2.0.1:8004", "admin", "12345", "1", opt.start, opt.end};
    OvSmsFindIter next;
    ASSERT_EQ(0, hik::FindFile(&find, next));
    sizes.clear();
    OvSmsFindData data;
    // At most three sizes are taken, so a search that does not end still stops the loop.
    while (next(&data) == 0 && sizes.size() < 3) {
        sizes.push_back(uint64_t(data.size));
    }
    EXPECT_EQ(expected, sizes);
}

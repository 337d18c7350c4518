// Download of a time range: slot 14 (DownloadByTime).
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ov/ovnexception.h>
#include <pstest/stream_files.h>

#include "file_size_limit.h"
#include "hik_download.h"
#include "rcd_fixture.h"

using hiktest::Calls;

namespace {

class HikDownloadTest : public hiktest::RcdTest {
protected:
    OvSmsDownloadByTimeOpt Opt(const std::string& path, OV::DevTime from, OV::DevTime to) {
        path_ = path;
        return OvSmsDownloadByTimeOpt{"hik", "10.2.0.1:8002", "admin", "12345", "1", from, to, path_.c_str()};
    }

    // Polls GetPos until it fails or reaches 100; gives the last result.
    static int32_t WaitDone(DownLoad& record, float& pos) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int32_t result = 0;
        while ((result = record.GetPos(pos)) == 0 && pos < 100 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return result;
    }

    std::string path_;
};

}  // namespace

TEST_F(HikDownloadTest, DownloadWritesTheRangeAndReachesOneHundred) {
    const std::string path = pstest::TempDir() + "/hik_download.ps";
    OvSmsDownloadByTimeOpt opt = Opt(path, At(10, 0, 1), At(10, 0, 3));
    DownLoad record;
    ASSERT_EQ(0, hik::DownloadByTime(&opt, record));
    float pos = -1;
    EXPECT_EQ(0, WaitDone(record, pos));
    EXPECT_EQ(100.0f, pos);
    std::vector<uint8_t> expected = header();
    const auto second = secondSecond();
    const auto first = firstSecond(2000);  // of the second pass through the file
    expected.insert(expected.end(), second.begin(), second.end());
    expected.insert(expected.end(), first.begin(), first.end());
    EXPECT_EQ(expected, pstest::ReadFile(path));

    const auto starts = Calls("NET_DVR_PlayBackControl_V40");
    ASSERT_EQ(1u, starts.size());
    EXPECT_THAT(starts[0], testing::HasSubstr(", 1) -> 1"));
    EXPECT_EQ(0u, Calls("NET_DVR_StopGetFile").size());
    record = DownLoad();
    EXPECT_EQ(1u, Calls("NET_DVR_StopGetFile").size()) << "releasing the record stops the download";
}

TEST_F(HikDownloadTest, FailureMarkGivesMinusOneAndLeavesThePositionAlone) {
    HikSim_BreakNextDownload(100);
    OvSmsDownloadByTimeOpt opt = Opt(pstest::TempDir() + "/hik_download_broken.ps", At(10, 0, 0), At(10, 5, 0));
    DownLoad record;
    ASSERT_EQ(0, hik::DownloadByTime(&opt, record));
    float pos = 0;
    EXPECT_EQ(-1, WaitDone(record, pos));
    pos = 42.0f;
    EXPECT_EQ(-1, record.GetPos(pos));
    EXPECT_EQ(42.0f, pos);
}

TEST_F(HikDownloadTest, AFullDiskEndsTheDownloadAtOnceWithThePositionItReached) {
    const std::string path = pstest::TempDir() + "/hik_download_full.ps";
    const uint64_t total = 40 + 5 * (clip_.size() - 40);  // ten seconds of the two-second stream
    const uint64_t limit = total * 6 / 10;
    float pos = -1;
    int32_t result = 0;
    {
        FileSizeLimit full(limit);
        OvSmsDownloadByTimeOpt opt = Opt(path, At(10, 0, 0), At(10, 0, 10));
        DownLoad record;
        ASSERT_EQ(0, hik::DownloadByTime(&opt, record));
        result = WaitDone(record, pos);
    }
    EXPECT_EQ(-1, result);
    EXPECT_EQ(float(limit * 100 / total), pos) << "the host learns how far the file got";
    EXPECT_EQ(limit, pstest::ReadFile(path).size());
}

TEST_F(HikDownloadTest, RefusedDownloads) {
    const std::string path = pstest::TempDir() + "/hik_download_refused.ps";
    DownLoad record;
    OvSmsDownloadByTimeOpt opt = Opt(path, At(10, 0, 0), At(10, 0, 1));
    HikSim_FailNext("NET_DVR_Login_V30", 0);
    EXPECT_EQ(OV::OVSMS_NO_LOGIN, hik::DownloadByTime(&opt, record));
    HikSim_FailNext("NET_DVR_GetFileByTime_V40", 0);
    EXPECT_EQ(OV::OVSMS_DOWNLOAD_REFUSED, hik::DownloadByTime(&opt, record));
    HikSim_FailNext("NET_DVR_PlayBackControl_V40", 0);
    EXPECT_EQ(OV::OVSMS_DOWNLOAD_REFUSED, hik::DownloadByTime(&opt, record));
    EXPECT_EQ(1u, Calls("NET_DVR_StopGetFile").size()) << "a download that did not start is stopped";
    EXPECT_TRUE(record.GetPos.empty());

    OvSmsDownloadByTimeOpt nothing = Opt(path, At(10, 20, 0), At(10, 30, 0));
    EXPECT_THROW(hik::DownloadByTime(&nothing, record), OV::ovnexception);
    HikSim_FailNext("NET_DVR_PlayBackControl_V40", 4);
    EXPECT_THROW(hik::DownloadByTime(&opt, record), OV::ovnexception);
    EXPECT_EQ(2u, Calls("NET_DVR_StopGetFile").size());
}

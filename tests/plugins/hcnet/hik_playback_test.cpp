// Playback by time (slot 11) and its PlayBack record.
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ov/ovnexception.h>

#include "hik_playback.h"
#include "rcd_fixture.h"

using hiktest::Calls;
using testing::HasSubstr;

namespace {

class HikPlaybackTest : public hiktest::RcdTest {
protected:
    // Fills the options with the simulated recorder at port 8002, fixed credentials, channel "1",
    // the given range and window, and hands back what hik::PlayBackByTime returns. The record is
    // filled only when the open gets far enough, so after a throwing open record.Control stays
    // empty.
    int32_t Open(OV::DevTime from, OV::DevTime to, PlayBack& record, OV::WindowHandle wnd = 0) {
        OvSmsPlayBackByTimeOpt opt{"hik", "10.2.0.1:8002", "admin", "12345", "1", from, to, wnd};
        return hik::PlayBackByTime(&opt, record);
    }
    // The option's value is both input and output: a position query (command 5) writes its answer
    // back into opt.value. That answer is copied to *out only when out is given.
    static int32_t Control(PlayBack& record, int32_t command, int32_t value = 0, int32_t* out = nullptr) {
        OvSmsPlayBackControlOpt opt{0, command, value};
        const int32_t result = record.Control(&opt);
        if (out) {
            *out = opt.value;
        }
        return result;
    }
    // The command numbers of the vendor controls made so far.
    static std::vector<std::string> VendorControls() {
        std::vector<std::string> controls;
        // Each journal line of NET_DVR_PlayBackControl_V40 looks like "...(handle, N) -> r". The
        // text between the first ", " and the first ')' is N, so a line ending "(0, 5) -> 1"
        // yields "5".
        for (const std::string& line : Calls("NET_DVR_PlayBackControl_V40")) {
            const auto comma = line.find(", ");
            controls.push_back(line.substr(comma + 2, line.find(')') - comma - 2));
        }
        return controls;
    }
};

}  // namespace

// Host commands 0 to 4 and 7 each send exactly one vendor control. Out-of-table commands send
// none. Refusals come back as codes here, unlike sound, where a vendor error code throws.
TEST_F(HikPlaybackTest, ControlsMapOntoVendorControls) {
    PlayBack record;
    ASSERT_EQ(0, Open(At(10, 0, 0), At(10, 10, 0), record, 0x1234));
    // The window handle 0x1234 reaches the vendor unchanged and is journalled in decimal, 4660.
    EXPECT_THAT(Calls("NET_DVR_PlayBackByTime_V40")[0], HasSubstr("window 4660}"));
    struct Case {
        int32_t command;
        const char* vendor;
    } cases[] = {{0, "3"}, {1, "4"}, {2, "5"}, {3, "6"}, {4, "7"}, {7, "8"}};
    for (const Case& c : cases) {
        // Clearing before each command lets VendorControls see only the call this command made.
        HikSim_ClearJournal();
        EXPECT_EQ(0, Control(record, c.command)) << c.command;
        EXPECT_THAT(VendorControls(), testing::ElementsAre(c.vendor)) << c.command;
    }
    HikSim_ClearJournal();
    // Commands 8 and -1 are refused before any vendor call, which the emptiness check below
    // confirms.
    EXPECT_EQ(OV::OVSMS_CONTROL_REFUSED, Control(record, 8));
    EXPECT_EQ(OV::OVSMS_CONTROL_REFUSED, Control(record, -1));
    EXPECT_TRUE(VendorControls().empty());
    // Even with vendor error 23 the control reports OVSMS_CONTROL_REFUSED instead of throwing.
    HikSim_FailNext("NET_DVR_PlayBackControl_V40", 23);
    EXPECT_EQ(OV::OVSMS_CONTROL_REFUSED, Control(record, 2)) << "a refused control does not raise";

    EXPECT_EQ(0, record.PlaySound());
    EXPECT_EQ(0, record.StopSound());
    // For sound, a vendor failure without an error code becomes a code of its own:
    // OVSMS_SOUND_NOT_ON, and OVSMS_SOUND_NOT_OFF for stopping.
    HikSim_FailNext("NET_DVR_PlayBackControl_V40", 0);
    EXPECT_EQ(OV::OVSMS_SOUND_NOT_ON, record.PlaySound());
    HikSim_FailNext("NET_DVR_PlayBackControl_V40", 0);
    EXPECT_EQ(OV::OVSMS_SOUND_NOT_OFF, record.StopSound());
    // The same error 23 that a control swallows makes PlaySound throw.
    HikSim_FailNext("NET_DVR_PlayBackControl_V40", 23);
    EXPECT_THROW(record.PlaySound(), OV::ovnexception);
    HikSim_FailNext("NET_DVR_PlayBackCaptureFile", 0);
    OvSmsCaptureOpt capture{0, "/tmp/none.bmp"};
    EXPECT_EQ(OV::OVSMS_NOT_CAPTURED, record.Capture(&capture));

    // Assigning a fresh PlayBack releases the old one, which stops its playback exactly once.
    record = PlayBack();
    EXPECT_EQ(1u, Calls("NET_DVR_StopPlayBack").size());
}

// A seek of 50 on a 10:00 to 10:10 range is half of 600 s, or 300 s. The new playback therefore
// runs from 10:05 to the old end, after the old one is stopped and the new one started with vendor
// control "1". Position (command 5) still counts from 10:00, so it is at least 50.
TEST_F(HikPlaybackTest, SeekRestartsFromTheShareOfTheRangeAndPositionStillMeasuresFromItsBegin) {
    PlayBack record;
    ASSERT_EQ(0, Open(At(10, 0, 0), At(10, 10, 0), record));
    HikSim_ClearJournal();
    ASSERT_EQ(0, Control(record, 6, 50));
    const auto opened = Calls("NET_DVR_PlayBackByTime_V40");
    ASSERT_EQ(1u, opened.size());
    EXPECT_THAT(opened[0], HasSubstr("2024-05-01 10:05:00 .. 2024-05-01 10:10:00"));
    EXPECT_EQ(1u, Calls("NET_DVR_StopPlayBack").size()) << "the old playback stops";
    EXPECT_THAT(VendorControls(), testing::ElementsAre("1"));
    int32_t position = -1;
    EXPECT_EQ(0, Control(record, 5, 0, &position));
    EXPECT_GE(position, 50);
    EXPECT_LE(position, 100);
    // The reserved field goes in as 7 and must come back untouched; only the time is filled.
    OvSmsOsdTime osd{7, {}};
    ASSERT_EQ(0, record.GetOsdTime(&osd));
    EXPECT_EQ(7, osd.reserved);
    EXPECT_EQ(10, osd.time.hour);
    EXPECT_GE(osd.time.minute, 5);
}

TEST_F(HikPlaybackTest, SeekFailures) {
    PlayBack record;
    ASSERT_EQ(0, Open(At(10, 0, 0), At(10, 10, 0), record));
    // a refusal without an error code is no success
    HikSim_FailNext("NET_DVR_PlayBackByTime_V40", 0);
    // A failed reopen without an error code gives OVSMS_PLAYBACK_REFUSED, and one with code 72
    // throws. In both cases the running playback is neither stopped nor replaced.
    EXPECT_EQ(OV::OVSMS_PLAYBACK_REFUSED, Control(record, 6, 50));
    HikSim_FailNext("NET_DVR_PlayBackByTime_V40", 72);
    EXPECT_THROW(Control(record, 6, 50), OV::ovnexception);
    EXPECT_EQ(0u, Calls("NET_DVR_StopPlayBack").size()) << "the running playback stays";
    // a share outside 0 to 100 % seeks to the range's begin or end
    HikSim_ClearJournal();
    // The largest and smallest int32 shares clamp: the first reopens at the range's end (10:10 to
    // 10:10), the second at its begin. The minimum is written as -2147483647 - 1 because the
    // literal 2147483648 does not fit in an int.
    EXPECT_EQ(0, Control(record, 6, 2147483647));
    EXPECT_EQ(0, Control(record, 6, -2147483647 - 1));
    const auto seeks = Calls("NET_DVR_PlayBackByTime_V40");
    ASSERT_EQ(2u, seeks.size());
    EXPECT_THAT(seeks[0], HasSubstr("2024-05-01 10:10:00 .. 2024-05-01 10:10:00"));
    EXPECT_THAT(seeks[1], HasSubstr("2024-05-01 10:00:00 .. 2024-05-01 10:10:00"));
    // a restarted playback that does not start stands still, and the host
    // hears so (quietly as a refusal, with a code as the vendor's error),
    // while the new playback has replaced the old either way
    HikSim_ClearJournal();
    // Here the reopen succeeds but its start control fails. The old playback has already been
    // stopped, which is why the stop count grows to 1 and then 2.
    HikSim_FailNext("NET_DVR_PlayBackControl_V40", 0);
    EXPECT_EQ(OV::OVSMS_PLAYBACK_REFUSED, Control(record, 6, 20));
    EXPECT_EQ(1u, Calls("NET_DVR_StopPlayBack").size());
    HikSim_FailNext("NET_DVR_PlayBackControl_V40", 23);
    EXPECT_THROW(Control(record, 6, 20), OV::ovnexception);
    EXPECT_EQ(2u, Calls("NET_DVR_StopPlayBack").size());
}

// A range whose begin equals its end reports position 100 instead of failing, and a seek into it
// still succeeds.
TEST_F(HikPlaybackTest, PositionOfAnEmptyRangeIsAResult) {
    PlayBack record;
    ASSERT_EQ(0, Open(At(10, 0, 0), At(10, 0, 0), record));
    int32_t position = -1;
    EXPECT_EQ(0, Control(record, 5, 0, &position));
    EXPECT_EQ(100, position);
    EXPECT_EQ(0, Control(record, 6, 50));
}

TEST_F(HikPlaybackTest, ImpossibleDatesThrowBeforeAnyPlaybackIsOpened) {
    // The invalid dates are the 30th of February, month 13, year 1399, day 0 and year 70000.
    const OV::DevTime bad[] = {{2024, 2, 30, 10, 0, 0},
                               {2024, 13, 1, 10, 0, 0},
                               {1399, 5, 1, 10, 0, 0},
                               {2024, 5, 0, 10, 0, 0},
                               {70000, 5, 1, 10, 0, 0}};
    for (const OV::DevTime& t : bad) {
        PlayBack record;
        // Either end being invalid throws std::out_of_range. The record stays empty, and the
        // vendor open is never journalled.
        EXPECT_THROW(Open(t, At(10, 10, 0), record), std::out_of_range) << t.year << "-" << t.month << "-" << t.day;
        EXPECT_THROW(Open(At(10, 0, 0), t, record), std::out_of_range);
        EXPECT_TRUE(record.Control.empty());
    }
    EXPECT_TRUE(Calls("NET_DVR_PlayBackByTime_V40").empty());
}

TEST_F(HikPlaybackTest, TheYearTenThousandIsADateTheRecorderJudges) {
    // the device layer takes years up to 10000; this recorder knows none past
    // 9999 and says so with its own error
    PlayBack record;
    // Year 10000 passes the plugin's check and reaches the vendor, which is journalled with the
    // whole range. The failure then comes from the recorder as an ovnexception.
    EXPECT_THROW(Open({9999, 12, 31, 23, 0, 0}, {10000, 1, 1, 1, 0, 0}, record), OV::ovnexception);
    const auto opened = Calls("NET_DVR_PlayBackByTime_V40");
    ASSERT_EQ(1u, opened.size());
    EXPECT_THAT(opened[0], HasSubstr("9999-12-31 23:00:00 .. 10000-01-01 01:00:00"));
}

TEST_F(HikPlaybackTest, RefusedPlaybacks) {
    PlayBack record;
    HikSim_FailNext("NET_DVR_Login_V30", 0);
    // The refusal follows the failed step: login failure gives OVSMS_NO_LOGIN; a refused open, or
    // a refused start control, gives OVSMS_PLAYBACK_REFUSED.
    EXPECT_EQ(OV::OVSMS_NO_LOGIN, Open(At(10, 0, 0), At(10, 10, 0), record));
    HikSim_FailNext("NET_DVR_PlayBackByTime_V40", 0);
    EXPECT_EQ(OV::OVSMS_PLAYBACK_REFUSED, Open(At(10, 0, 0), At(10, 10, 0), record));
    HikSim_FailNext("NET_DVR_PlayBackControl_V40", 0);
    EXPECT_EQ(OV::OVSMS_PLAYBACK_REFUSED, Open(At(10, 0, 0), At(10, 10, 0), record));
    // When the start control fails, the already opened playback is stopped once.
    EXPECT_EQ(1u, Calls("NET_DVR_StopPlayBack").size()) << "a playback that did not start is stopped";
    // A range of 10:20 to 10:30 throws instead of returning a code, and leaves the record without
    // a Control.
    EXPECT_THROW(Open(At(10, 20, 0), At(10, 30, 0), record), OV::ovnexception);
    EXPECT_TRUE(record.Control.empty());
}

// Two threads keep querying position and OSD time and sending command 2 while the main thread
// seeks twenty times, at shares 0 to 95 in steps of 5. The return values on the other threads are
// ignored; only the seeks' results and the final counts are checked.
TEST_F(HikPlaybackTest, SeeksWhileOtherMembersRunOnOtherThreads) {
    PlayBack record;
    ASSERT_EQ(0, Open(At(10, 0, 0), At(10, 10, 0), record));
    std::atomic<bool> done{false};
    std::vector<std::thread> users;
    for (int t = 0; t < 2; ++t) {
        users.emplace_back([&] {
            while (!done) {
                int32_t position = 0;
                Control(record, 5, 0, &position);
                OvSmsOsdTime osd{};
                record.GetOsdTime(&osd);
                Control(record, 2);
                // a pause keeps the journal, which holds the latest calls only, within bounds
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(0, Control(record, 6, i * 5));
    }
    done = true;
    for (auto& u : users) {
        u.join();
    }
    // Each of the 20 seeks stops the playback it replaces, so StopPlayBack runs 20 times.
    EXPECT_EQ(20u, Calls("NET_DVR_StopPlayBack").size());
    // Releasing the record stops the last playback, leaving the simulator with no active plays.
    record = PlayBack();
    EXPECT_EQ(0, HikSim_ActivePlays());
}

// Steering heads through the PTZ channel and through a live play's control
// record, checked in the simulated recorder's journal and head position.
#include <chrono>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <hcnetsdk/hiksim_control_ops.h>
#include <ov/ovnexception.h>
#include <ov/vendorsim/ptz_head.h>

#include "hik_ptz_chan.h"
#include "hik_real_play.h"
#include "sim_fixture.h"

using hiktest::Calls;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// The fixture adds nothing to SimTest; every test talks to the simulated recorder directly.
class HikPtzTest : public hiktest::SimTest {};

OV::ChanOpt chanOpt(const char* chan) {
    return OV::ChanOpt{"hik", "10.2.0.1", "admin", "12345", chan};
}

struct Position {
    double pan, tilt, zoom;
};

Position headOf(int32_t channel) {
    Position p{0, 0, 0};
    EXPECT_EQ(0, HikSim_HeadPosition("10.2.0.1", 8000, channel, &p.pan, &p.tilt, &p.zoom));
    return p;
}

}  // namespace

// For each table row, a start form (second field 1) and a stop form (0) are sent. The vendor gets
// the mapped command with a trailing 0 for the start and 1 for the stop, so the journal shows
// exactly those two calls in that order.
TEST_F(HikPtzTest, EveryCommandOfTheHeadTableWithBothStopForms) {
    const struct {
        int32_t command;
        int vendor;
    } table[] = {{0, 24},  {1, 26},   {2, 21},  {3, 25},   {4, 23},  {5, 27},   {6, 22}, {7, 28},
                 {10, 15}, {-10, 16}, {11, 12}, {-11, 11}, {12, 13}, {-12, 14}, {18, 2}};
    OV::ChanOpt opt = chanOpt("2");
    boost::shared_ptr<OV::PtzChan> ptz = hik::MakePtzChan(&opt);
    ASSERT_TRUE(ptz);
    for (const auto& row : table) {
        HikSim_ClearJournal();
        OV::PtzAction start{row.command, 1};
        OV::PtzAction stop{row.command, 0};
        EXPECT_EQ(0, ptz->Control(&start));
        EXPECT_EQ(0, ptz->Control(&stop));
        // The call prefix is the first argument 0, channel 2 and the mapped vendor command. Only
        // the trailing flag differs between start and stop.
        const std::string args = "(0, 2, " + std::to_string(row.vendor) + ", ";
        EXPECT_THAT(Calls("NET_DVR_PTZControl_Other"),
                    ElementsAre(HasSubstr(args + "0) -> 1"), HasSubstr(args + "1) -> 1")))
            << "command " << row.command;
    }
}

TEST_F(HikPtzTest, CommandsOutsideTheTableFailWithoutAVendorCall) {
    OV::ChanOpt opt = chanOpt("1");
    boost::shared_ptr<OV::PtzChan> ptz = hik::MakePtzChan(&opt);
    ASSERT_TRUE(ptz);
    // Commands 8, 9 and 13 are rejected here, and so are negatives other than -10, -11 and -12. A
    // null action also gives -1. None of these reaches the vendor.
    for (int32_t command : {8, 9, 13, -1, 19, -18, 100}) {
        OV::PtzAction action{command, 1};
        EXPECT_EQ(-1, ptz->Control(&action)) << command;
    }
    EXPECT_EQ(-1, ptz->Control(nullptr));
    EXPECT_EQ(0, HikSim_CountCalls("NET_DVR_PTZControl_Other"));
}

TEST_F(HikPtzTest, VendorFailuresRaiseTheErrorOrGiveMinusOne) {
    OV::ChanOpt opt = chanOpt("1");
    boost::shared_ptr<OV::PtzChan> ptz = hik::MakePtzChan(&opt);
    ASSERT_TRUE(ptz);
    OV::PtzAction action{OV::PTZ_UP, 1};
    // A vendor failure without an error code yields -1. One with code 23 throws an ovnexception
    // whose code() is -1.
    ASSERT_EQ(0, HikSim_FailNext("NET_DVR_PTZControl_Other", 0));
    EXPECT_EQ(-1, ptz->Control(&action));
    ASSERT_EQ(0, HikSim_FailNext("NET_DVR_PTZControl_Other", 23));
    try {
        ptz->Control(&action);
        ADD_FAILURE() << "no exception";
    } catch (const OV::ovnexception& e) {
        EXPECT_EQ(-1, e.code());
    }
}

TEST_F(HikPtzTest, ChannelTextsThatAreNoNumbersGiveNoChannel) {
    // Empty text, letters, trailing letters and a negative number all yield a null channel, as
    // does a failed login.
    for (const char* chan : {"", "x", "1x", "-1"}) {
        OV::ChanOpt opt = chanOpt(chan);
        EXPECT_FALSE(hik::MakePtzChan(&opt)) << chan;
    }
    ASSERT_EQ(0, HikSim_FailNext("NET_DVR_Login_V30", 0));
    OV::ChanOpt opt = chanOpt("1");
    EXPECT_FALSE(hik::MakePtzChan(&opt));
}

TEST_F(HikPtzTest, TheHeadMovesWhileTheCommandRunsAndStopsOnTheStopForm) {
    OV::ChanOpt opt = chanOpt("3");
    boost::shared_ptr<OV::PtzChan> ptz = hik::MakePtzChan(&opt);
    ASSERT_TRUE(ptz);
    OV::PtzAction right{OV::PTZ_RIGHT, 1};
    OV::PtzAction stop{OV::PTZ_RIGHT, 0};
    const auto before = std::chrono::steady_clock::now();
    ASSERT_EQ(0, ptz->Control(&right));
    const auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto stopping = std::chrono::steady_clock::now();
    ASSERT_EQ(0, ptz->Control(&stop));
    const auto after = std::chrono::steady_clock::now();
    const Position p = headOf(3);
    // the head turned right at the default speed for as long as the command ran
    const double rate = vendorsim::PtzHead::turnRate(4);
    EXPECT_GE(p.pan, rate * std::chrono::duration<double>(stopping - started).count() - 1e-9);
    EXPECT_LE(p.pan, rate * std::chrono::duration<double>(after - before).count() + 1e-9);
    // Turning right leaves tilt at 0 and zoom at 1.
    EXPECT_EQ(0, p.tilt);
    EXPECT_EQ(1, p.zoom);
    // After the stop form the pan must not change, even 20 ms later.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(p.pan, headOf(3).pan) << "still turning after the stop form";
}

// On a live play, the param is passed as the speed, and param 0 sends the stop form: a flag of 1
// with speed 0. Commands 13 and 14 go to NET_DVR_PTZPreset with the param as preset number.
// Commands 9, 10, 15 and -1 return 0 without any vendor call, and command 8, refused by a PtzChan,
// is mapped here.
TEST_F(HikPtzTest, LivePlayPtzTableSpeedsPresetsAndCommandsThatDoNothing) {
    OvSmsRealPlayOpt opt{"hik", "10.2.0.1", "admin", "12345", "1", 0, 0};
    RealChan chan;
    ASSERT_EQ(0, hik::RealPlay(&opt, chan));
    const struct {
        int32_t command;
        int32_t param;
        const char* function;  // null: no vendor call
        const char* args;
    } table[] = {
        {0, 3, "NET_DVR_PTZControlWithSpeed", "(0, 24, 0, 3)"},
        {1, 7, "NET_DVR_PTZControlWithSpeed", "(0, 26, 0, 7)"},
        {2, 1, "NET_DVR_PTZControlWithSpeed", "(0, 21, 0, 1)"},
        {3, 2, "NET_DVR_PTZControlWithSpeed", "(0, 25, 0, 2)"},
        {4, 4, "NET_DVR_PTZControlWithSpeed", "(0, 23, 0, 4)"},
        {5, 5, "NET_DVR_PTZControlWithSpeed", "(0, 27, 0, 5)"},
        {6, 6, "NET_DVR_PTZControlWithSpeed", "(0, 22, 0, 6)"},
        {7, 1, "NET_DVR_PTZControlWithSpeed", "(0, 28, 0, 1)"},
        {8, 2, "NET_DVR_PTZControlWithSpeed", "(0, 29, 0, 2)"},
        {6, 0, "NET_DVR_PTZControlWithSpeed", "(0, 22, 1, 0)"},
        {11, 5, "NET_DVR_PTZControlWithSpeed", "(0, 11, 0, 5)"},
        {11, 0, "NET_DVR_PTZControlWithSpeed", "(0, 11, 1, 0)"},
        {12, 3, "NET_DVR_PTZControlWithSpeed", "(0, 13, 0, 3)"},
        {14, 5, "NET_DVR_PTZPreset", "(0, 8, 5)"},
        {13, 5, "NET_DVR_PTZPreset", "(0, 39, 5)"},
        {9, 3, nullptr, nullptr},
        {10, 3, nullptr, nullptr},
        {15, 3, nullptr, nullptr},
        {-1, 3, nullptr, nullptr},
    };
    for (const auto& row : table) {
        HikSim_ClearJournal();
        OvSmsPtzOpt ptz{0, row.command, row.param};
        EXPECT_EQ(0, chan.Ptz(&ptz)) << row.command;
        // For rows without a function, neither vendor function may appear in the journal.
        if (row.function == nullptr) {
            EXPECT_EQ(0, HikSim_CountCalls("NET_DVR_PTZControlWithSpeed") + HikSim_CountCalls("NET_DVR_PTZPreset"))
                << row.command;
        } else {
            EXPECT_THAT(Calls(row.function), ElementsAre(HasSubstr(row.args))) << row.command;
        }
    }
}

TEST_F(HikPtzTest, PresetsSetAndCalledThroughTheLivePlayReturnTheHead) {
    OvSmsRealPlayOpt opt{"hik", "10.2.0.1", "admin", "12345", "2", 0, 0};
    RealChan chan;
    ASSERT_EQ(0, hik::RealPlay(&opt, chan));
    // The preset is stored while the head is still at its start (pan and tilt 0).
    OvSmsPtzOpt setPreset{0, 14, 7};
    EXPECT_EQ(0, chan.Ptz(&setPreset));  // at (0, 0)
    OvSmsPtzOpt up{0, 2, 7};
    OvSmsPtzOpt stop{0, 2, 0};
    // Tilting up at speed 7 for 50 ms, then stopping, leaves tilt above 0. Going to preset 7 must
    // bring it back to exactly 0.
    EXPECT_EQ(0, chan.Ptz(&up));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(0, chan.Ptz(&stop));
    EXPECT_GT(headOf(2).tilt, 0);
    OvSmsPtzOpt gotoPreset{0, 13, 7};
    EXPECT_EQ(0, chan.Ptz(&gotoPreset));
    EXPECT_EQ(0, headOf(2).tilt);
    // a preset never set is refused by the head, which the record does not report
    OvSmsPtzOpt gotoUnknown{0, 13, 9};
    EXPECT_EQ(0, chan.Ptz(&gotoUnknown));
    // The journal shows the vendor's failed preset call, error 17, while Ptz still returned 0.
    EXPECT_THAT(Calls("NET_DVR_PTZPreset").back(), HasSubstr(", 39, 9) -> 0 (error 17)"));
}

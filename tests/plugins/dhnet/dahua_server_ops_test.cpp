// Live play into a window and the server-style operations of the plug-in
// against the simulated recorders.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dhnetsdk/dhnet_sdk.h>
#include <dhnetsdk/dhsim_control.h>
#include <ov/ovnexception.h>

#include "dahua_real_play.h"
#include "dahua_sim_fixture.h"
#include "dahua_video_dev_sdk.h"
#include "overlay_names.h"

namespace {

using dahuatest::calls;

// The address of the one simulated recorder that every test here starts in SetUp and logs into.
const char* const kHost = "10.4.3.1";

// The arguments after the login id of a journal line, up to the result.
std::string argsAfterLogin(const std::string& line) {
    // The journal line holds the login id as its first argument, so the arguments that follow
    // begin after the first ", ". For a line "CLIENT_PTZControl(<id>, 2, 3, 0, 3) -> 1" this gives
    // "2, 3, 0, 3) -> 1". The line must hold at least two arguments.
    const std::size_t open = line.find(", ");
    return line.substr(open + 2);
}

// Each test gets a fresh simulated recorder at kHost, and sdk_ is filled with the plug-in's vendor
// table. TearDown resets the simulation and drops any failures still queued.
class DahuaServerOpsTest : public dahuatest::DahuaSimTest {
protected:
    void SetUp() override {
        // 1 s, one key frame
        const std::string stream =
            dahuatest::writeStream("dahua_server_ops_test_stream.dhav", 25, [](int) { return std::size_t(100); });
        // startRecorder asserts inside a void helper, and a fatal failure there only leaves the
        // helper. The wrapper also stops SetUp, so no test runs against a recorder that was never
        // added.
        ASSERT_NO_FATAL_FAILURE(startRecorder(kHost, stream, ""));
    }
};

// Each case gives an OvSmsPtzOpt command and parameter, and the argument list it should turn into.
// Every expected list starts with 2, the channel the play is opened on. The parameter always comes
// last. The two cases with parameter 0 are the only ones that expect 1 as the third argument.
TEST_F(DahuaServerOpsTest, PtzCommandsMapToVendorCodes) {
    OvSmsRealPlayOpt opt = {"dahua", kHost, "admin", "pw", "2", 0, 0};
    RealChan record;
    // The Ptz calls below go through this live play, so it must start first.
    ASSERT_EQ(0, sdk_.RealPlay(&opt, record));
    struct Case {
        int32_t command, param;
        const char* vendor;  // the arguments after the login id, or null for no call
    } cases[] = {
        {0, 3, "2, 3, 0, 3)"},  {2, 3, "2, 0, 0, 3)"},  {4, 0, "2, 2, 1, 0)"},   {6, 5, "2, 1, 0, 5)"},
        {11, 2, "2, 4, 0, 2)"}, {12, 0, "2, 6, 1, 0)"}, {14, 7, "2, 11, 0, 7)"}, {13, 7, "2, 10, 0, 7)"},
        {1, 3, nullptr},        {3, 3, nullptr},        {5, 3, nullptr},         {7, 3, nullptr},
        {8, 3, nullptr},        {9, 3, nullptr},        {10, 3, nullptr},        {15, 3, nullptr},
        {-11, 3, nullptr},
    };
    for (const Case& c : cases) {
        // Cleared for every case, so that calls() returns only this case's line. Otherwise made[0]
        // would stay the first case's call.
        DhSim_ClearJournal();
        OvSmsPtzOpt ptz = {0, c.command, c.param};
        // Ptz answers 0 whether or not a vendor call is made, so the journal is what tells the
        // cases apart.
        EXPECT_EQ(0, record.Ptz(&ptz)) << c.command;
        const std::vector<std::string> made = calls("CLIENT_PTZControl");
        if (c.vendor == nullptr) {
            EXPECT_TRUE(made.empty()) << c.command;
        } else {
            // ASSERT stops the test on a wrong count, so made[0] is never read when no call was
            // made.
            ASSERT_EQ(1u, made.size()) << c.command;
            // every call taken: the head moves, stops, and goes to the preset it was given
            EXPECT_EQ(std::string(c.vendor) + " -> 1", argsAfterLogin(made[0]));
        }
    }
    // a refused vendor call is still 0
    DhSim_ClearJournal();
    // The recorder turns down preset 99 and journals "-> 0", yet Ptz still answers 0.
    OvSmsPtzOpt unknownPreset = {0, 13, 99};
    EXPECT_EQ(0, record.Ptz(&unknownPreset));
    EXPECT_NE(std::string::npos, calls("CLIENT_PTZControl")[0].find("-> 0"));
}

TEST_F(DahuaServerOpsTest, RealPlayAsksForTheStreamTypeAndEndsOnRelease) {
    // Stream 1 asks the recorder for stream type 3. Streams 0 and 2 both ask for type 2.
    for (int32_t stream : {0, 1, 2}) {
        DhSim_ClearJournal();
        OvSmsRealPlayOpt opt = {"dahua", kHost, "admin", "pw", "1", stream, 0};
        RealChan record;
        ASSERT_EQ(0, sdk_.RealPlay(&opt, record));
        const std::vector<std::string> started = calls("CLIENT_StartRealPlay");
        ASSERT_EQ(1u, started.size());
        // rfind with position 0 only matches at the start, so this checks that the arguments begin
        // with the expected text.
        EXPECT_EQ(
            0u, argsAfterLogin(started[0]).rfind(stream == 1 ? "1, 0, 3, NULL, 0, 5000" : "1, 0, 2, NULL, 0, 5000", 0))
            << started[0];
        // Close answers 0 but the recorder still counts the play. It ends only when the RealChan
        // itself is replaced.
        EXPECT_EQ(0, record.Close());
        EXPECT_EQ(1, DhSim_ActivePlays());
        // without a window there is no picture; the recorder says so
        OvSmsCaptureOpt capture = {0, "/tmp/never.jpg"};
        EXPECT_THROW(record.Capture(&capture), OV::ovnexception);
        // A vendor failure with error 0 comes back as a code, not an exception as in the capture
        // just above.
        DhSim_FailNext("CLIENT_CapturePicture", 0);
        EXPECT_EQ(OV::OVSMS_NOT_CAPTURED, record.Capture(&capture));
        // Assigning an empty RealChan releases the play that was held, which brings the active
        // count to 0.
        record = RealChan();
        EXPECT_EQ(0, DhSim_ActivePlays());
    }
    // The recorder has two channels, so channel "9" throws before any play starts.
    OvSmsRealPlayOpt bad = {"dahua", kHost, "admin", "pw", "9", 0, 0};
    RealChan record;
    EXPECT_THROW(sdk_.RealPlay(&bad, record), OV::ovnexception);
    // With the channel fixed, a start refused with error 0 gives a return code instead of an
    // exception.
    DhSim_FailNext("CLIENT_StartRealPlay", 0);
    bad.chan = "1";
    EXPECT_EQ(OV::OVSMS_LIVE_REFUSED, sdk_.RealPlay(&bad, record));
}

TEST_F(DahuaServerOpsTest, SavingAndSoundOfARealPlay) {
    OvSmsRealPlayOpt opt = {"dahua", kHost, "admin", "pw", "1", 0, 0};
    RealChan record;
    ASSERT_EQ(0, sdk_.RealPlay(&opt, record));
    const std::string path = testing::TempDir() + "dahua_server_ops_test_saved.dhav";
    OvSmsSaveRealDataOpt save = {0, path.c_str()};
    EXPECT_EQ(0, record.SaveRealData(&save));
    EXPECT_THROW(record.SaveRealData(&save), OV::ovnexception);  // saving already
    EXPECT_EQ(0, record.StopSaveRealData());
    EXPECT_EQ(0, record.StopSaveRealData());  // 0 whatever the recorder says
    // Saving was stopped above, so this attempt reaches the vendor call, and its failure with
    // error 0 gives OVSMS_NOT_RECORDING.
    DhSim_FailNext("CLIENT_SaveRealData", 0);
    EXPECT_EQ(OV::OVSMS_NOT_RECORDING, record.SaveRealData(&save));
    DhSim_FailNext("CLIENT_OpenSound", 0);
    EXPECT_EQ(OV::OVSMS_SOUND_NOT_ON, record.PlaySound());
    DhSim_FailNext("CLIENT_CloseSound", 0);
    EXPECT_EQ(OV::OVSMS_SOUND_NOT_OFF, record.StopSound());
    // No failure is queued now, so the sound closes and the call answers 0.
    EXPECT_EQ(0, record.StopSound());
}

TEST_F(DahuaServerOpsTest, ChannelListComesFromAShortLoginOfItsOwn) {
    OvSmsFindChanOpt opt = {"dahua", kHost, "admin", "pw"};
    OvSmsChanIter next;
    // FindChan logs in, reads the list and logs out before it returns, so the iterator serves a
    // list already read.
    ASSERT_EQ(0, sdk_.FindChan(&opt, next));
    EXPECT_EQ(0, DhSim_ActiveLogins());
    OvSmsChanData data;
    ASSERT_EQ(0, next(&data));
    // Names count from "0" and ids from "1": the recorder's two channels give ("0", "1") and ("1",
    // "2").
    EXPECT_STREQ("0", data.name);
    EXPECT_STREQ("1", data.id);
    ASSERT_EQ(0, next(&data));
    EXPECT_STREQ("1", data.name);
    EXPECT_STREQ("2", data.id);
    // The end is sticky: asking again still gives OVSMS_NO_MORE.
    EXPECT_EQ(OV::OVSMS_NO_MORE, next(&data));
    EXPECT_EQ(OV::OVSMS_NO_MORE, next(&data));
    // the address's port is its own: 37777 unless named
    EXPECT_EQ(1u, calls("CLIENT_Login").size());
    EXPECT_NE(std::string::npos, calls("CLIENT_Login")[0].find("\"10.4.3.1\", 37777"));
    // No recorder listens on port 37778, so the login fails and FindChan throws.
    OvSmsFindChanOpt wrong = {"dahua", "10.4.3.1:37778", "admin", "pw"};
    EXPECT_THROW(sdk_.FindChan(&wrong, next), OV::ovnexception);
    // A login refused with error 0 gives OVSMS_NO_LOGIN rather than an exception.
    DhSim_FailNext("CLIENT_Login", 0);
    EXPECT_EQ(OV::OVSMS_NO_LOGIN, sdk_.FindChan(&opt, next));
}

TEST_F(DahuaServerOpsTest, TalkHoldsItsHandleUntilReleased) {
    OvSmsTalkOpt opt = {"dahua", kHost, "admin", "pw", "7"};
    TalkChan talk;
    ASSERT_EQ(0, sdk_.Talk(&opt, talk));
    EXPECT_EQ(1, DhSim_ActiveTalks());
    EXPECT_EQ(1u, calls("CLIENT_SetTalkMode").size());
    EXPECT_NE(std::string::npos, calls("CLIENT_SetTalkMode")[0].find(", 0, 0) -> 1"));
    // Close answers 0, but the talk is held until the TalkChan is replaced.
    EXPECT_EQ(0, talk.Close());
    EXPECT_EQ(1, DhSim_ActiveTalks());
    // the recorder talks once per login: a second talk is refused with a reason
    TalkChan second;
    EXPECT_THROW(sdk_.Talk(&opt, second), OV::ovnexception);
    talk = TalkChan();
    EXPECT_EQ(0, DhSim_ActiveTalks());
    // The first talk is gone now, so the start is reached, and its failure with error 0 gives
    // OVSMS_FAILED.
    DhSim_FailNext("CLIENT_StartTalk", 0);
    EXPECT_EQ(OV::OVSMS_FAILED, sdk_.Talk(&opt, second));
    // a refused mode does not stop the talk
    DhSim_FailNext("CLIENT_SetTalkMode", 0);
    EXPECT_EQ(0, sdk_.Talk(&opt, second));
}

TEST_F(DahuaServerOpsTest, ClockIsSetWithTheTwentyFourByteRecord) {
    OvSmsSetTimeOpt opt = {"dahua", kHost, "admin", "pw"};
    ASSERT_EQ(0, sdk_.SetTime(&opt));
    const std::vector<std::string> set = calls("CLIENT_SetDevConfig");
    ASSERT_EQ(1u, set.size());
    // The record's size, 24, appears among the arguments; the journal writes "record" for the
    // buffer.
    EXPECT_EQ("8, 0, record, 24, 500) -> 1", argsAfterLogin(set[0]));
    // Error 0 gives OVSMS_CLOCK_NOT_SET, while a network error throws.
    DhSim_FailNext("CLIENT_SetDevConfig", 0);
    EXPECT_EQ(OV::OVSMS_CLOCK_NOT_SET, sdk_.SetTime(&opt));
    DhSim_FailNext("CLIENT_SetDevConfig", DH_ERR_NETWORK);
    EXPECT_THROW(sdk_.SetTime(&opt), OV::ovnexception);
}

TEST_F(DahuaServerOpsTest, OverlayNameIsHeldPerChannelAndCopiedWithinItsField) {
    // nameX 5 and nameY 6 are only placeholders: GetOsd overwrites them with 0.
    OvSmsOsdOpt opt = {"dahua", kHost, "admin", "pw", "2", 0, {}, 5, 6};
    ASSERT_EQ(0, sdk_.GetOsd(&opt));
    EXPECT_EQ(1u, opt.showName);
    EXPECT_STREQ("CH02", opt.name);
    EXPECT_EQ(0u, opt.nameX);
    EXPECT_EQ(0u, opt.nameY);
    // a name filling all 32 bytes, without a terminator
    std::memset(opt.name, 'A', sizeof opt.name);
    ASSERT_EQ(0, sdk_.SetOsd(&opt));
    OvSmsOsdOpt back = {"dahua", kHost, "admin", "pw", "2", 0, {}, 0, 0};
    ASSERT_EQ(0, sdk_.GetOsd(&back));
    // The copy into the recorder's field keeps room for a terminator, so 32 'A's are read back as
    // 31.
    EXPECT_EQ(std::string(31, 'A'), back.name);
    OvSmsOsdOpt other = {"dahua", kHost, "admin", "pw", "1", 0, {}, 0, 0};
    ASSERT_EQ(0, sdk_.GetOsd(&other));
    // Channel 1 still has its own name, so the write reached only channel 2.
    EXPECT_STREQ("CH01", other.name);
    for (const std::string& line : calls("CLIENT_GetDevConfig")) {
        EXPECT_NE(std::string::npos, line.find(", 3, ")) << line;
        EXPECT_NE(std::string::npos, line.find(", record, 340, returned, 500) -> 1")) << line;
    }
    // Exactly one write, to channel 2, with the same 340-byte record that every read uses.
    ASSERT_EQ(1u, calls("CLIENT_SetDevConfig").size());
    EXPECT_EQ("3, 2, record, 340, 500) -> 1", argsAfterLogin(calls("CLIENT_SetDevConfig")[0]));
    // refusals
    DhSim_FailNext("CLIENT_GetDevConfig", 0);
    EXPECT_EQ(OV::OVSMS_FAILED, sdk_.GetOsd(&opt));
    DhSim_FailNext("CLIENT_SetDevConfig", 0);
    EXPECT_EQ(OV::OVSMS_FAILED, sdk_.SetOsd(&opt));
    // The recorder has no channel 3, so GetOsd throws.
    OvSmsOsdOpt missing = {"dahua", kHost, "admin", "pw", "3", 0, {}, 0, 0};
    EXPECT_THROW(sdk_.GetOsd(&missing), OV::ovnexception);
}

TEST_F(DahuaServerOpsTest, OverlayNamesAreCutBetweenWholeCharactersBothWays) {
    DhDeviceInfo info = {};
    // A direct vendor login, outside the plug-in, used to write or read the raw record.
    const int32_t id = CLIENT_Login(kHost, 37777, "admin", "pw", &info, nullptr);
    ASSERT_NE(0, id);
    // Each shared case goes in either through SetOsd or straight into the record. The bytes the
    // recorder holds and the name GetOsd gives are then both checked.
    for (const ovtest::OverlayNameCase& c : ovtest::OverlayNameCases()) {
        DhChannelConfig record = {};
        uint32_t returned = 0;
        if (c.throughSetOsd) {
            OvSmsOsdOpt set = {"dahua", kHost, "admin", "pw", "2", 0, {}, 0, 0};
            std::memcpy(set.name, c.name.data(), c.name.size());
            ASSERT_EQ(0, sdk_.SetOsd(&set));
        } else {
            std::memcpy(record.name, c.name.data(), c.name.size());
            // Vendor calls return nonzero on success, hence ASSERT_NE against 0.
            ASSERT_NE(0, CLIENT_SetDevConfig(id, DH_CONFIG_CHANNEL, 2, &record, sizeof record, 500));
        }
        ASSERT_NE(0, CLIENT_GetDevConfig(id, DH_CONFIG_CHANNEL, 2, &record, sizeof record, &returned, 500));
        // strnlen keeps the read inside the field when the stored name fills it without a
        // terminator.
        EXPECT_EQ(c.stored, std::string(record.name, strnlen(record.name, sizeof record.name))) << c.name;
        OvSmsOsdOpt got = {"dahua", kHost, "admin", "pw", "2", 0, {}, 0, 0};
        ASSERT_EQ(0, sdk_.GetOsd(&got));
        EXPECT_EQ(c.read, got.name) << c.name;
    }
    CLIENT_Logout(id);
}

TEST_F(DahuaServerOpsTest, RecordPlanKeepsOnlyTheEnabledBit) {
    // the recorder's plan with flags 5 (enabled and another bit) in one period
    DhDeviceInfo info = {};
    const int32_t id = CLIENT_Login(kHost, 37777, "admin", "pw", &info, nullptr);
    ASSERT_NE(0, id);
    DhRecordPlanConfig plan = {};
    plan.size = sizeof plan;
    plan.periods[2][3] = DhRecordPeriod{5, 8, 30, 0, 17, 45, 59};
    plan.periods[6][5] = DhRecordPeriod{2, 1, 2, 3, 4, 5, 6};
    // This writes straight through the vendor call, so GetRcdPlan below sees the recorder's raw
    // flags.
    ASSERT_NE(0, CLIENT_SetDevConfig(id, DH_CONFIG_RECORD_PLAN, 1, &plan, sizeof plan, 500));
    CLIENT_Logout(id);

    OvSmsRcdPlanOpt opt = {"dahua", kHost, "admin", "pw", "1", {}};
    // The 0xEE fill shows whether any slot is left unwritten by GetRcdPlan.
    std::memset(opt.plan, 0xEE, sizeof opt.plan);
    ASSERT_EQ(0, sdk_.GetRcdPlan(&opt));
    const OvSmsRcdPeriod& p = opt.plan[2][3];
    // 5 holds the bit 4, so the period reads as enabled. The 2 in plan[6][5] lacks it and reads as
    // disabled, though its times are still copied.
    EXPECT_EQ(1, p.enabled);
    EXPECT_EQ(8, p.startHour);
    EXPECT_EQ(30, p.startMinute);
    EXPECT_EQ(17, p.stopHour);
    EXPECT_EQ(59, p.stopSecond);
    EXPECT_EQ(0, opt.plan[6][5].enabled);
    EXPECT_EQ(6, opt.plan[6][5].stopSecond);
    EXPECT_EQ(0, opt.plan[0][0].startHour);  // cleared first

    DhSim_ClearJournal();
    // SetRcdPlan reads the recorder's plan first and then writes it back, both with the 1184-byte
    // record, as the two journal lines show.
    ASSERT_EQ(0, sdk_.SetRcdPlan(&opt));
    EXPECT_EQ("5, 1, record, 1184, returned, 500) -> 1", argsAfterLogin(calls("CLIENT_GetDevConfig")[0]));
    EXPECT_EQ("5, 1, record, 1184, 500) -> 1", argsAfterLogin(calls("CLIENT_SetDevConfig")[0]));
    const int32_t again = CLIENT_Login(kHost, 37777, "admin", "pw", &info, nullptr);
    DhRecordPlanConfig written = {};
    uint32_t returned = 0;
    ASSERT_NE(0, CLIENT_GetDevConfig(again, DH_CONFIG_RECORD_PLAN, 1, &written, sizeof written, &returned, 500));
    CLIENT_Logout(again);
    EXPECT_EQ(sizeof written, returned);
    // Written back, 5 becomes 4 and 2 becomes 0: only the bit 4 survives.
    EXPECT_EQ(4, written.periods[2][3].flags);
    EXPECT_EQ(45, written.periods[2][3].endMinute);
    EXPECT_EQ(0, written.periods[6][5].flags);
    EXPECT_EQ(3, written.periods[6][5].beginSecond);
    // a time byte is taken as signed
    opt.plan[0][0].startHour = 0xFF;
    ASSERT_EQ(0, sdk_.SetRcdPlan(&opt));
    const int32_t third = CLIENT_Login(kHost, 37777, "admin", "pw", &info, nullptr);
    ASSERT_NE(0, CLIENT_GetDevConfig(third, DH_CONFIG_RECORD_PLAN, 1, &written, sizeof written, &returned, 500));
    CLIENT_Logout(third);
    EXPECT_EQ(-1, written.periods[0][0].beginHour);
}

}  // namespace

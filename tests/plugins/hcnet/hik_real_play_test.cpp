// Live play into a window without a callback and its control record.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ov/ovnexception.h>

#include "hik_real_play.h"
#include "sim_fixture.h"

using hiktest::Calls;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

class HikRealPlayTest : public hiktest::SimTest {};

// Builds play options for the recorders SimTest adds. The address has no port, so the login goes
// to the recorder on port 8000 (see the clock check in hik_server_ops_test). A window of 0 gives a
// play with no window.
OvSmsRealPlayOpt playOpt(const char* chan, int32_t stream, OV::WindowHandle wnd) {
    return OvSmsRealPlayOpt{"hik", "10.2.0.1", "admin", "12345", chan, stream, wnd};
}

// Reads the whole file as bytes. A file that cannot be opened gives an empty vector, which the
// size assertion then rejects.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// For each stream number, checks the preview record sent to NET_DVR_RealPlay_V40. Streams 0 and 1
// pass as given, while 7 reaches the recorder as stream 0. The play stays open until the last
// RealChan holding it is replaced.
TEST_F(HikRealPlayTest, OpensTheWindowPlayWithoutCallbackAndStopsWhenAllMembersAreGone) {
    const struct {
        int32_t stream;
        const char* preview;
    } cases[] = {
        {0, "{channel 3, stream 0, link 0, window 0, blocked 1}, NULL"},
        {1, "{channel 3, stream 1, link 0, window 0, blocked 1}, NULL"},
        {7, "{channel 3, stream 0, link 0, window 0, blocked 1}, NULL"},
    };
    for (const auto& c : cases) {
        // Clearing the journal for each case makes Calls see only this case's play. It also makes
        // the expectation of exactly one NET_DVR_StopRealPlay refer to this case alone.
        HikSim_ClearJournal();
        OvSmsRealPlayOpt opt = playOpt("3", c.stream, 0);  // windows: hik_real_play_window_test
        RealChan chan;
        ASSERT_EQ(0, hik::RealPlay(&opt, chan));
        EXPECT_THAT(Calls("NET_DVR_RealPlay_V40"), ElementsAre(HasSubstr(c.preview)));
        // Close answers 0 but leaves the play running. The following steps show that only
        // releasing every copy of the record stops it.
        EXPECT_EQ(0, chan.Close());
        EXPECT_EQ(1, HikSim_ActivePlays()) << "Close alone does not end the play";
        // The copy shares the play. Replacing chan leaves one active play, and replacing the copy
        // then ends it with a single stop call.
        RealChan copy = chan;
        chan = RealChan();
        EXPECT_EQ(1, HikSim_ActivePlays());
        copy = RealChan();
        EXPECT_EQ(0, HikSim_ActivePlays());
        EXPECT_EQ(1, HikSim_CountCalls("NET_DVR_StopRealPlay"));
    }
}

// The last error 0 given to HikSim_FailNext makes the plug-in answer with its own code: -2002 for
// the login, -2003 for the play. An unknown channel raises instead. After three failed plays the
// record never got a Ptz.
TEST_F(HikRealPlayTest, FailuresOfLoginAndPlay) {
    OvSmsRealPlayOpt opt = playOpt("1", 0, 0);
    RealChan chan;
    ASSERT_EQ(0, HikSim_FailNext("NET_DVR_Login_V30", 0));
    EXPECT_EQ(-2002, hik::RealPlay(&opt, chan));
    ASSERT_EQ(0, HikSim_FailNext("NET_DVR_RealPlay_V40", 0));
    EXPECT_EQ(-2003, hik::RealPlay(&opt, chan));
    OvSmsRealPlayOpt missing = playOpt("99", 0, 0);
    EXPECT_THROW(hik::RealPlay(&missing, chan), OV::ovnexception);  // the recorder reports error 4
    EXPECT_FALSE(chan.Ptz);
}

TEST_F(HikRealPlayTest, CaptureSaveAndSoundResults) {
    OvSmsRealPlayOpt opt = playOpt("1", 0, 0);
    RealChan chan;
    ASSERT_EQ(0, hik::RealPlay(&opt, chan));
    const std::string saved = testing::TempDir() + "hik_real_play_saved.ps";
    OvSmsSaveRealDataOpt save{0, saved.c_str()};
    EXPECT_EQ(0, chan.SaveRealData(&save));
    const std::vector<uint8_t> bytes = readFile(saved);
    // The first 40 bytes of a recorder stream are its header, so a shorter file cannot hold both
    // the header and data.
    ASSERT_GE(bytes.size(), 40u);
    EXPECT_EQ(std::string("IMKH"), std::string(bytes.begin(), bytes.begin() + 4)) << "the header comes first";
    EXPECT_EQ(0, chan.StopSaveRealData());
    // A second stop with no save running still answers 0, so this result cannot show whether a
    // save was active.
    EXPECT_EQ(0, chan.StopSaveRealData()) << "its answer is not reported";
    std::remove(saved.c_str());

    ASSERT_EQ(0, HikSim_FailNext("NET_DVR_SaveRealData", 0));
    EXPECT_EQ(-2012, chan.SaveRealData(&save));
    // A path inside a missing folder raises an exception, unlike the SDK refusal above, which
    // returns -2012.
    OvSmsSaveRealDataOpt unwritable{0, "/nonexistent-folder/x.ps"};
    EXPECT_THROW(chan.SaveRealData(&unwritable), OV::ovnexception);

    // a play without a window has no picture and no sound
    OvSmsCaptureOpt capture{0, "/tmp/never.jpg"};
    EXPECT_EQ(-2011, chan.Capture(&capture));
    // Capture still sets picture mode 1, and the journal shows that call succeeding, before the
    // capture itself fails for lack of a window.
    EXPECT_THAT(Calls("NET_DVR_SetCapturePictureMode"), ElementsAre(HasSubstr("(1) -> 1")));
    EXPECT_EQ(-1, chan.PlaySound()) << "a failed sound share must not read as success";
    EXPECT_EQ(-1, chan.StopSound());
}

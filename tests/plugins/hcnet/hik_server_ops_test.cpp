// Clock, channel query and voice talk against the simulated recorder.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <hcnetsdk/hiksim_control_ops.h>
#include <ov/ovnexception.h>

#include "hik_server_ops.h"
#include "sim_fixture.h"

using hiktest::Calls;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

class HikServerOpsTest : public hiktest::SimTest {};

// Calls the iterator until it returns nonzero, expecting each channel's name to equal its id.
// Several threads can run this on one shared iterator.
std::vector<std::string> drain(OvSmsChanIter& next) {
    std::vector<std::string> ids;
    OvSmsChanData data;
    while (next(&data) == 0) {
        EXPECT_STREQ(data.name, data.id);
        ids.push_back(data.id);
    }
    return ids;
}

}  // namespace

// SetTime logs in and writes the clock with NET_DVR_SetDVRConfig command 119 and a 24-byte buffer.
// Afterwards the recorder's clock offset is within one second of this machine's clock.
TEST_F(HikServerOpsTest, SetTimeSendsTheLocalClock) {
    OvSmsSetTimeOpt opt{"hik", "10.2.0.1", "admin", "12345"};
    ASSERT_EQ(0, hik::SetTime(&opt));
    EXPECT_THAT(Calls("NET_DVR_SetDVRConfig"), ElementsAre(HasSubstr("(0, 119, 0, buffer, 24) -> 1")));
    // 99 is outside the expected range, so an offset left unwritten fails the check.
    int64_t offset = 99;
    ASSERT_EQ(0, HikSim_ClockOffset("10.2.0.1", 8000, &offset));
    EXPECT_LE(std::abs(offset), 1) << "the recorder now runs on this machine's clock";

    // A last error of 0 gives the plug-in code -2010, a vendor error of 23 raises, and a failed
    // login returns -2002.
    ASSERT_EQ(0, HikSim_FailNext("NET_DVR_SetDVRConfig", 0));
    EXPECT_EQ(-2010, hik::SetTime(&opt));
    ASSERT_EQ(0, HikSim_FailNext("NET_DVR_SetDVRConfig", 23));
    EXPECT_THROW(hik::SetTime(&opt), OV::ovnexception);
    ASSERT_EQ(0, HikSim_FailNext("NET_DVR_Login_V30", 0));
    EXPECT_EQ(-2002, hik::SetTime(&opt));
}

// The recorder from RecorderJson has 4 analog channels starting at 1 and 8 IP channels starting at
// 33, which gives the twelve ids. Once the list is used up, every further call answers -2015.
TEST_F(HikServerOpsTest, FindChanListsWithALoginOfItsOwnAndThenKeepsSayingNoMore) {
    OvSmsFindChanOpt opt{"hik", "10.2.0.1:8001", "admin", "12345"};
    OvSmsChanIter next;
    ASSERT_EQ(0, hik::FindChan(&opt, next));
    EXPECT_EQ(0, HikSim_ActiveLogins()) << "the login ends before the slot returns";
    EXPECT_THAT(Calls("NET_DVR_Login_V30"), ElementsAre(HasSubstr("(\"10.2.0.1\", 8001, ")));
    EXPECT_THAT(drain(next), ElementsAre("1", "2", "3", "4", "33", "34", "35", "36", "37", "38", "39", "40"));
    OvSmsChanData data;
    EXPECT_EQ(-2015, next(&data));
    EXPECT_EQ(-2015, next(&data));

    ASSERT_EQ(0, HikSim_FailNext("NET_DVR_Login_V30", 0));
    EXPECT_EQ(-2002, hik::FindChan(&opt, next));
    // A failed login with vendor error 1 raises instead of returning -2002.
    ASSERT_EQ(0, HikSim_FailNext("NET_DVR_Login_V30", 1));
    EXPECT_THROW(hik::FindChan(&opt, next), OV::ovnexception);
}

// Four threads share one iterator. Getting 12 ids in total with no duplicates shows each entry is
// handed out exactly once.
TEST_F(HikServerOpsTest, SeveralThreadsDrainOneListWithoutRepeats) {
    OvSmsFindChanOpt opt{"hik", "10.2.0.1", "admin", "12345"};
    OvSmsChanIter next;
    ASSERT_EQ(0, hik::FindChan(&opt, next));
    std::vector<std::string> got[4];
    std::vector<std::thread> threads;
    for (auto& g : got) {
        threads.emplace_back([&next, &g] { g = drain(next); });
    }
    for (auto& t : threads) {
        t.join();
    }
    std::vector<std::string> all;
    for (auto& g : got) {
        all.insert(all.end(), g.begin(), g.end());
    }
    EXPECT_EQ(12u, all.size());
    std::sort(all.begin(), all.end());
    // After sorting, std::unique returns end only when no id repeats.
    EXPECT_EQ(all.end(), std::unique(all.begin(), all.end()));
}

// For a channel at or above the first digital one, the result is channel - firstDigital +
// firstTalk: 40, 33, 1 gives 8, and 34, 33, 5 gives 6. Channel 2 below 33 stays 2. With
// firstDigital 0 every channel is shifted: 4, 0, 3 gives 7.
TEST(HikTalkChannelTest, IpChannelsCountFromTheFirstTalkChannel) {
    const struct {
        int32_t channel, firstDigital, firstTalk;
        uint32_t talk;
    } cases[] = {
        {33, 33, 1, 1}, {2, 33, 1, 2}, {40, 33, 1, 8}, {34, 33, 5, 6}, {1, 0, 1, 2}, {4, 0, 3, 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.talk, hik::TalkChannel(c.channel, c.firstDigital, c.firstTalk))
            << c.channel << " " << c.firstDigital << " " << c.firstTalk;
    }
}

TEST_F(HikServerOpsTest, TalkOpensTheMappedChannelAndEndsWithTheRecord) {
    OvSmsTalkOpt opt{"hik", "10.2.0.1", "admin", "12345", "33"};
    TalkChan talk;
    ASSERT_EQ(0, hik::Talk(&opt, talk));
    // Channel 33 on a recorder whose IP channels start at 33 maps to talk channel 1.
    EXPECT_THAT(Calls("NET_DVR_StartVoiceCom_V30"), ElementsAre(HasSubstr(", 1, 1, NULL) -> ")));
    EXPECT_EQ(1, HikSim_OpenTalks());
    EXPECT_EQ(0, talk.Close());
    // Like RealChan, the talk ends only when the record holding it is replaced, not on Close.
    EXPECT_EQ(1, HikSim_OpenTalks()) << "Close alone does not end the talk";
    talk = TalkChan();
    EXPECT_EQ(0, HikSim_OpenTalks());
    EXPECT_EQ(1, HikSim_TalksOpened());

    ASSERT_EQ(0, HikSim_FailNext("NET_DVR_StartVoiceCom_V30", 23));
    // A start failure with a vendor error returns -1 instead of raising, unlike SetTime and
    // FindChan.
    EXPECT_EQ(-1, hik::Talk(&opt, talk)) << "the vendor error is not raised";
    ASSERT_EQ(0, HikSim_FailNext("NET_DVR_Login_V30", 0));
    EXPECT_EQ(-2002, hik::Talk(&opt, talk));
}

TEST_F(HikServerOpsTest, TalkWhenTheIpChannelQueryFailedMapsEveryChannel) {
    // the recorder refuses the IP-channel query: first digital channel 0
    ASSERT_EQ(0, HikSim_FailNext("NET_DVR_GetDVRConfig", 23));
    OvSmsTalkOpt opt{"hik", "10.2.0.1", "admin", "12345", "2"};
    TalkChan talk;
    ASSERT_EQ(0, hik::Talk(&opt, talk));
    // With the first digital channel taken as 0, channel 2 maps to 2 - 0 + 1 = 3.
    EXPECT_THAT(Calls("NET_DVR_StartVoiceCom_V30"), ElementsAre(HasSubstr(", 3, 1, NULL) -> ")));
}

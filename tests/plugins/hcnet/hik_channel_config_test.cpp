// The channel-name overlay and the weekly record plan against the recorder's
// configuration records.
#include <cstring>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <hcnetsdk/hcnet_sdk_ops.h>
#include <ov/ovnexception.h>

#include "hik_channel_config.h"
#include "hik_login.h"
#include "overlay_names.h"
#include "sim_fixture.h"

using hiktest::Calls;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

class HikChannelConfigTest : public hiktest::SimTest {};

// The zeroed struct leaves showName, name and positions at 0. Only the address fields and channel
// are set, and the strings point at literals.
OvSmsOsdOpt osdOpt(const char* chan) {
    OvSmsOsdOpt opt;
    std::memset(&opt, 0, sizeof opt);
    opt.type = "hik";
    opt.addr = "10.2.0.1";
    opt.user = "admin";
    opt.passw = "12345";
    opt.chan = chan;
    return opt;
}

// Zeroed as well, so every period starts empty.
OvSmsRcdPlanOpt planOpt(const char* chan) {
    OvSmsRcdPlanOpt opt;
    std::memset(&opt, 0, sizeof opt);
    opt.type = "hik";
    opt.addr = "10.2.0.1";
    opt.user = "admin";
    opt.passw = "12345";
    opt.chan = chan;
    return opt;
}

// Compares raw bytes, so every field of the period counts, not just the named ones.
bool samePeriod(const OvSmsRcdPeriod& a, const OvSmsRcdPeriod& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

TEST_F(HikChannelConfigTest, OverlaySetAndReadBack) {
    OvSmsOsdOpt got = osdOpt("2");
    ASSERT_EQ(0, hik::GetOsd(&got));
    // Before any write, GetOsd gives the recorder's default name.
    EXPECT_STREQ("Camera 2", got.name);  // the simulated recorder's own name
    OvSmsOsdOpt set = osdOpt("2");
    set.showName = 1;
    std::strcpy(set.name, "\xc3\xc5\xbf\xda");  // GBK "门口"
    set.nameX = 320;
    set.nameY = 48;
    ASSERT_EQ(0, hik::SetOsd(&set));
    got = osdOpt("2");
    ASSERT_EQ(0, hik::GetOsd(&got));
    EXPECT_EQ(1u, got.showName);
    EXPECT_STREQ("\xc3\xc5\xbf\xda", got.name);
    EXPECT_EQ(320u, got.nameX);
    EXPECT_EQ(48u, got.nameY);
    // Contains, because both GetOsd and SetOsd read the record. ElementsAre, because exactly one
    // write is made.
    EXPECT_THAT(Calls("NET_DVR_GetDVRConfig"), testing::Contains(HasSubstr(", 6179, 2, buffer, 77140) -> 1")));
    EXPECT_THAT(Calls("NET_DVR_SetDVRConfig"), ElementsAre(HasSubstr(", 6180, 2, buffer, 77140) -> 1")));
}

TEST_F(HikChannelConfigTest, OverlayNamesAreCutBetweenWholeCharactersBothWays) {
    auto login = hik::HikLogin("10.2.0.1", "admin", "12345");
    ASSERT_TRUE(login);
    for (const ovtest::OverlayNameCase& c : ovtest::OverlayNameCases()) {
        HcPicConfig record;
        uint32_t returned = 0;
        // The current record is read first, so a direct write changes only the name and keeps the
        // rest.
        ASSERT_TRUE(NET_DVR_GetDVRConfig(login->userId(), HC_GET_PIC_CONFIG, 2, &record, sizeof record, &returned));
        if (c.throughSetOsd) {
            OvSmsOsdOpt set = osdOpt("2");
            std::memcpy(set.name, c.name.data(), c.name.size());
            ASSERT_EQ(0, hik::SetOsd(&set));
            ASSERT_TRUE(NET_DVR_GetDVRConfig(login->userId(), HC_GET_PIC_CONFIG, 2, &record, sizeof record, &returned));
        } else {
            // The field is cleared first so that a shorter name is not followed by an earlier
            // name's bytes.
            std::memset(record.channelName, 0, sizeof record.channelName);
            std::memcpy(record.channelName, c.name.data(), c.name.size());
            ASSERT_TRUE(NET_DVR_SetDVRConfig(login->userId(), HC_SET_PIC_CONFIG, 2, &record, sizeof record));
        }
        // Bounded to 32 bytes because a name that fills the field has no terminator.
        EXPECT_EQ(c.stored, std::string(reinterpret_cast<const char*>(record.channelName),
                                        strnlen(reinterpret_cast<const char*>(record.channelName), 32)))
            << c.name;
        OvSmsOsdOpt got = osdOpt("2");
        ASSERT_EQ(0, hik::GetOsd(&got));
        EXPECT_EQ(c.read, got.name) << c.name;
    }
}

TEST_F(HikChannelConfigTest, OverlayFailures) {
    // held, so that the queued failures meet the configuration calls and not a fresh login's
    auto login = hik::HikLogin("10.2.0.1", "admin", "12345");
    OvSmsOsdOpt opt = osdOpt("1");
    ASSERT_EQ(0, HikSim_FailNext("NET_DVR_GetDVRConfig", 0));
    // SetOsd reads the record before writing, so a refused read returns -1 and no write is made.
    EXPECT_EQ(-1, hik::SetOsd(&opt));
    EXPECT_EQ(0, HikSim_CountCalls("NET_DVR_SetDVRConfig"));
    ASSERT_EQ(0, HikSim_FailNext("NET_DVR_SetDVRConfig", 0));
    EXPECT_EQ(-1, hik::SetOsd(&opt));
    // Error 23 on the write throws, while error 0 above gave -1.
    ASSERT_EQ(0, HikSim_FailNext("NET_DVR_SetDVRConfig", 23));
    EXPECT_THROW(hik::SetOsd(&opt), OV::ovnexception);
    OvSmsOsdOpt missing = osdOpt("99");
    EXPECT_THROW(hik::GetOsd(&missing), OV::ovnexception);
    login.reset();
    ASSERT_EQ(0, HikSim_FailNext("NET_DVR_Login_V30", 0));
    // A refused login gives -2002. Each call logs in on its own now that the held login is gone.
    EXPECT_EQ(-2002, hik::GetOsd(&opt));
    OvSmsOsdOpt notANumber = osdOpt("one");
    // A channel that is not a number gives -1, not an exception.
    EXPECT_EQ(-1, hik::GetOsd(&notANumber));
}

TEST_F(HikChannelConfigTest, AnAllDayDayReadsAsOneWholeDayPeriod) {
    OvSmsRcdPlanOpt opt = planOpt("1");
    std::memset(opt.plan, 0xAB, sizeof opt.plan);  // everything is overwritten
    ASSERT_EQ(0, hik::GetRcdPlan(&opt));           // the simulated recorder records all day by default
    // Enabled, from 00:00:00 to 24:00:00, in slot 0, with the other five slots empty.
    const OvSmsRcdPeriod whole{1, 0, 0, 0, 24, 0, 0};
    const OvSmsRcdPeriod empty{0, 0, 0, 0, 0, 0, 0};
    for (int d = 0; d < 7; ++d) {
        EXPECT_TRUE(samePeriod(whole, opt.plan[d][0])) << "day " << d;
        for (int p = 1; p < 6; ++p) {
            EXPECT_TRUE(samePeriod(empty, opt.plan[d][p])) << "day " << d << " period " << p;
        }
    }
    EXPECT_THAT(Calls("NET_DVR_GetDVRConfig"), testing::Contains(HasSubstr(", 1004, 1, buffer, 508) -> 1")));
}

TEST_F(HikChannelConfigTest, APlanSetAndReadBackIsTheSame) {
    OvSmsRcdPlanOpt set = planOpt("3");
    for (int d = 0; d < 7; ++d) {
        for (int p = 0; p < 6; ++p) {
            // Slots where day plus period is a multiple of 3 stay empty. The others run from
            // p*4:d*5:00 to p*4+2:30:00; day 1 period 1, for instance, runs from 04:05:00 to
            // 06:30:00.
            if ((d + p) % 3 == 0) {
                continue;  // left empty
            }
            set.plan[d][p] = OvSmsRcdPeriod{1, uint8_t(p * 4), uint8_t(d * 5), 0, uint8_t(p * 4 + 2), 30, 0};
        }
    }
    // Slot [6][0] was skipped by the loop, since 6 is a multiple of 3, so this whole-day period
    // fills an empty slot.
    set.plan[6][0] = OvSmsRcdPeriod{1, 0, 0, 0, 24, 0, 0};  // a whole day as a period
    ASSERT_EQ(0, hik::SetRcdPlan(&set));
    // Exactly one write, to channel 3.
    EXPECT_THAT(Calls("NET_DVR_SetDVRConfig"), ElementsAre(HasSubstr(", 1005, 3, buffer, 508) -> 1")));
    OvSmsRcdPlanOpt got = planOpt("3");
    ASSERT_EQ(0, hik::GetRcdPlan(&got));
    for (int d = 0; d < 7; ++d) {
        for (int p = 0; p < 6; ++p) {
            // All 42 slots must come back byte for byte.
            EXPECT_TRUE(samePeriod(set.plan[d][p], got.plan[d][p])) << "day " << d << " period " << p;
        }
    }
}

TEST_F(HikChannelConfigTest, AnAllDayDayLeftWithoutPeriodsKeepsRecording) {
    OvSmsRcdPlanOpt set = planOpt("4");
    set.plan[0][0] = OvSmsRcdPeriod{1, 8, 0, 0, 12, 0, 0};  // day 0 gets a period, the rest none
    ASSERT_EQ(0, hik::SetRcdPlan(&set));
    OvSmsRcdPlanOpt got = planOpt("4");
    ASSERT_EQ(0, hik::GetRcdPlan(&got));
    EXPECT_TRUE(samePeriod(set.plan[0][0], got.plan[0][0]));
    for (int d = 1; d < 7; ++d) {
        // Days sent with no periods still read back as one enabled whole day, the recorder's
        // default.
        EXPECT_TRUE(samePeriod(OvSmsRcdPeriod{1, 0, 0, 0, 24, 0, 0}, got.plan[d][0])) << "day " << d;
    }
}

TEST_F(HikChannelConfigTest, PlanFailures) {
    auto login = hik::HikLogin("10.2.0.1", "admin", "12345");
    OvSmsRcdPlanOpt opt = planOpt("1");
    ASSERT_EQ(0, HikSim_FailNext("NET_DVR_GetDVRConfig", 0));
    // SetRcdPlan reads the plan first, so a refused read with error 0 makes it return -1.
    EXPECT_EQ(-1, hik::SetRcdPlan(&opt));
    ASSERT_EQ(0, HikSim_FailNext("NET_DVR_GetDVRConfig", 23));
    // Error 23 on the read throws from GetRcdPlan.
    EXPECT_THROW(hik::GetRcdPlan(&opt), OV::ovnexception);
    ASSERT_EQ(0, HikSim_FailNext("NET_DVR_SetDVRConfig", 23));
    EXPECT_EQ(0, hik::SetRcdPlan(&opt)) << "the write's answer is ignored";
    login.reset();
    ASSERT_EQ(0, HikSim_FailNext("NET_DVR_Login_V30", 0));
    // With the held login gone, the refused login gives -2002.
    EXPECT_EQ(-2002, hik::GetRcdPlan(&opt));
}

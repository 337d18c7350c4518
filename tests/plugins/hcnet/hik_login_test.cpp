/*
 * Exercises the cached vendor login: HikLogin splits an address into host and port, keys held
 * logins by address, user and password, and hands every caller the same shared login while one is
 * held, logging out only when the last holder lets go. Each fixture test runs against the vendor
 * simulator set up by SimTest, whose journal (Calls) records every vendor call with its arguments
 * and result. The tests therefore check both what HikLogin returns and which vendor calls it made.
 * Further tests cover failures, the channel list built after login, and EnumHostChan reporting
 * those channels.
 */
#include "hik_login.h"

#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ov/ovnexception.h>

#include "enum_host_chan.h"
#include "hik_error_text.h"
#include "sim_fixture.h"

using hik::HikLogin;
using hiktest::Calls;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

class HikLoginTest : public hiktest::SimTest {};

// Copies the channel ids out of the login's channel list so a test can compare them as one vector.
std::vector<std::string> channelIds(const hik::LoginHD& login) {
    return login.chans().ids;
}

}  // namespace

TEST(HikAddressTest, SplitsAtTheLastColon) {
    struct Case {
        const char* addr;
        const char* host;
        const char* port;
    } cases[] = {
        {"10.2.0.1", "10.2.0.1", "8000"},
        {"10.2.0.1:8001", "10.2.0.1", "8001"},
        {"fe80::1:8001", "fe80::1", "8001"},
        {"nvr.local:", "nvr.local", ""},
        {"", "", "8000"},
        {":9000", "", "9000"},
    };
    // Each address is split at its last colon, so an IPv6 host like fe80::1 keeps its inner
    // colons. With no colon the port is 8000, and a trailing colon leaves an empty port rather
    // than the default.
    for (const Case& c : cases) {
        std::string host, port;
        hik::SplitAddress(c.addr, host, port);
        EXPECT_EQ(c.host, host) << c.addr;
        EXPECT_EQ(c.port, port) << c.addr;
    }
}

// Port text becomes a number only when it is a decimal in 0..65535, with leading digits read up to
// the first non-digit. Anything outside that range gives 0 rather than the value cut to 16 bits.
TEST(HikAddressTest, PortsTheVendorWouldWrapReachNoRecorder) {
    EXPECT_EQ(8000, hik::PortNumber("8000"));
    EXPECT_EQ(65535, hik::PortNumber("65535"));
    EXPECT_EQ(8001, hik::PortNumber("8001x"));  // read as a decimal integer
    EXPECT_EQ(0, hik::PortNumber(""));
    EXPECT_EQ(0, hik::PortNumber("65536"));
    EXPECT_EQ(0, hik::PortNumber("73536"));  // 73536 & 0xFFFF would be 8000
    EXPECT_EQ(0, hik::PortNumber("-1"));
}

TEST_F(HikLoginTest, DefaultAndExplicitPortsAndTwoColons) {
    auto onDefault = HikLogin("10.2.0.1", "admin", "12345");
    auto onExplicit = HikLogin("10.2.0.1:8001", "admin", "12345");
    // The simulator answers only for recorders it knows, so one is added on fe80::1 port 8002
    // before the two-colon address can log in.
    ASSERT_EQ(0, HikSim_AddDevice(hiktest::RecorderJson(streamPath_, 8002, "12345", "fe80::1").c_str()))
        << HikSim_LastMessage();
    auto onTwoColons = HikLogin("fe80::1:8002", "admin", "12345");
    ASSERT_TRUE(onDefault && onExplicit && onTwoColons);
    EXPECT_NE(onDefault, onExplicit);
    // The journal shows the host and numeric port each address was split into: 8000 by default,
    // then 8001, then 8002 after the last colon.
    EXPECT_THAT(Calls("NET_DVR_Login_V30"), ElementsAre(HasSubstr("(\"10.2.0.1\", 8000, \"admin\", \"12345\")"),
                                                        HasSubstr("(\"10.2.0.1\", 8001, \"admin\", \"12345\")"),
                                                        HasSubstr("(\"fe80::1\", 8002, \"admin\", \"12345\")")));
}

TEST_F(HikLoginTest, OneVendorLoginWhileHeldAndAFreshOneAfterTheLastRelease) {
    auto first = HikLogin("10.2.0.1", "admin", "12345");
    auto same = HikLogin("10.2.0.1:8000", "admin", "12345");  // the default port, spelt out
    auto other = HikLogin("10.2.0.1:8001", "admin", "12345");
    ASSERT_TRUE(first && other);
    // An explicit :8000 names the same key as no port, so it shares the first login; three handles
    // cost two vendor logins.
    EXPECT_EQ(first, same);
    EXPECT_NE(first, other);
    EXPECT_EQ(2u, Calls("NET_DVR_Login_V30").size());

    const int32_t user = first->userId();
    // Dropping one of two holders keeps the vendor session, and the logout comes only with the
    // last release. The user id is read beforehand so the logout line can be matched.
    first.reset();
    EXPECT_TRUE(Calls("NET_DVR_Logout").empty());
    same.reset();
    EXPECT_THAT(Calls("NET_DVR_Logout"), ElementsAre("NET_DVR_Logout(" + std::to_string(user) + ") -> 1"));

    // After the last release the key is empty again, so a new vendor login is made and it gets a
    // different user id.
    auto again = HikLogin("10.2.0.1", "admin", "12345");
    ASSERT_TRUE(again);
    EXPECT_NE(user, again->userId());
    EXPECT_EQ(3u, Calls("NET_DVR_Login_V30").size());
}

TEST_F(HikLoginTest, ThePasswordIsPartOfTheKey) {
    auto before = HikLogin("10.2.0.1", "admin", "12345");
    ASSERT_TRUE(before);
    // the recorder's password changes; the held login stays
    ASSERT_EQ(0, HikSim_AddDevice(hiktest::RecorderJson(streamPath_, 8000, "new").c_str()));
    auto after = HikLogin("10.2.0.1", "admin", "new");
    ASSERT_TRUE(after);
    EXPECT_NE(before, after);
    EXPECT_NE(before->userId(), after->userId());
    EXPECT_EQ(2u, Calls("NET_DVR_Login_V30").size());
    EXPECT_EQ(before, HikLogin("10.2.0.1", "admin", "12345"));
}

TEST_F(HikLoginTest, CredentialsThatOnlyDifferInWhereTheHashIsAreTwoLogins) {
    // If user and password were joined with a separator such as '#', both pairs would read
    // 'a#b#c'; the test expects two distinct logins.
    ASSERT_EQ(0, HikSim_AddDevice(R"({"host": "10.2.0.7", "users": {"a#b": "c", "a": "b#c"}})"));
    auto one = HikLogin("10.2.0.7", "a#b", "c");
    auto other = HikLogin("10.2.0.7", "a", "b#c");
    ASSERT_TRUE(one && other);
    EXPECT_NE(one, other);
    EXPECT_EQ(2u, Calls("NET_DVR_Login_V30").size());
    EXPECT_EQ(one, HikLogin("10.2.0.7", "a#b", "c"));
}

// Two callers may both reach the vendor; the key still keeps one login, and
// the other vendor login is logged out at once.
TEST_F(HikLoginTest, ConcurrentLoginsToOneKeyShareOneLogin) {
    boost::shared_ptr<hik::LoginHD> a, b;
    std::thread ta([&] { a = HikLogin("10.2.0.1", "admin", "12345"); });
    std::thread tb([&] { b = HikLogin("10.2.0.1", "admin", "12345"); });
    ta.join();
    tb.join();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a, b);
    const std::size_t logins = Calls("NET_DVR_Login_V30").size();
    // Which thread wins is not fixed, so one or two vendor logins may occur. Each extra one must
    // be logged out, leaving logouts one fewer than logins.
    EXPECT_TRUE(logins == 1u || logins == 2u);
    EXPECT_EQ(logins - 1, Calls("NET_DVR_Logout").size());
}

TEST_F(HikLoginTest, FailuresWithAndWithoutACode) {
    // A vendor failure injected with code 0 makes HikLogin return an empty pointer instead of
    // throwing.
    ASSERT_EQ(0, HikSim_FailNext("NET_DVR_Login_V30", 0));
    EXPECT_FALSE(HikLogin("10.2.0.1", "admin", "12345"));
    try {
        // A wrong password throws an ovnexception whose code is -1 and whose message is the text
        // HikErrorText gives for 1.
        HikLogin("10.2.0.1", "admin", "wrong");
        FAIL() << "no exception";
    } catch (const OV::ovnexception& e) {
        EXPECT_EQ(-1, e.code());
        EXPECT_STREQ(hik::HikErrorText(1), e.message());
    }
    // Port 70000 becomes 0 through PortNumber, the vendor login is still tried with port 0, and
    // its refusal is thrown.
    EXPECT_THROW(HikLogin("10.2.0.1:70000", "admin", "12345"), OV::ovnexception);
    EXPECT_THAT(Calls("NET_DVR_Login_V30").back(), HasSubstr("(\"10.2.0.1\", 0, "));
    EXPECT_THROW(HikLogin(nullptr, nullptr, nullptr), OV::ovnexception);
    // None of the failures left anything in the cache, so the default login still succeeds
    // afterwards.
    EXPECT_TRUE(HikLogin("10.2.0.1", "admin", "12345"));
}

TEST_F(HikLoginTest, ChannelsAreAnalogThenDigital) {
    auto login = HikLogin("10.2.0.1", "admin", "12345");
    ASSERT_TRUE(login);
    // Analog channels 1 to 4 come first, then digital channels numbered from 33; each name is the
    // same string as its id.
    const std::vector<std::string> expected = {"1", "2", "3", "4", "33", "34", "35", "36", "37", "38", "39", "40"};
    EXPECT_EQ(expected, channelIds(*login));
    EXPECT_EQ(expected, login->chans().names);
    EXPECT_EQ(33, login->firstDigitalChan());
    EXPECT_EQ(1, login->firstTalkChan());
    // The channel list comes from exactly one config query, made with the login's user id.
    EXPECT_THAT(Calls("NET_DVR_GetDVRConfig"),
                ElementsAre(HasSubstr("(" + std::to_string(login->userId()) + ", 1062, 0, buffer, 50792) -> 1")));
}

TEST_F(HikLoginTest, AFailedIpChannelQueryNumbersDigitalChannelsFromZero) {
    // With the IP channel query failed, the digital channels keep their place but are numbered 0
    // to 7, and the first digital channel reads 0.
    ASSERT_EQ(0, HikSim_FailNext("NET_DVR_GetDVRConfig", 23));
    auto login = HikLogin("10.2.0.1", "admin", "12345");
    ASSERT_TRUE(login);
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3", "4", "0", "1", "2", "3", "4", "5", "6", "7"}),
              channelIds(*login));
    EXPECT_EQ(0, login->firstDigitalChan());
}

TEST_F(HikLoginTest, EnumHostChanReportsEachChannelWithTheCallersTexts) {
    std::string addr = "10.2.0.1", user = "admin", passw = "12345";
    OV::HostOpt opt = {"anything", addr.c_str(), user.c_str(), passw.c_str()};
    std::vector<std::string> seen;
    // EnumHostChan passes the caller's own address, user and password pointers through to every
    // node. The EXPECT_EQ checks compare pointers, not contents.
    EXPECT_EQ(0, hik::EnumHostChan(&opt, [&](OV::NodeInfo* n) {
                  EXPECT_STREQ("hik", n->type);
                  EXPECT_EQ(addr.c_str(), n->addr);
                  EXPECT_EQ(user.c_str(), n->user);
                  EXPECT_EQ(passw.c_str(), n->passw);
                  EXPECT_STREQ(n->name, n->id);
                  seen.push_back(n->id);
              }));
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3", "4", "33", "34", "35", "36", "37", "38", "39", "40"}), seen);

    // When login fails, EnumHostChan answers -1 without calling back; a null option block gives -1
    // too.
    ASSERT_EQ(0, HikSim_FailNext("NET_DVR_Login_V30", 0));
    int calls = 0;
    EXPECT_EQ(-1, hik::EnumHostChan(&opt, [&](OV::NodeInfo*) { ++calls; }));
    EXPECT_EQ(0, calls);
    EXPECT_EQ(-1, hik::EnumHostChan(nullptr, [&](OV::NodeInfo*) { ++calls; }));
}

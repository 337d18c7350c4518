// Channel options into the URL that FFmpeg's RTSP client is given, and the
// options that name no stream refused with what to mend.
#include <gtest/gtest.h>

#include <string>

#include <ov/ovnexception.h>

#include "rtsp_target.h"

namespace {

struct TargetCase {
    const char* addr;
    const char* user;
    const char* pass;
    const char* chan;
    bool sub;
    const char* url;
    const char* shown;
    bool udp;
};

TEST(RtspTargetTest, ChannelOptionsNameOneStream) {
    const TargetCase cases[] = {
        {"10.0.0.5", "admin", "12345", "Streaming/Channels/101", false,
         "rtsp://admin:12345@10.0.0.5:554/Streaming/Channels/101", "rtsp://admin@10.0.0.5:554/Streaming/Channels/101",
         false},
        // the query goes to the camera; a leading slash is the same path
        {"cam.local:8554", "u", "p", "/cam/realmonitor?channel=1&subtype=0", false,
         "rtsp://u:p@cam.local:8554/cam/realmonitor?channel=1&subtype=0",
         "rtsp://u@cam.local:8554/cam/realmonitor?channel=1&subtype=0", false},
        // main and sub stream; one path serves both
        {"h", "", "", "Streaming/Channels/101|Streaming/Channels/102", false, "rtsp://h:554/Streaming/Channels/101",
         "rtsp://h:554/Streaming/Channels/101", false},
        {"h", "", "", "Streaming/Channels/101|Streaming/Channels/102", true, "rtsp://h:554/Streaming/Channels/102",
         "rtsp://h:554/Streaming/Channels/102", false},
        {"h", "", "", "stream1", true, "rtsp://h:554/stream1", "rtsp://h:554/stream1", false},
        // the options after "#" hold for both paths
        {"h", "", "", "main|sub#udp", true, "rtsp://h:554/sub", "rtsp://h:554/sub", true},
        {"h", "", "", "main#udp,tcp", false, "rtsp://h:554/main", "rtsp://h:554/main", false},
        {"h", nullptr, nullptr, nullptr, false, "rtsp://h:554/", "rtsp://h:554/", false},
        {"[fe80::1]", "", "", "live", false, "rtsp://[fe80::1]:554/live", "rtsp://[fe80::1]:554/live", false},
        // a user name and password are escaped, so that no part of them is read as a part of the URL
        {"[::1]:554", "ad min", "p@ss:w/rd#1%", "live", false, "rtsp://ad%20min:p%40ss%3Aw%2Frd%231%25@[::1]:554/live",
         "rtsp://ad%20min@[::1]:554/live", false},
    };
    for (const TargetCase& c : cases) {
        const OV::ChanOpt opt = {"rtsp", c.addr, c.user, c.pass, c.chan};
        const rtsp::RtspTarget target = rtsp::RtspTargetOf(opt, c.sub);
        EXPECT_EQ(c.url, target.url);
        EXPECT_EQ(c.shown, target.shown);
        EXPECT_EQ(c.udp, target.udp) << c.url;
    }
}

TEST(RtspTargetTest, OptionsThatNameNoStreamAreRefusedWithTheMend) {
    const struct {
        const char* addr;
        const char* chan;
        const char* says;
    } cases[] = {
        {"", "stream1", "no camera address"},
        {"h:http", "stream1", "the port \"http\" of the address \"h:http\" is not a number from 1 to 65535"},
        {"h:70000", "stream1", "is not a number from 1 to 65535"},
        {"h", "rtsp://h:554/stream1", "give the address host:554 and the channel stream1"},
        {"h", "stream1#tls", "unknown option \"tls\" after \"#\" in the channel \"stream1#tls\""},
    };
    for (const auto& c : cases) {
        const OV::ChanOpt opt = {"rtsp", c.addr, "", "", c.chan};
        try {
            rtsp::RtspTargetOf(opt, false);
            ADD_FAILURE() << c.addr << " " << c.chan << " was taken";
        } catch (const OV::ovnexception& e) {
            EXPECT_EQ(OV::OVN_VENDOR_FAILURE, e.code());
            EXPECT_NE(std::string::npos, std::string(e.message()).find(c.says)) << e.message();
        }
    }
}

}  // namespace

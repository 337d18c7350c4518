// The simulated recorders through the vendor interface and the test control.
#include <dhnetsdk/dhnet_sdk.h>
#include <dhnetsdk/dhsim_control.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dhav_sample.h"

namespace {

// The prefix keeps these files apart from dhnet_record_test's, which use the same names in the
// same directory.
std::string tempPath(const std::string& name) {
    return testing::TempDir() + "dhnet_sdk_test_" + name;
}

// 60 video frames at 25 a second, a key frame every 25, payloads of varying size.
std::vector<uint8_t> sampleStream() {
    // Payloads run 100 + (i * 53) % 900 bytes, so sizes differ from frame to frame: frame 1 has
    // 153 and frame 20 has 260.
    return ovtest::dhavSampleStream(60, 1714557600u, [](int i) { return std::size_t(100 + i * 53 % 900); });
}

// Every channel ("*") plays the same file; host and port default to the device that login()
// reaches.
std::string deviceJson(const std::string& stream, const std::string& host = "10.3.0.1", int port = 37777) {
    return "{\"host\": \"" + host + "\", \"port\": " + std::to_string(port) +
           ", \"users\": {\"admin\": \"admin\"}, \"channels\": 4, \"serialNumber\": \"DHSIM-1\", "
           "\"pacing\": \"fast\", \"streams\": {\"*\": {\"main\": \"" +
           stream + "\"}}}";
}

// Reads every entry from 0 to DhSim_JournalCount() - 1, skipping any entry the simulator answers
// with a negative value.
std::vector<std::string> journal() {
    std::vector<std::string> lines;
    char buffer[512];
    for (int32_t i = 0; i < DhSim_JournalCount(); ++i) {
        if (DhSim_JournalEntry(i, buffer, sizeof buffer) >= 0) {
            lines.push_back(buffer);
        }
    }
    return lines;
}

class DhnetSdkTest : public testing::Test {
protected:
    // The file is written before DhSim_AddDevice because adding the device opens it and checks its
    // frames, as the device-file test shows.
    void SetUp() override {
        ASSERT_NE(0, CLIENT_Init(nullptr, nullptr));
        ASSERT_EQ(0, DhSim_Reset());
        stream_ = sampleStream();
        streamFile_ = tempPath("stream.dhav");
        std::FILE* f = std::fopen(streamFile_.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        std::fwrite(stream_.data(), 1, stream_.size(), f);
        std::fclose(f);
        ASSERT_EQ(0, DhSim_AddDevice(deviceJson(streamFile_).c_str())) << DhSim_LastMessage();
    }
    void TearDown() override { DhSim_Reset(); }

    // The error out-parameter is filled and dropped; callers read the reason through
    // CLIENT_GetLastError.
    int32_t login() {
        DhDeviceInfo info = {};
        int32_t error = -1;
        return CLIENT_Login("10.3.0.1", 37777, "admin", "admin", &info, &error);
    }

    std::vector<uint8_t> stream_;
    std::string streamFile_;
};

TEST_F(DhnetSdkTest, LoginAnswersAsTheDeviceFileSays) {
    struct Case {
        const char* host;
        uint16_t port;
        const char* user;
        const char* password;
        uint32_t error;
    };
    // A wrong port and an unknown host both give DH_ERR_NETWORK, while an unknown user, a wrong
    // password and a null user each have their own code.
    const Case cases[] = {
        {"10.3.0.1", 37777, "admin", "admin", DH_ERR_NONE},     {"10.3.0.1", 37778, "admin", "admin", DH_ERR_NETWORK},
        {"10.3.0.2", 37777, "admin", "admin", DH_ERR_NETWORK},  {"10.3.0.1", 37777, "guest", "admin", DH_ERR_NO_USER},
        {"10.3.0.1", 37777, "admin", "nimda", DH_ERR_PASSWORD}, {"10.3.0.1", 37777, nullptr, "admin", DH_ERR_PARAMETER},
    };
    for (const Case& c : cases) {
        DhDeviceInfo info = {};
        int32_t error = -1;
        const int32_t id = CLIENT_Login(c.host, c.port, c.user, c.password, &info, &error);
        EXPECT_EQ(c.error, CLIENT_GetLastError()) << c.host << ":" << c.port;
        // The out-parameter carries the same code as the thread's last error, DH_ERR_NONE
        // included.
        EXPECT_EQ(int32_t(c.error), error);
        if (c.error == DH_ERR_NONE) {
            EXPECT_NE(0, id);
            // Byte 52 of DhDeviceInfo is read by offset and must hold the device file's 4
            // channels.
            EXPECT_EQ(4, reinterpret_cast<const uint8_t*>(&info)[52]);
            EXPECT_STREQ("DHSIM-1", reinterpret_cast<const char*>(info.serialNumber));
            EXPECT_EQ(1, DhSim_ActiveLogins());
            EXPECT_NE(0, CLIENT_Logout(id));
            // A second logout of the same id is refused with DH_ERR_INVALID_HANDLE.
            EXPECT_EQ(0, CLIENT_Logout(id));
            EXPECT_EQ(DH_ERR_INVALID_HANDLE, CLIENT_GetLastError());
        } else {
            EXPECT_EQ(0, id);
        }
    }
    // None of the refused logins left a login behind.
    EXPECT_EQ(0, DhSim_ActiveLogins());
}

TEST_F(DhnetSdkTest, LiveBlocksAreTheStreamFileOverAndOver) {
    const int32_t id = login();
    ASSERT_NE(0, id);
    struct Sink {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<uint8_t> bytes;
        std::vector<uint32_t> sizes;
        std::size_t wanted = 0;
    } sink;
    // Two whole passes plus 10 bytes, so the bytes seen must run past the second pass into a
    // third.
    sink.wanted = stream_.size() * 2 + 10;
    auto onData = [](int32_t, uint32_t type, uint8_t* data, uint32_t size, int32_t, void* user) {
        Sink* s = static_cast<Sink*>(user);
        std::lock_guard<std::mutex> lock(s->mutex);
        EXPECT_EQ(uint32_t(DH_DATA_STREAM), type);
        // Blocks arriving after wanted is reached are dropped but still signalled, so the waiter
        // is woken.
        if (s->bytes.size() < s->wanted) {
            s->bytes.insert(s->bytes.end(), data, data + size);
            s->sizes.push_back(size);
        }
        s->changed.notify_all();
    };
    const int32_t handle = CLIENT_StartRealPlay(id, 2, 0, DH_STREAM_MAIN, onData, 0, &sink, 10000);
    ASSERT_NE(0, handle);
    {
        std::unique_lock<std::mutex> lock(sink.mutex);
        ASSERT_TRUE(
            sink.changed.wait_for(lock, std::chrono::seconds(60), [&] { return sink.bytes.size() >= sink.wanted; }));
    }
    ASSERT_NE(0, CLIENT_StopRealPlay(handle));
    EXPECT_EQ(0, DhSim_ActivePlays());
    std::vector<uint8_t> twice = stream_;
    twice.insert(twice.end(), stream_.begin(), stream_.end());
    // The first two passes are compared; the extra 10 bytes only show that the stream goes on.
    EXPECT_TRUE(std::equal(twice.begin(), twice.end(), sink.bytes.begin()));
    // blocks of varying size, so a consumer meets frames cut anywhere
    std::sort(sink.sizes.begin(), sink.sizes.end());
    // After sorting, the smallest and the largest block differ.
    EXPECT_NE(sink.sizes.front(), sink.sizes.back());
    CLIENT_Logout(id);
}

TEST_F(DhnetSdkTest, RealPlayRefusalsGiveTheirCodes) {
    const int32_t id = login();
    ASSERT_NE(0, id);
    struct Case {
        int32_t login;
        int32_t channel;
        DhWindow window;
        int32_t streamType;
        int32_t reserved;
        uint32_t error;
    };
    // Channels 0 and 5 fall outside the device's 1 to 4, id + 1 names no login, and a stream type
    // of 1 or a reserved value of 7 is refused as a parameter.
    const Case cases[] = {
        {id, 0, 0, DH_STREAM_MAIN, 0, DH_ERR_OPEN_CHANNEL},       {id, 5, 0, DH_STREAM_MAIN, 0, DH_ERR_OPEN_CHANNEL},
        {id + 1, 1, 0, DH_STREAM_MAIN, 0, DH_ERR_INVALID_HANDLE}, {id, 1, 0, 1, 0, DH_ERR_PARAMETER},
        {id, 1, 0, DH_STREAM_MAIN, 7, DH_ERR_PARAMETER},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(0,
                  CLIENT_StartRealPlay(c.login, c.channel, c.window, c.streamType, nullptr, c.reserved, nullptr, 1000));
        EXPECT_EQ(c.error, CLIENT_GetLastError()) << c.channel << " " << c.streamType;
    }
    // a play without a callback is a valid handle that sends nothing
    const int32_t handle = CLIENT_StartRealPlay(id, 4, 0, DH_STREAM_SUB, nullptr, 0, nullptr, 1000);
    EXPECT_NE(0, handle);
    // With no callback, nothing is delivered on this handle.
    EXPECT_EQ(0, DhSim_DeliveredBlocks(handle));
    EXPECT_NE(0, CLIENT_MakeKeyFrame(id, 4, 1));
    // Channel 9 is past the device's four.
    EXPECT_EQ(0, CLIENT_MakeKeyFrame(id, 9, 0));
    EXPECT_EQ(DH_ERR_OPEN_CHANNEL, CLIENT_GetLastError());
    // logging out drops the login's plays
    CLIENT_Logout(id);
    EXPECT_EQ(0, DhSim_ActivePlays());
    // After logout the play's handle is no longer known.
    EXPECT_EQ(0, CLIENT_StopRealPlay(handle));
    EXPECT_EQ(DH_ERR_INVALID_HANDLE, CLIENT_GetLastError());
}

TEST_F(DhnetSdkTest, InjectedFailuresJournalAndPerThreadErrors) {
    // Queued failures are used up in order: the first login fails with 0x8000006B, the second with
    // error 0, and the third goes through.
    ASSERT_EQ(0, DhSim_FailNext("CLIENT_Login", 0x8000006Bu));
    ASSERT_EQ(0, DhSim_FailNext("CLIENT_Login", 0));
    // A name the simulator does not handle is refused with -1.
    EXPECT_EQ(-1, DhSim_FailNext("NET_DVR_Login_V30", 1));
    EXPECT_EQ(0, login());
    EXPECT_EQ(0x8000006Bu, CLIENT_GetLastError());
    // another thread has its own last error
    uint32_t other = 1;
    // A new thread's last error starts at 0, untouched by this thread's failure.
    std::thread([&other] { other = CLIENT_GetLastError(); }).join();
    EXPECT_EQ(0u, other);
    EXPECT_EQ(0, login());
    EXPECT_EQ(0u, CLIENT_GetLastError());
    const int32_t id = login();
    EXPECT_NE(0, id);
    const std::vector<std::string> lines = journal();
    ASSERT_EQ(3u, lines.size());
    // The journal writes the injected code in decimal.
    EXPECT_EQ("CLIENT_Login(\"10.3.0.1\", 37777, \"admin\", \"admin\") -> 0 (error 2147483755)", lines[0]);
    EXPECT_EQ("CLIENT_Login(\"10.3.0.1\", 37777, \"admin\", \"admin\") -> 0 (error 0)", lines[1]);
    EXPECT_EQ("CLIENT_Login(\"10.3.0.1\", 37777, \"admin\", \"admin\") -> " + std::to_string(id), lines[2]);
    // Failed calls are counted as calls too.
    EXPECT_EQ(3, DhSim_CountCalls("CLIENT_Login"));

    // after cleanup every call is refused until the next init
    CLIENT_Cleanup();
    EXPECT_EQ(0, DhSim_ActiveLogins());
    EXPECT_EQ(0, login());
    EXPECT_EQ(DH_ERR_NOT_INITIALISED, CLIENT_GetLastError());
    ASSERT_NE(0, CLIENT_Init(nullptr, nullptr));
    EXPECT_NE(0, login());
}

TEST_F(DhnetSdkTest, DeviceFilesAreCheckedWithReasons) {
    struct Case {
        std::string json;
        const char* reason;
    };
    // Reasons are matched as substrings of DhSim_LastMessage; 300 channels is refused, and a
    // stream for channel 3 of a two-channel device matches neither of its channels.
    const Case cases[] = {
        {"{\"users\": {\"a\": \"b\"}}", "a device needs a \"host\" text"},
        {"{\"host\": \"h\", \"users\": {}}", "\"users\" must map"},
        {"{\"host\": \"h\", \"users\": {\"a\": \"b\"}, \"channels\": 300}", "\"channels\" must be an integer"},
        {"{\"host\": \"h\", \"users\": {\"a\": \"b\"}, \"channels\": 2, \"streams\": {\"3\": {\"main\": \"x\"}}}",
         "neither one of the device's channels"},
        {"{\"host\": \"h\", \"users\": {\"a\": \"b\"}, \"channels\": 2, \"streams\": {\"*\": {\"main\": "
         "\"/nonexistent\"}}}",
         "cannot open"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(-1, DhSim_AddDevice(c.json.c_str()));
        EXPECT_NE(std::string::npos, std::string(DhSim_LastMessage()).find(c.reason)) << DhSim_LastMessage();
    }
    // a file that is not whole DHAV frames is refused
    const std::string junk = tempPath("junk.dhav");
    std::FILE* f = std::fopen(junk.c_str(), "wb");
    // One byte short, the last frame is cut, so the file is not whole frames.
    std::fwrite(stream_.data(), 1, stream_.size() - 1, f);
    std::fclose(f);
    // A distinct host keeps the refused device apart from SetUp's.
    EXPECT_EQ(-1, DhSim_AddDevice(deviceJson(junk, "10.3.0.9").c_str()));
    EXPECT_NE(std::string::npos, std::string(DhSim_LastMessage()).find("no whole DHAV frame"));
}

}  // namespace

/*
 * Provides the shared fixture and helpers for the plug-in tests. These filter the simulator's call
 * journal, build recorder JSON, and collect delivered frames under a lock. SimTest::SetUp resets
 * the simulator, writes the stream() bytes to a numbered file, and adds recorders on ports 8000
 * and 8001 that play it. TearDown checks that no play or login outlived the test.
 */
#include "sim_fixture.h"

#include <hiksimtest/journal.h>
#include <pstest/ps_builder.h>
#include <pstest/stream_files.h>

#include "hik_video_dev_sdk.h"

namespace hiktest {

std::vector<std::string> Calls(const std::string& function) {
    std::vector<std::string> lines;
    for (const std::string& line : hiksimtest::Journal()) {
        // The name must be followed by "(", so a function named as a prefix of another does not
        // pick up the longer name's lines.
        if (line.compare(0, function.size() + 1, function + "(") == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::string RecorderJson(const std::string& streamPath, int port, const std::string& password,
                         const std::string& host) {
    // Gives 4 analog channels from 1 and 8 IP channels from 33 on every recorder built here.
    return R"({"host": ")" + host + R"(", "port": )" + std::to_string(port) + R"(, "users": {"admin": ")" + password +
           R"("},
        "analogChannels": 4, "firstAnalogChannel": 1, "ipChannels": 8, "firstDigitalChannel": 33,
        "pacing": "fast", "channels": {"*": {"main": ")" +
           streamPath + R"("}}})";
}

OV::FrameCallback FrameLog::callback() {
    // The callback captures this, so the FrameLog must outlive every play that delivers to it. The
    // payload is copied into the log, so no pointer into the frame is kept.
    return [this](OV::StreamFrame* f) {
        std::lock_guard<std::mutex> lock(mutex_);
        frames_.push_back(
            Frame{f->kind, f->time, f->key, f->streamType, f->reserved1, f->reserved2, {f->data, f->data + f->size}});
        changed_.notify_all();
    };
}

bool FrameLog::waitFor(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Gives up after 60 seconds and returns false if fewer than count frames have arrived by then.
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return frames_.size() >= count; });
}

std::vector<Frame> FrameLog::frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
}

void SimTest::SetUp() {
    // Constructed on the first SetUp and kept until the process ends, so it spans every test.
    static hik::SdkUse sdk;
    ASSERT_EQ(0, HikSim_Reset());
    static int files = 0;
    // The counter gives each test its own file name. Because SetUp runs after construction,
    // stream() calls a derived fixture's override.
    streamPath_ = pstest::WriteFile("stream" + std::to_string(++files) + ".ps", stream());
    ASSERT_EQ(0, HikSim_AddDevice(RecorderJson(streamPath_, 8000).c_str())) << HikSim_LastMessage();
    ASSERT_EQ(0, HikSim_AddDevice(RecorderJson(streamPath_, 8001).c_str())) << HikSim_LastMessage();
}

void SimTest::TearDown() {
    EXPECT_EQ(0, HikSim_ActivePlays()) << "a play outlived its channel";
    EXPECT_EQ(0, HikSim_ActiveLogins()) << "a login outlived its users";
    // The reset follows the checks, so it cannot hide a leaked play or login.
    HikSim_Reset();
}

std::vector<uint8_t> SimTest::stream() {
    // Ten fake frames by default.
    return pstest::MakeHikStream(pstest::FakeVideo(10));
}

}  // namespace hiktest

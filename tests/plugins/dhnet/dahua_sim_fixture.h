#pragma once

// What the plug-in tests against one simulated Dahua recorder share: the
// recorder (user admin, password "pw", two channels, fast pacing) playing a
// made-up DHAV stream on every channel, the plug-in's vendor table, and the
// vendor calls in the simulation's journal.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dahua_video_dev_sdk.h"

namespace dahuatest {

// The journal lines of the calls of one vendor function, oldest first.
std::vector<std::string> calls(const std::string& function);

// A stream of `frames` frames from 2024-05-01 10:00:00 (25 a second, a key
// frame each second, frame i's payload payloadBytes(i) bytes) written to the
// test's temporary folder under `name`; its path.
std::string writeStream(const std::string& name, int frames, const std::function<std::size_t(int)>& payloadBytes);

class DahuaSimTest : public testing::Test {
protected:
    // The recorder at `host` with `stream` on every channel; recordings: the
    // JSON array of its recordings, or "" for none. Call from SetUp under
    // ASSERT_NO_FATAL_FAILURE.
    void startRecorder(const char* host, const std::string& stream, const std::string& recordings);
    void TearDown() override;

    VideoDevSDK sdk_;
};

}  // namespace dahuatest

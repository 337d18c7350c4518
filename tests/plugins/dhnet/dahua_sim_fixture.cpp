/*
 * Shared helpers for the Dahua plug-in tests against the simulated recorder. calls() filters the
 * simulation's journal by function name. writeStream writes a sample DHAV stream to the temporary
 * folder. startRecorder starts the vendor library, resets the simulation, adds one device
 * described in JSON and fills sdk_. It must run before any test uses sdk_. TearDown resets the
 * simulation and clears queued failures, so a failure one test left unused never meets the next
 * test.
 */
#include "dahua_sim_fixture.h"

#include <cstdint>

#include <dhnetsdk/dhnet_sdk.h>
#include <dhnetsdk/dhsim_control.h>

#include "dhav_sample.h"

namespace dahuatest {

std::vector<std::string> calls(const std::string& function) {
    std::vector<std::string> lines;
    char buffer[512];
    for (int32_t i = 0; i < DhSim_JournalCount(); ++i) {
        // Entries that cannot be read are skipped. Matching on the name plus "(" keeps a longer
        // function name that starts the same way out of the list.
        if (DhSim_JournalEntry(i, buffer, sizeof buffer) >= 0 && std::string(buffer).rfind(function + "(", 0) == 0) {
            lines.push_back(buffer);
        }
    }
    return lines;
}

std::string writeStream(const std::string& name, int frames, const std::function<std::size_t(int)>& payloadBytes) {
    const std::string path = testing::TempDir() + name;
    ovtest::writeFileBytes(path, ovtest::dhavSampleStream(frames, 1714557600u, payloadBytes));
    return path;
}

void DahuaSimTest::startRecorder(const char* host, const std::string& stream, const std::string& recordings) {
    ASSERT_NE(0, CLIENT_Init(nullptr, nullptr));
    ASSERT_EQ(0, DhSim_Reset());
    // The host and stream path are put into the JSON unescaped, so they must hold no quotes or
    // backslashes. The "recordings" key is left out when the string is empty.
    const std::string json = std::string("{\"host\": \"") + host +
                             "\", \"users\": {\"admin\": \"pw\"}, \"channels\": 2, \"pacing\": \"fast\", "
                             "\"streams\": {\"*\": {\"main\": \"" +
                             stream + "\"" + (recordings.empty() ? "" : ", \"recordings\": " + recordings) + "}}}";
    ASSERT_EQ(0, DhSim_AddDevice(json.c_str())) << DhSim_LastMessage();
    dahua::FillDahuaVideoDevSDK(&sdk_);
}

void DahuaSimTest::TearDown() {
    DhSim_Reset();
    DhSim_ClearFaults();
}

}  // namespace dahuatest

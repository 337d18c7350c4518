#pragma once

// A simulated server relaying simulated recorders of this process, and the
// requests its stream tests send.

#include <hcnetsdk/hiksim_control.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kel_documents.h"
#include "sim_server.h"
#include "wire_client.h"

namespace smssimtest {

const char* const kRecorderAddr = "127.0.0.1:8000@admin:12345";

// The index of a stand-in access unit (pstest::FakeAccessUnit, fewer than
// 128 of them); -1 for anything else.
int unitIndex(const std::vector<uint8_t>& d);
bool isKeyUnit(const std::vector<uint8_t>& d);

// fcode 3 for a channel of the recorder
sms::BsonDocPtr liveRequest(const std::string& chan, int32_t mode, const std::string& devaddr = kRecorderAddr,
                            const std::string& type = "hik");

class RelayTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the server with `config` (users, channels and faults as given).
    void startServer(smssim::SimConfig config = smssim::SimConfig());
    // A logged-in client that asked for the stream; ASSERTs the answer.
    std::unique_ptr<WireClient> watcher(const sms::BsonDocPtr& request, int receiveBuffer = 0);
    // The recorder on 127.0.0.1:8000 with `frames` stand-in access units
    // (`gop` apart, `size` bytes) at 25 per second, and recordings of it.
    void addRecorder(int frames, int gop, std::size_t size, const std::string& pacing = "realtime");

    // the server's log lines that contain `part`
    std::vector<std::string> logged(const std::string& part);

    std::vector<uint8_t> stream_;  // the recorder's stream file
    std::string streamPath_;
    std::unique_ptr<smssim::SimServer> server_;
    std::vector<std::string> log_;
};

}  // namespace smssimtest

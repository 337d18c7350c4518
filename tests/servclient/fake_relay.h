#pragma once

// A small management server for the client's stream tests, written from the
// wire format alone: it answers logins and heartbeats, records every request,
// answers stream and playback requests with a chosen code and then sends the
// chosen media frames on that connection. It can break its connections, or
// stop and come back on the same port, as a restarting server would.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bson_msg.h"

namespace sms {
namespace test {

struct SeenRequest {
    int32_t fcode;
    int32_t sn;
    BsonDocPtr doc;
};

struct MediaFrame {
    int32_t st;
    int64_t pts;
    std::vector<uint8_t> d;
};

class FakeRelay {
public:
    FakeRelay() = default;
    ~FakeRelay() { stop(); }
    FakeRelay(const FakeRelay&) = delete;
    FakeRelay& operator=(const FakeRelay&) = delete;

    // Listens on 127.0.0.1 (a free port for 0); the port.
    uint16_t start(uint16_t port = 0);
    // Closes the listener and every connection and waits for their threads.
    void stop();
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

    // "retcode" of the answers to fcodes 3, 4, 12 and 13 (0 to begin with).
    void setStreamAnswer(int32_t retcode) { streamAnswer_ = retcode; }
    // Sent after every accepted stream request, once or over and over
    // (pausing pauseMs between frames).
    void setFrames(std::vector<MediaFrame> frames, bool loop, int pauseMs = 2);
    // Breaks every open connection; the listener stays.
    void dropConnections();

    std::vector<SeenRequest> requests(int32_t fcode) const;
    std::size_t openConnections() const;
    // Polls cond until it holds or ms pass.
    static bool waitFor(const std::function<bool()>& cond, int ms = 15000);

private:
    void acceptLoop();
    void serve(int fd);
    void sendFrames(int fd, const std::shared_ptr<std::mutex>& writing);
    bool sendDoc(int fd, std::mutex& writing, const BsonDocPtr& doc);
    void spawn(std::function<void()> f);

    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> running_{false};
    std::atomic<int32_t> streamAnswer_{0};

    mutable std::mutex mutex_;
    std::set<int> fds_;
    std::vector<std::thread> threads_;
    std::vector<SeenRequest> seen_;
    std::vector<MediaFrame> frames_;
    bool loop_ = false;
    int pauseMs_ = 2;
};

MediaFrame mediaFrame(int32_t st, int64_t pts, std::size_t size, uint8_t seed);

}  // namespace test
}  // namespace sms

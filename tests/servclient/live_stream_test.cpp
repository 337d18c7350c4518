// Raw live streams through the C interface: what reaches the callback, the
// requests on the wire, re-connection, and closing from any thread.

#include <dirent.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "bson_fields.h"
#include "kel_documents.h"
#include "stream_fixture.h"

namespace sms {
namespace test {
namespace {

// Collects every callback for a test. calls keeps each RealData as handed over and bytes keeps a
// copy of its payload. count is atomic so waitFor can poll it without the mutex.
struct Received {
    std::mutex mutex;
    std::vector<RealData> calls;  // data points nowhere after the call
    std::vector<std::vector<uint8_t>> bytes;
    std::atomic<int> count{0};

    // user carries the Received given in the options. count is raised last and inside the lock, so
    // once a waiter sees count == n, the first n entries of both vectors are in place.
    static void onFrame(RealData* d) {
        auto* self = static_cast<Received*>(d->user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->calls.push_back(*d);
        self->bytes.emplace_back(d->data, d->data + d->len);
        ++self->count;
    }
};

// Counts every entry, "." and ".." included, and returns 0 when the folder cannot be opened. Only
// comparisons of two counts of the same folder are meaningful.
std::size_t entriesOf(const char* folder) {
    std::size_t n = 0;
    if (DIR* dir = ::opendir(folder)) {
        while (::readdir(dir) != nullptr) {
            ++n;
        }
        ::closedir(dir);
    }
    return n;
}

class LiveStream : public StreamTest {
protected:
    // Asks for channel "cam-7" in streammode 1, with frames going to into. The library's result
    // code is returned unchanged.
    int32_t openById(Received* into, int32_t* handle) {
        KelSmsRealStreamByIdOpt opt{loginHandle, "cam-7", 1, &Received::onFrame, into};
        return KelSms_GetrealStreamByID(&opt, handle);
    }
    // the relay's frames, as the client must hand them on
    std::vector<MediaFrame> frames{mediaFrame(1, 3600, 100, 1), mediaFrame(0, 7200, 65536, 2),
                                   mediaFrame(1, 10800, 1, 3)};
};

TEST_F(LiveStream, FramesReachTheCallbackWholeWithTheHandleFromTheFirstOn) {
    relay.setFrames(frames, false);
    Received got;
    int32_t handle = 0;
    ASSERT_EQ(openById(&got, &handle), 0);
    // Polls until exactly the three relay frames have arrived.
    ASSERT_TRUE(FakeRelay::waitFor([&] { return got.count.load() == 3; }));
    {
        std::lock_guard<std::mutex> lock(got.mutex);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE(i);
            // Even the first frame carries the handle that the open call returned.
            EXPECT_EQ(got.calls[i].handle, handle);
            EXPECT_EQ(got.calls[i].streamType, frames[i].st);
            EXPECT_EQ(got.calls[i].pts, frames[i].pts);
            EXPECT_EQ(got.calls[i].user, &got);
            // The 65536-byte frame must arrive as one callback with its bytes unchanged.
            EXPECT_EQ(got.bytes[i], frames[i].d);
        }
    }
    // the stream's own connection: login (sn 0), then the request (sn 1)
    const auto asked = relay.requests(FC_LIVE_BY_ID);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].sn, 1);
    EXPECT_EQ(textOf(asked[0].doc->get(), "chnlid"), "cam-7");
    EXPECT_EQ(int32Of(asked[0].doc->get(), "streammode").value_or(-1), 1);
    // Two logins: the fixture's own and the one on the stream's separate connection.
    EXPECT_EQ(relay.requests(FC_LOGIN).size(), 2u);

    OvSmsRealStreamState state{};
    ASSERT_EQ(KelSms_GetrealStreamSpeed(handle, &state), 0);
    // The payloads add up to 65637 bytes, and total must exceed that.
    EXPECT_GT(state.total, 65536 + 100 + 1);
    EXPECT_EQ(KelSms_Stoprealstream(handle), 0);
    // A second stop, like the speed query after it, finds the handle gone and returns -1.
    EXPECT_EQ(KelSms_Stoprealstream(handle), -1);
    EXPECT_EQ(KelSms_GetrealStreamSpeed(handle, &state), -1);
}

TEST_F(LiveStream, ADeviceChannelIsAskedForWithItsAddress) {
    Received got;
    // The password is empty, yet devaddr below still ends in ':' after the user:
    // address@user:password.
    KelSmsRealStreamOpt opt{loginHandle, "hik", "10.1.2.3", "u", "", "ch1", 0, &Received::onFrame, &got};
    int32_t handle = 0;
    ASSERT_EQ(KelSms_GetrealStream(&opt, &handle), 0);
    const auto asked = relay.requests(FC_LIVE_BY_DEVICE);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(textOf(asked[0].doc->get(), "devtype"), "hik");
    EXPECT_EQ(textOf(asked[0].doc->get(), "devaddr"), "10.1.2.3@u:");
    EXPECT_EQ(textOf(asked[0].doc->get(), "chnlname"), "ch1");
    // CloseHandle ends a live stream as well.
    EXPECT_EQ(KelSms_CloseHandle(handle), 0);
}

TEST_F(LiveStream, ARefusalComesBackAsTheServersCodeAndLeavesNoHandle) {
    // The relay now answers stream requests with code 17, which must reach the caller unchanged
    // while the handle keeps its -5.
    relay.setStreamAnswer(17);
    Received got;
    int32_t handle = -5;
    EXPECT_EQ(openById(&got, &handle), 17);
    EXPECT_EQ(handle, -5);
    // the handle the raw stream took before asking is gone again
    EXPECT_EQ(KelSms_CloseHandle(loginHandle + 2), -1);
    KelSmsRealStreamByIdOpt noCallback{loginHandle, "cam-7", 1, nullptr, nullptr};
    // A missing callback is refused with -1.
    EXPECT_EQ(KelSms_GetrealStreamByID(&noCallback, &handle), -1);
    KelSmsRealStreamByIdOpt wrongLogin{loginHandle + 100, "cam-7", 1, &Received::onFrame, &got};
    // A login handle the library never gave out is refused with -1.
    EXPECT_EQ(KelSms_GetrealStreamByID(&wrongLogin, &handle), -1);
}

// The server breaks the connection, then goes away and comes back on the
// same port: each time the stream logs in again, asks again with "sn" 2 and
// frames flow again.
TEST_F(LiveStream, TheStreamComesBackAfterBreaksAndARestart) {
    relay.setFrames(frames, true, 5);
    Received got;
    int32_t handle = 0;
    ASSERT_EQ(openById(&got, &handle), 0);
    ASSERT_TRUE(FakeRelay::waitFor([&] { return got.count.load() > 3; }));

    relay.dropConnections();
    ASSERT_TRUE(FakeRelay::waitFor([&] { return relay.requests(FC_LIVE_BY_ID).size() == 2; }));
    EXPECT_EQ(relay.requests(FC_LIVE_BY_ID)[1].sn, 2);
    int before = got.count.load();
    ASSERT_TRUE(FakeRelay::waitFor([&] { return got.count.load() > before + 3; }));

    // Takes the port from the text after the last ':' of the address, so the relay can be
    // restarted where the stream will reconnect.
    const uint16_t port = static_cast<uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));
    relay.stop();
    // The relay is away for 1.5 s, so reconnection has to retry rather than succeed at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // attempts fail meanwhile
    ASSERT_EQ(relay.start(port), port);
    before = got.count.load();
    ASSERT_TRUE(FakeRelay::waitFor([&] { return got.count.load() > before + 3; }));
    const auto asked = relay.requests(FC_LIVE_BY_ID);
    EXPECT_EQ(asked.back().sn, 2);
    {
        std::lock_guard<std::mutex> lock(got.mutex);
        // Frames after the restart still carry the handle from the first open.
        EXPECT_EQ(got.calls.back().handle, handle);
    }
    EXPECT_EQ(KelSms_Stoprealstream(handle), 0);
}

// handle 0 means no frame has been seen yet. result starts at 1, a value the test treats as "stop
// not yet called", distinct from the 0 and -1 that stop returns.
struct SelfStop {
    std::atomic<int32_t> handle{0};
    std::atomic<int32_t> result{1};
    static void onFrame(RealData* d) {
        auto* self = static_cast<SelfStop*>(d->user);
        int32_t expected = 0;
        // once: the frames queued behind this one may still arrive
        if (self->handle.compare_exchange_strong(expected, d->handle)) {
            self->result = KelSms_Stoprealstream(d->handle);
        }
    }
};

TEST_F(LiveStream, StoppingFromTheStreamsOwnCallbackReturnsAndEndsTheConnection) {
    relay.setFrames(frames, true, 5);
    SelfStop stop;
    KelSmsRealStreamByIdOpt opt{loginHandle, "cam-7", 1, &SelfStop::onFrame, &stop};
    int32_t handle = 0;
    ASSERT_EQ(KelSms_GetrealStreamByID(&opt, &handle), 0);
    // If stopping from inside the callback never returned, this wait would time out.
    ASSERT_TRUE(FakeRelay::waitFor([&] { return stop.result.load() != 1; }));
    EXPECT_EQ(stop.result.load(), 0);
    EXPECT_EQ(stop.handle.load(), handle);
    // only the login connection is left
    EXPECT_TRUE(FakeRelay::waitFor([&] { return relay.openConnections() == 1; }));
}

// cycle opens a stream, waits for one frame and stops it. The ASSERTs inside the lambda end only
// the cycle, not the test.
TEST_F(LiveStream, OpenCloseCyclesLeaveNoThreadsOrSocketsBehind) {
    relay.setFrames(frames, true, 1);
    auto cycle = [&] {
        Received got;
        int32_t handle = 0;
        ASSERT_EQ(openById(&got, &handle), 0);
        ASSERT_TRUE(FakeRelay::waitFor([&] { return got.count.load() > 0; }));
        ASSERT_EQ(KelSms_Stoprealstream(handle), 0);
    };
    // One cycle runs before the counts are taken, so anything the library creates on first use is
    // already in the baseline.
    cycle();
    ASSERT_TRUE(FakeRelay::waitFor([&] { return relay.openConnections() == 1; }));
    const std::size_t threads = entriesOf("/proc/self/task");
    const std::size_t fds = entriesOf("/proc/self/fd");
    for (int i = 0; i < 100; ++i) {
        cycle();
    }
    ASSERT_TRUE(FakeRelay::waitFor([&] { return relay.openConnections() == 1; }));
    // At most as many threads and descriptors as before. Fewer passes.
    EXPECT_LE(entriesOf("/proc/self/task"), threads);
    EXPECT_LE(entriesOf("/proc/self/fd"), fds);
}

}  // namespace
}  // namespace test
}  // namespace sms

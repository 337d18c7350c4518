/*
 * Tests StreamPump, which sends a PsSource to a receiver on a thread of its own: the header once,
 * then the body in blocks of varying size, looping. Delivery can be paced by pack times or run as
 * fast as it can. delivered() counts receiver calls, and a counter shared by all pumps counts
 * exceptions that left receivers. The tests also check that stop() from inside the receiver does
 * not deadlock, and that stop() from another thread waits for a receiver still running.
 */
#include "stream_pump.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <pstest/ps_builder.h>

using hiksim::PsSource;
using hiksim::StreamPump;

namespace {

// What a receiver saw, with a way to wait for enough of it.
struct Capture {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<uint32_t> types;
    std::vector<uint32_t> sizes;
    // Only type 2 blocks are stream data; the type 1 header is recorded in types and sizes alone.
    std::vector<uint8_t> bytes;  // of the data blocks
    std::thread::id thread;

    void receive(uint32_t type, const uint8_t* data, uint32_t size) {
        std::lock_guard<std::mutex> lock(mutex);
        thread = std::this_thread::get_id();
        types.push_back(type);
        sizes.push_back(size);
        if (type == 2) {
            bytes.insert(bytes.end(), data, data + size);
        }
        changed.notify_all();
    }

    bool waitForBytes(std::size_t n) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), [&] { return bytes.size() >= n; });
    }
};

std::shared_ptr<const PsSource> smallSource() {
    return PsSource::fromBytes(pstest::MakeHikStream(pstest::FakeVideo(10)), "small");
}

}  // namespace

TEST(StreamPumpTest, HeaderOnceThenTheStreamInVaryingBlocksOverAndOver) {
    auto source = smallSource();
    Capture seen;
    // false turns off real-time pacing, so the body loops as fast as the receiver takes it.
    StreamPump pump(source, false, 7, [&](uint32_t t, uint8_t* d, uint32_t n) { seen.receive(t, d, n); });
    pump.start();
    const std::size_t body = source->bodySize();
    // One byte past three bodies guarantees that three whole passes are in bytes.
    ASSERT_TRUE(seen.waitForBytes(3 * body + 1));
    pump.stop();

    // The pump is stopped, so the lock only orders these reads after the receiver's last writes.
    std::lock_guard<std::mutex> lock(seen.mutex);
    EXPECT_NE(std::this_thread::get_id(), seen.thread);
    ASSERT_GE(seen.types.size(), 2u);
    EXPECT_EQ(1u, seen.types[0]);
    EXPECT_EQ(40u, seen.sizes[0]);
    for (std::size_t i = 1; i < seen.types.size(); ++i) {
        ASSERT_EQ(2u, seen.types[i]) << i;
    }
    // the stream repeats whole, and blocks never straddle its end
    for (std::size_t pass = 0; pass < 3; ++pass) {
        // Each pass compares equal at a multiple of the body size, so no block crossed the end of
        // the body.
        EXPECT_TRUE(std::equal(source->body(), source->body() + body, seen.bytes.begin() + std::ptrdiff_t(pass * body)))
            << "pass " << pass;
    }
    std::size_t small = 0;
    std::size_t large = 0;
    for (std::size_t i = 1; i < seen.sizes.size(); ++i) {
        small += seen.sizes[i] <= 64 ? 1 : 0;
        large += seen.sizes[i] >= 512 ? 1 : 0;
    }
    EXPECT_GT(small, 0u);
    EXPECT_GT(large, 0u);
    // delivered() counts the header too, so it equals the number of receiver calls.
    EXPECT_EQ(int64_t(seen.types.size()), pump.delivered());
}

TEST(StreamPumpTest, RealTimePacingHoldsBackLaterPacks) {
    // packs 10 s apart: only the first can have gone out when we stop
    std::vector<pstest::PsFrame> frames = pstest::FakeVideo(2, 0, 25, 50000);
    // The second pack becomes due 10 s after the first under real-time pacing.
    frames[1].timeMs = 10000;
    auto source = PsSource::fromBytes(pstest::MakeHikStream(frames), "slow");
    Capture seen;
    StreamPump pump(source, true, 1, [&](uint32_t t, uint8_t* d, uint32_t n) { seen.receive(t, d, n); });
    pump.start();
    // Waiting for nearly all of the first pack confirms delivery has started before stop is
    // called.
    ASSERT_TRUE(seen.waitForBytes(source->packs()[1].offset - 8192));
    pump.stop();  // must not wait out the 10 s either
    std::lock_guard<std::mutex> lock(seen.mutex);
    // Nothing of the second pack has been sent, so delivered bytes cannot reach its offset.
    EXPECT_LE(seen.bytes.size(), source->packs()[1].offset);
}

TEST(StreamPumpTest, StopFromInsideTheReceiverDoesNotDeadlock) {
    // held by the receiver too: its thread may still be leaving the receiver
    // when the test has moved on
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        bool stopped = false;
        int callsAfterStop = 0;
        StreamPump* pump = nullptr;
    };
    // A shared_ptr keeps Shared alive for a receiver call that is still returning after the test's
    // locals are gone.
    auto shared = std::make_shared<Shared>();
    std::unique_ptr<StreamPump> pump(new StreamPump(smallSource(), false, 3, [shared](uint32_t, uint8_t*, uint32_t) {
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (shared->stopped) {
            ++shared->callsAfterStop;
            return;
        }
        // stop() runs on the pump's own thread here and must return without waiting for that
        // thread.
        shared->pump->stop();
        shared->stopped = true;
        shared->done.notify_all();
    }));
    shared->pump = pump.get();
    pump->start();
    std::unique_lock<std::mutex> lock(shared->mutex);
    ASSERT_TRUE(shared->done.wait_for(lock, std::chrono::seconds(60), [&] { return shared->stopped; }));
    // Destroying the pump after an inner stop must also not block, and no call follows the stop.
    pump.reset();
    EXPECT_EQ(0, shared->callsAfterStop);
}

TEST(StreamPumpTest, StopFromElsewhereWaitsForAReceiverThatStoppedItsOwnPump) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        bool stopped = false;
        bool ownerStopping = false;
        std::atomic<bool> returned{false};
        StreamPump* pump = nullptr;
    };
    auto shared = std::make_shared<Shared>();
    std::unique_ptr<StreamPump> pump(new StreamPump(smallSource(), false, 3, [shared](uint32_t, uint8_t*, uint32_t) {
        std::unique_lock<std::mutex> lock(shared->mutex);
        if (shared->stopped) {
            return;
        }
        shared->pump->stop();
        shared->stopped = true;
        shared->changed.notify_all();
        // The receiver holds on until the owner has begun its own stop, so that stop overlaps this
        // call.
        shared->changed.wait_for(lock, std::chrono::seconds(60), [&] { return shared->ownerStopping; });
        lock.unlock();
        // still inside the receiver while the owner's stop() runs
        for (int i = 0; i < 1000; ++i) {
            std::this_thread::yield();
        }
        shared->returned = true;
    }));
    shared->pump = pump.get();
    pump->start();
    {
        std::unique_lock<std::mutex> lock(shared->mutex);
        ASSERT_TRUE(shared->changed.wait_for(lock, std::chrono::seconds(60), [&] { return shared->stopped; }));
        shared->ownerStopping = true;
        shared->changed.notify_all();
    }
    // The owner's stop() must wait for the receiver that is still running, so returned is already
    // true when it comes back.
    pump->stop();
    EXPECT_TRUE(shared->returned);
}

TEST(StreamPumpTest, ExceptionsOfTheReceiverAreCountedAndSurvived) {
    auto source = smallSource();
    // The exception counter is shared by every pump, so only the increase is measured.
    const int64_t before = StreamPump::escapedExceptions();
    Capture seen;
    StreamPump pump(source, false, 5, [&](uint32_t t, uint8_t* d, uint32_t n) {
        seen.receive(t, d, n);
        throw std::runtime_error("receiver fault");
    });
    pump.start();
    ASSERT_TRUE(seen.waitForBytes(source->bodySize()));
    pump.stop();
    // Every delivery threw, the header included, so the counter rose by exactly delivered().
    EXPECT_EQ(before + pump.delivered(), StreamPump::escapedExceptions());
}

#include <ov/pluginkit/live_feed.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>
#include <boost/make_shared.hpp>

namespace {

using OV::pluginkit::LiveFeed;

uint8_t g_bytes[] = {0, 0, 0, 1, 0x65};

OV::StreamFrame AFrame() {
    OV::StreamFrame frame = {g_bytes, int32_t(sizeof g_bytes), OV::FRAME_H264, 0, 0, 0, 1, OV::STREAM_H264};
    return frame;
}

// A channel as the plug-ins make one: a thread of its own (the vendor's)
// delivers frames through the feed until the channel's destructor stops it.
class FakeChan final : public OV::LiveChan {
public:
    explicit FakeChan(std::atomic<bool>* destroyed) : destroyed_(destroyed) {}
    ~FakeChan() {
        feed.Close();
        *stop_ = true;
        // the handle is stored under the lock, which a thread releasing its
        // own channel at once would otherwise read before it is written
        std::lock_guard<std::mutex> lock(threadMutex_);
        if (thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach();  // released from inside its own callback
        } else if (thread_.joinable()) {
            thread_.join();
        }
        *destroyed_ = true;
    }

    int32_t SetCallback(OV::FrameCallback onFrame, OV::FrameCallback second) override {
        feed.SetCallback(onFrame, second);
        return 0;
    }
    int32_t Start() override {
        // the thread reaches the channel through a raw pointer, as a vendor's user pointer does
        FakeChan* self = this;
        // the thread's own state, which outlives a channel released from inside its callback
        boost::shared_ptr<std::atomic<bool>> stop = stop_;
        std::lock_guard<std::mutex> lock(threadMutex_);
        thread_ = std::thread([self, stop] {
            while (!stop->load()) {
                LiveFeed::Visit visit(self->feed);
                if (!visit) {
                    continue;
                }
                OV::StreamFrame frame = AFrame();
                self->feed.Deliver(&frame);
                // still inside the channel after the host's callback returned
                self->afterDelivery.fetch_add(1);
            }
        });
        return 0;
    }
    int32_t MakeKeyFrame() override { return 0; }

    LiveFeed feed;
    std::atomic<int64_t> afterDelivery{0};

private:
    std::atomic<bool>* destroyed_;
    boost::shared_ptr<std::atomic<bool>> stop_ = boost::make_shared<std::atomic<bool>>(false);
    std::mutex threadMutex_;
    std::thread thread_;
};

boost::shared_ptr<OV::LiveChan> MakeChan(std::atomic<bool>* destroyed) {
    FakeChan* chan = new FakeChan(destroyed);
    return LiveFeed::Handle<OV::LiveChan>(chan, chan->feed);
}

bool WaitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(LiveFeedTest, FramesGoToTheLatestCallbackAndARestartIsSeenOncePerCallback) {
    LiveFeed feed;
    OV::StreamFrame frame = AFrame();
    feed.Deliver(&frame);  // nobody to go to yet
    EXPECT_FALSE(feed.TakeRestart());
    int first = 0;
    int second = 0;
    feed.SetCallback([&first](OV::StreamFrame*) { ++first; }, OV::FrameCallback());
    EXPECT_TRUE(feed.TakeRestart());
    EXPECT_FALSE(feed.TakeRestart());
    feed.Deliver(&frame);
    feed.SetCallback([&second](OV::StreamFrame*) { ++second; }, OV::FrameCallback());
    feed.Deliver(&frame);
    feed.Deliver(&frame);
    EXPECT_EQ(1, first);
    EXPECT_EQ(2, second);
    feed.SetCallback(OV::FrameCallback(), OV::FrameCallback());
    feed.Deliver(&frame);  // an empty callback takes nothing
    feed.Close();
    feed.SetCallback([&first](OV::StreamFrame*) { ++first; }, OV::FrameCallback());
    feed.Deliver(&frame);  // closed: nothing goes out any more
    EXPECT_EQ(1, first);
}

TEST(LiveFeedTest, ACallbackThatThrowsLosesOnlyItsOwnFrame) {
    LiveFeed feed;
    int calls = 0;
    feed.SetCallback(
        [&calls](OV::StreamFrame*) {
            ++calls;
            throw std::runtime_error("host fault");
        },
        OV::FrameCallback());
    OV::StreamFrame frame = AFrame();
    EXPECT_NO_THROW(feed.Deliver(&frame));
    EXPECT_NO_THROW(feed.Deliver(&frame));
    EXPECT_EQ(2, calls);
}

TEST(LiveFeedTest, ACallbackReplacedFromInsideItselfFinishesOnItsOwnState) {
    LiveFeed feed;
    std::atomic<int> later{0};
    // the state lives in the callback only: were the callback destroyed while
    // it runs, the write after the replacement would touch freed memory
    boost::shared_ptr<std::vector<int>> state = boost::make_shared<std::vector<int>>(64, 0);
    feed.SetCallback(
        [state, &feed, &later](OV::StreamFrame*) {
            feed.SetCallback([&later](OV::StreamFrame*) { ++later; }, OV::FrameCallback());
            (*state)[63] = 1;
        },
        OV::FrameCallback());
    state.reset();
    OV::StreamFrame frame = AFrame();
    feed.Deliver(&frame);
    feed.Deliver(&frame);
    EXPECT_EQ(1, later.load());
}

TEST(LiveFeedTest, CallbacksReplacedFromAnotherThreadWhileFramesFlow) {
    std::atomic<bool> destroyed{false};
    boost::shared_ptr<OV::LiveChan> chan = MakeChan(&destroyed);
    std::atomic<int64_t> frames{0};
    chan->SetCallback([&frames](OV::StreamFrame*) { ++frames; }, OV::FrameCallback());
    chan->Start();
    for (int i = 0; i < 20000; ++i) {
        boost::shared_ptr<int> held = boost::make_shared<int>(i);
        chan->SetCallback(
            [held, &frames](OV::StreamFrame* f) {
                if (f->size > 0 && *held >= 0) {
                    ++frames;
                }
            },
            OV::FrameCallback());
    }
    EXPECT_TRUE(WaitFor([&frames] { return frames.load() > 0; }));
    chan.reset();
    EXPECT_TRUE(destroyed.load());
}

TEST(LiveFeedTest, AReleaseFromAnotherThreadWaitsForTheRunningCallbackAndEndsDelivery) {
    std::atomic<bool> destroyed{false};
    boost::shared_ptr<OV::LiveChan> chan = MakeChan(&destroyed);
    std::atomic<bool> inside{false};
    std::atomic<bool> released{false};
    std::atomic<int> afterRelease{0};
    std::promise<void> letGo;
    std::shared_future<void> letGoSeen = letGo.get_future().share();
    chan->SetCallback(
        [&, letGoSeen](OV::StreamFrame*) {
            if (released.load()) {
                ++afterRelease;
            }
            if (!inside.exchange(true)) {
                letGoSeen.wait();  // the first frame is still with the host while the release starts
            }
        },
        OV::FrameCallback());
    chan->Start();
    ASSERT_TRUE(WaitFor([&inside] { return inside.load(); }));
    std::future<void> release = std::async(std::launch::async, [&chan, &released] {
        chan.reset();
        released = true;
    });
    // the release cannot end while the host's callback runs
    EXPECT_EQ(std::future_status::timeout, release.wait_for(std::chrono::milliseconds(50)));
    letGo.set_value();
    release.get();
    EXPECT_TRUE(destroyed.load());
    EXPECT_EQ(0, afterRelease.load());
}

TEST(LiveFeedTest, AReleaseFromInsideTheCallbackDeletesTheChannelOnceItsThreadHasLeft) {
    std::atomic<bool> destroyed{false};
    boost::shared_ptr<OV::LiveChan> chan = MakeChan(&destroyed);
    std::atomic<int> calls{0};
    boost::shared_ptr<OV::LiveChan>* handle = &chan;
    chan->SetCallback(
        [&, handle](OV::StreamFrame*) {
            ++calls;
            handle->reset();
            // the channel outlives its release while its thread is inside it
            EXPECT_FALSE(destroyed.load());
        },
        OV::FrameCallback());
    chan->Start();
    ASSERT_TRUE(WaitFor([&destroyed] { return destroyed.load(); }));
    EXPECT_EQ(1, calls.load());
}

}  // namespace

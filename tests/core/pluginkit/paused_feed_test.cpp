#include <ov/pluginkit/paused_feed.h>

#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

uint8_t g_block[] = {1, 2, 3};

// The frames the host's callback saw, as the vendor's thread handed them.
struct Seen {
    std::mutex mutex;
    std::vector<OV::StreamFrame> frames;

    OV::FrameCallback callback() {
        return [this](OV::StreamFrame* f) {
            std::lock_guard<std::mutex> lock(mutex);
            frames.push_back(*f);
        };
    }
    std::size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return frames.size();
    }
};

// Delivers one block on a thread of its own, as the vendor does.
std::future<void> deliverOnVendorThread(OV::pluginkit::PausedFeed& feed) {
    return std::async(std::launch::async,
                      [&feed] { feed.Deliver(g_block, sizeof g_block, OV::FRAME_VENDOR_DATA, OV::STREAM_DAHUA); });
}

TEST(PausedFeedTest, ABlockGoesToTheCallbackWithItsKindStreamAndBytes) {
    OV::pluginkit::PausedFeed feed;
    Seen seen;
    feed.Deliver(g_block, sizeof g_block, OV::FRAME_VENDOR_DATA, OV::STREAM_HIK);  // nobody to go to yet
    feed.SetCallback(seen.callback());
    feed.Deliver(g_block, sizeof g_block, OV::FRAME_VENDOR_HEADER, OV::STREAM_HIK);
    ASSERT_EQ(1u, seen.count());
    const OV::StreamFrame& f = seen.frames[0];
    EXPECT_EQ(g_block, f.data);
    EXPECT_EQ(3, f.size);
    EXPECT_EQ(OV::FRAME_VENDOR_HEADER, f.kind);
    EXPECT_EQ(1, f.key);
    EXPECT_EQ(OV::STREAM_HIK, f.streamType);
    EXPECT_GE(f.time, 0);
    EXPECT_LT(f.time, 24 * 3600 * 1000);
}

TEST(PausedFeedTest, APausedFeedHoldsTheVendorThreadUntilResumedOrGivenANewCallback) {
    struct Case {
        const char* release;
    } cases[] = {{"resume"}, {"new callback"}};
    for (const Case& c : cases) {
        OV::pluginkit::PausedFeed feed;
        Seen seen;
        feed.SetCallback(seen.callback());
        feed.SetPaused(true);
        std::future<void> delivered = deliverOnVendorThread(feed);
        // the block stays held; a wait that ends is a fault whatever its length
        EXPECT_EQ(std::future_status::timeout, delivered.wait_for(std::chrono::milliseconds(100))) << c.release;
        Seen later;
        if (std::string(c.release) == "resume") {
            feed.SetPaused(false);
        } else {
            feed.SetCallback(later.callback());
        }
        delivered.get();
        // the held block goes to the callback it was taken for
        EXPECT_EQ(1u, seen.count()) << c.release;
        EXPECT_EQ(0u, later.count()) << c.release;
    }
}

TEST(PausedFeedTest, PausingBeforeAnyCallbackHoldsNothingAndWhatTheCallbackThrowsStaysInside) {
    OV::pluginkit::PausedFeed feed;
    feed.SetPaused(true);
    feed.SetCallback([](OV::StreamFrame*) { throw std::runtime_error("host"); });
    EXPECT_NO_THROW(deliverOnVendorThread(feed).get());
    feed.SetCallback(OV::FrameCallback());  // an empty callback is not called
    EXPECT_NO_THROW(feed.Deliver(g_block, sizeof g_block, OV::FRAME_VENDOR_DATA, OV::STREAM_DAHUA));
}

}  // namespace

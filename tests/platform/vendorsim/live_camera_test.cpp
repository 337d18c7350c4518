// The live-rendered camera: what it paints is what FFmpeg decodes from its
// access units, it follows the scene it is given, and it stops cleanly.
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <ov/avc/stream_dec.h>
#include <ov/vendorsim/live_camera.h>

namespace {

// One delivered unit. Its bytes are copied so the test owns them after the callback returns, and
// it is paired with the luma that was painted last before it arrived.
struct Taken {
    std::vector<uint8_t> unit;
    bool key;
    int64_t streamMs;
    int64_t clockMs;
    std::vector<uint8_t> painted;  // luma of the picture the unit encodes
};

// What a camera delivers, for the test thread to wait on.
class Receiver {
public:
    // Keeps only the latest painted luma. The next unit takes it, so a unit's picture is whatever
    // was painted before that unit came in.
    void picture(const vendorsim::YuvImage& p) {
        std::lock_guard<std::mutex> lock(mutex_);
        painted_ = p.y;
    }
    // Appends under the lock and wakes every waitFor.
    void unit(const vendorsim::CameraUnit& u) {
        std::lock_guard<std::mutex> lock(mutex_);
        taken_.push_back(Taken{std::vector<uint8_t>(u.data, u.data + u.size), u.key, u.streamMs, u.clockMs, painted_});
        changed_.notify_all();
    }
    // Bounded: the camera sends 25 a second.
    bool waitFor(std::size_t count) {
        // Returns false after 20 seconds instead of hanging, so the ASSERT that calls it fails.
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return taken_.size() >= count; });
    }
    // Returns a copy, so the caller can read it while the camera thread keeps appending.
    std::vector<Taken> taken() {
        std::lock_guard<std::mutex> lock(mutex_);
        return taken_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<uint8_t> painted_;
    std::vector<Taken> taken_;
};

// Mean absolute difference per luma sample over the painted picture's length, with decoded samples
// read in order from Data(). The threshold of 4.0 used below leaves room for encoding loss.
double meanLumaDifference(const AVC::Picture& decoded, const std::vector<uint8_t>& painted) {
    const uint8_t* y = decoded.Data();
    double sum = 0;
    for (std::size_t i = 0; i < painted.size(); ++i) {
        sum += std::abs(int(y[i]) - int(painted[i]));
    }
    return sum / double(painted.size());
}

// The function-local static builds the generated panorama once. Every call hands out another
// shared owner of it.
std::shared_ptr<const vendorsim::Panorama> scene() {
    static auto panorama = std::make_shared<const vendorsim::Panorama>(vendorsim::Panorama::generated());
    return panorama;
}

}  // namespace

TEST(LiveCameraTest, OpenDeliversAKeyPictureAtOnceAndFfmpegDecodesWhatWasPainted) {
    Receiver got;
    std::atomic<int> pan{0};
    vendorsim::LiveCamera camera(
        scene(), vendorsim::CameraFormat{},
        [&pan] {
            vendorsim::CameraScene s;
            s.head.pan = pan.load();
            s.name = "Camera 1";
            // The clock is offset by pan, so each unit shows which scene it came from: pan 0 gives
            // 1700000000000 and pan 40 gives 1700000000040.
            s.clockMs = 1700000000000 + pan.load();
            return s;
        },
        [&got](const vendorsim::CameraUnit& u) { got.unit(u); },
        [&got](const vendorsim::YuvImage& p, const vendorsim::CameraScene&) { got.picture(p); });
    ASSERT_TRUE(camera.open());
    ASSERT_EQ(1u, got.taken().size()) << "the first picture comes before open returns";
    // Set before start, so every unit after the first comes from pan 40.
    pan = 40;
    camera.start();
    ASSERT_TRUE(got.waitFor(6));
    camera.stop();
    const std::size_t stopped = got.taken().size();
    // Waits briefly to catch any unit delivered after stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(stopped, got.taken().size()) << "nothing after stop";

    const std::vector<Taken> taken = got.taken();
    EXPECT_TRUE(taken[0].key);
    EXPECT_EQ(0, taken[0].streamMs);
    EXPECT_EQ(1700000000000, taken[0].clockMs);
    EXPECT_EQ(1700000000040, taken[1].clockMs) << "each unit carries its own scene's clock";
    AVC::DecOpt opt{AVC::CODEC_ID_H264, 0, 0};
    auto decoder = AVC::CreateDec(&opt);
    ASSERT_TRUE(decoder);
    // Units go to the decoder in order, starting with the key unit, because the H.264 decoder
    // builds each picture on the ones before it.
    for (std::size_t i = 0; i < taken.size(); ++i) {
        // At 25 pictures a second, unit i is stamped i * 1000 / 25 = i * 40 ms.
        EXPECT_EQ(int64_t(i) * 40, taken[i].streamMs) << "25 pictures a second";
        boost::shared_ptr<AVC::Picture> picture = decoder->Decode(taken[i].unit.data(), int32_t(taken[i].unit.size()));
        ASSERT_TRUE(picture) << "unit " << i;
        ASSERT_EQ(320, picture->Width());
        ASSERT_EQ(240, picture->Height());
        EXPECT_LT(meanLumaDifference(*picture, taken[i].painted), 4.0) << "unit " << i;
    }
    EXPECT_NE(taken.front().painted, taken.back().painted) << "the view followed the head";
}

TEST(LiveCameraTest, NothingIsPaintedBeforeOpenAndStopFromItsOwnReceiverEndsTheThread) {
    std::atomic<int> scenes{0};
    std::unique_ptr<vendorsim::LiveCamera> camera;
    // The receiver reaches the camera through this raw pointer, which is set once the camera is
    // built.
    vendorsim::LiveCamera* self = nullptr;  // what the receiver stops, apart from the owner the test resets
    std::atomic<int> units{0};
    camera.reset(new vendorsim::LiveCamera(
        scene(), vendorsim::CameraFormat{64, 48, 50},
        [&scenes] {
            ++scenes;
            return vendorsim::CameraScene();
        },
        [&](const vendorsim::CameraUnit&) {
            // Stops the camera from inside its own delivery. The count of exactly 3 below shows
            // that no further unit follows.
            if (++units == 3) {
                self->stop();  // as a vendor callback stopping its own play
            }
        }));
    self = camera.get();
    // Without open, start starts nothing, so the scene callback is not called during the 60 ms
    // wait.
    camera->start();  // not opened: no thread
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(0, scenes.load());
    ASSERT_TRUE(camera->open());
    camera->start();
    // Polls for up to 200 × 20 ms = 4 s for the third unit.
    for (int i = 0; i < 200 && units < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(3, units.load());
    // Destroying a camera that already stopped itself must let no exception escape, so the counter
    // stays at zero.
    camera.reset();
    EXPECT_EQ(0, vendorsim::LiveCamera::escapedExceptions());
}

TEST(LiveCameraTest, TheClockTextIsTheDevicesLocalTime) {
    // A time of -1 ms prints as 23:59:59 of the previous day, so negative times round down to the
    // earlier second.
    EXPECT_EQ("2031-03-04 05:06:07", vendorsim::CameraPainter::clockText(1930367167000));
    EXPECT_EQ("1969-12-31 23:59:59", vendorsim::CameraPainter::clockText(-1));
}

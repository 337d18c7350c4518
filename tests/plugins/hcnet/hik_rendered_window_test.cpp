// A live-rendered channel of a simulated recorder watched in a window under
// Xvfb, through the core and the plug-in as a viewer uses them: the picture
// moves against a pan of the head, and the overlay name set through the
// configuration shows where it was put.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <hcnetsdk/hiksim_control.h>
#include <hcnetsdk/hiksim_control_ops.h>
#include <ov/devcore.h>
#include <ov/vendorsim/text_overlay.h>
#include <ov/window/display.h>
#include <ov/window/top_window.h>
#include <ov/window/window_capture.h>

namespace {

constexpr int kWidth = 320;  // the camera's default size, and the window's
constexpr int kHeight = 240;
constexpr double kPixelsPerDegree = kWidth / 60.0;  // 60 degrees across at zoom 1

// A grey panorama (2 pixels a degree) with a black square where the head
// points at first (pan 0, tilt 0), as a PPM file.
std::string writePanorama() {
    const int w = 720, h = 360;
    std::vector<uint8_t> rgb(std::size_t(w) * h * 3, 128);
    for (int y = 168; y < 192; ++y) {
        for (int x = -12; x < 12; ++x) {
            std::memset(&rgb[(std::size_t(y) * w + (x + w) % w) * 3], 0, 3);
        }
    }
    const std::string path = testing::TempDir() + "hik_rendered_panorama.ppm";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "P6\n" << w << " " << h << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
    return path;
}

struct Region {
    int left, top, right, bottom;  // right and bottom excluded
};

// Centre x of the black pixels in the middle band (clear of the text lines), -1 without any.
double squareX(const ovwin::Snapshot& shot) {
    double sum = 0, n = 0;
    for (int y = 40; y < 200; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const ovwin::Rgb c = shot.at(x, y);
            if (c.r < 60 && c.g < 60 && c.b < 60) {
                sum += x + 0.5;
                ++n;
            }
        }
    }
    return n == 0 ? -1 : sum / n;
}

// Columns holding the white of text within a region: first and one past the last, {0, 0} without any.
std::pair<int, int> whiteColumns(const ovwin::Snapshot& shot, const Region& r) {
    std::pair<int, int> span{0, 0};
    for (int x = r.left; x < r.right; ++x) {
        for (int y = r.top; y < r.bottom; ++y) {
            const ovwin::Rgb c = shot.at(x, y);
            if (c.r > 200 && c.g > 200 && c.b > 200) {
                span = span.second == 0 ? std::make_pair(x, x + 1) : std::make_pair(span.first, x + 1);
                break;
            }
        }
    }
    return span;
}

std::pair<int, int> whiteColumns(const vendorsim::YuvImage& picture) {
    std::pair<int, int> span{0, 0};
    for (int x = 0; x < picture.width; ++x) {
        for (int y = 0; y < picture.height; ++y) {
            if (picture.y[std::size_t(y) * picture.width + x] > 200) {
                span = span.second == 0 ? std::make_pair(x, x + 1) : std::make_pair(span.first, x + 1);
                break;
            }
        }
    }
    return span;
}

class HikRenderedWindowTest : public testing::Test {
protected:
    void SetUp() override {
        if (!ovwin::displayAvailable()) {
            GTEST_SKIP() << "no X display";
        }
        OV::Init();
        ASSERT_EQ(0, HikSim_Reset());
        const std::string recorder = R"({"host": "10.2.0.1", "port": 8006, "users": {"admin": "12345"},
            "analogChannels": 2, "channels": {"1": {"rendered": {"source": ")" +
                                     writePanorama() + R"("}}}})";
        ASSERT_EQ(0, HikSim_AddDevice(recorder.c_str())) << HikSim_LastMessage();
        window_ = ovwin::createWindow(kWidth, kHeight, "hik rendered");
        ASSERT_NE(0u, window_);
    }
    void TearDown() override {
        if (!ovwin::displayAvailable()) {
            return;
        }
        if (window_ != 0) {
            ovwin::destroyWindow(window_);
        }
        EXPECT_EQ(0, HikSim_ActivePlays());
        HikSim_Reset();
        OV::Fini();
    }

    // Grabs the window (bounded) until `shows` holds; the last grab.
    ovwin::Snapshot waitUntil(const std::function<bool(const ovwin::Snapshot&)>& shows) {
        ovwin::Snapshot shot;
        for (int i = 0; i < 300; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (ovwin::grabWindow(window_, &shot) && shows(shot)) {
                break;
            }
        }
        return shot;
    }

    ovwin::WindowId window_ = 0;
    OV::ChanOpt chan_ = {"hik", "10.2.0.1:8006", "admin", "12345", "1"};
};

}  // namespace

TEST_F(HikRenderedWindowTest, ThePictureMovesLeftWhenTheHeadPansRight) {
    boost::shared_ptr<VideoDevSDK> sdk = GetVideoDevSDK("hik");
    ASSERT_TRUE(sdk);
    OvSmsRealPlayOpt opt{"hik", "10.2.0.1:8006", "admin", "12345", "1", 0, window_};
    RealChan chan;
    ASSERT_EQ(0, sdk->RealPlay(&opt, chan));
    const ovwin::Snapshot before = waitUntil([](const ovwin::Snapshot& s) { return std::abs(squareX(s) - 160) < 6; });
    ASSERT_NEAR(160, squareX(before), 6) << "the square the head points at shows in the middle";

    // through the play's own control record, at speed 2 (10 degrees a second)
    OvSmsPtzOpt right{0, 0, 2};
    OvSmsPtzOpt stop{0, 0, 0};
    ASSERT_EQ(0, chan.Ptz(&right));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(0, chan.Ptz(&stop));
    double pan = 0, tilt = 0, zoom = 0;
    ASSERT_EQ(0, HikSim_HeadPosition("10.2.0.1", 8006, 1, &pan, &tilt, &zoom));
    ASSERT_GT(pan, 1.0);
    const double expected = 160 - pan * kPixelsPerDegree;
    ASSERT_GT(expected, 20) << "the head turned so far the square left the view; pan " << pan;
    const ovwin::Snapshot after =
        waitUntil([expected](const ovwin::Snapshot& s) { return std::abs(squareX(s) - expected) < 6; });
    EXPECT_NEAR(expected, squareX(after), 6) << "pan " << pan;

    // and back through the PTZ channel, which steers the same head
    boost::shared_ptr<OV::PtzChan> ptz = OV::GetPtzChan(&chan_);
    ASSERT_TRUE(ptz);
    OV::PtzAction left{OV::PTZ_LEFT, 1};
    OV::PtzAction halt{OV::PTZ_LEFT, 0};
    ASSERT_EQ(0, ptz->Control(&left));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(0, ptz->Control(&halt));
    ASSERT_EQ(0, HikSim_HeadPosition("10.2.0.1", 8006, 1, &pan, &tilt, &zoom));
    const double back = 160 - (pan > 180 ? pan - 360 : pan) * kPixelsPerDegree;
    ASSERT_LT(std::abs(back - 160), 100) << "the square left the view; pan " << pan;
    const ovwin::Snapshot returned =
        waitUntil([back](const ovwin::Snapshot& s) { return std::abs(squareX(s) - back) < 6; });
    EXPECT_NEAR(back, squareX(returned), 6) << "pan " << pan;
    EXPECT_GT(squareX(returned), squareX(after)) << "turning left moves the picture right";
    chan = RealChan();
}

TEST_F(HikRenderedWindowTest, TheNameSetThroughTheOverlayRecordShowsWhereItWasPut) {
    boost::shared_ptr<VideoDevSDK> sdk = GetVideoDevSDK("hik");
    ASSERT_TRUE(sdk);
    OvSmsRealPlayOpt opt{"hik", "10.2.0.1:8006", "admin", "12345", "1", 0, window_};
    RealChan chan;
    ASSERT_EQ(0, sdk->RealPlay(&opt, chan));
    const Region topLeft{0, 0, 150, 34};
    const Region topRight{170, 0, 320, 34};
    // "Camera 1" at the recorder's (16, 16) of its 704 by 576 grid
    const ovwin::Snapshot first = waitUntil([&](const ovwin::Snapshot& s) { return whiteColumns(s, topLeft).second; });
    EXPECT_NE(0, whiteColumns(first, topLeft).second) << "the recorder's own name";
    EXPECT_EQ(0, whiteColumns(first, topRight).second);

    OvSmsOsdOpt osd;
    std::memset(&osd, 0, sizeof osd);
    osd.type = "hik";
    osd.addr = "10.2.0.1:8006";
    osd.user = "admin";
    osd.passw = "12345";
    osd.chan = "1";
    osd.showName = 1;
    std::strcpy(osd.name, "\xc3\xc5\xbf\xda");  // GBK "门口"
    osd.nameX = 440;                            // x 200 of 320
    osd.nameY = 24;                             // y 10 of 240
    ASSERT_EQ(0, sdk->SetOsd(&osd));
    const ovwin::Snapshot named = waitUntil(
        [&](const ovwin::Snapshot& s) { return whiteColumns(s, topRight).second && !whiteColumns(s, topLeft).second; });
    EXPECT_EQ(0, whiteColumns(named, topLeft).second) << "the old name is gone";

    // the same text drawn by the camera's painter alone, on the same grey
    vendorsim::YuvImage grey = vendorsim::YuvImage::blank(kWidth, kHeight);
    std::fill(grey.y.begin(), grey.y.end(), 126);
    vendorsim::TextOverlay(16).draw(grey, "\xe9\x97\xa8\xe5\x8f\xa3", 200, 10);
    const auto want = whiteColumns(grey);
    const auto got = whiteColumns(named, topRight);
    EXPECT_NEAR(want.first, got.first, 2);
    EXPECT_NEAR(want.second, got.second, 2);
    chan = RealChan();
}

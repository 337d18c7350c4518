// A displayed stream as a viewer sees its window under a virtual X display:
// the message of a stream nobody decodes, the red-on-black notice while the
// server is away, and the stream's own painting again once it is back.

#include <ov/window/top_window.h>
#include <ov/window/window_capture.h>

#include <algorithm>
#include <string>

#include "kel_documents.h"
#include "stream_fixture.h"
#include "x_test_env.h"

namespace sms {
namespace test {
namespace {

struct Area {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
    void add(int x, int y) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
        ++count;
    }
};

struct Look {
    Area red;    // the notice's text
    Area light;  // a message in light text
    bool blackCorners = false;
};

Look lookAt(ovwin::WindowId wnd) {
    Look look;
    ovwin::Snapshot shot;
    if (!ovwin::grabWindow(wnd, &shot)) {
        return look;
    }
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const ovwin::Rgb p = shot.at(x, y);
            if (p.r > 150 && p.g < 60 && p.b < 60) {
                look.red.add(x, y);
            } else if (p.r > 150 && p.g > 150 && p.b > 150) {
                look.light.add(x, y);
            }
        }
    }
    auto black = [&](int x, int y) {
        const ovwin::Rgb p = shot.at(x, y);
        return p.r == 0 && p.g == 0 && p.b == 0;
    };
    const int w = shot.width - 1, h = shot.height - 1;
    look.blackCorners = black(0, 0) && black(w, 0) && black(0, h) && black(w, h);
    return look;
}

class DisplayedStream : public StreamTest {
protected:
    void SetUp() override {
        OV_REQUIRE_DISPLAY();
        StreamTest::SetUp();
        wnd = ovwin::createWindow(kWidth, kHeight, "displayed stream");
        ASSERT_NE(wnd, 0u);
    }
    void TearDown() override {
        if (wnd != 0) {
            ovwin::destroyWindow(wnd);
        }
        StreamTest::TearDown();
    }

    static constexpr int kWidth = 480;
    static constexpr int kHeight = 270;
    ovwin::WindowId wnd = 0;
};

TEST_F(DisplayedStream, TheRetryNoticeFillsTheWindowRedOnBlackWhileTheServerIsAway) {
    // a stream type no plug-in decodes: its message is painted frame by frame
    relay.setFrames({mediaFrame(99, 0, 500, 1)}, true, 20);
    KelSmsRealPlayByIdOpt opt{loginHandle, "cam-3", 0, wnd};
    int32_t handle = 0;
    ASSERT_EQ(KelSms_PlayrealstreamByID(&opt, &handle), 0);
    ASSERT_TRUE(FakeRelay::waitFor([&] { return lookAt(wnd).light.count > 50; }));
    // capture and recording need a decoder, which this stream never got
    KelSmsFileOpt file{handle, "/tmp/never.jpg"};
    EXPECT_EQ(KelSms_CapturePicture(&file), -1);
    EXPECT_EQ(KelSms_SaveRealData(&file), -1);
    EXPECT_EQ(KelSms_PlaySound(handle), -1);

    const uint16_t port = static_cast<uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));
    relay.stop();
    Look away;
    ASSERT_TRUE(FakeRelay::waitFor([&] {
        away = lookAt(wnd);
        return away.red.count > 50 && away.light.count == 0;
    }));
    EXPECT_TRUE(away.blackCorners);
    const int midX = (away.red.left + away.red.right) / 2;
    const int midY = (away.red.top + away.red.bottom) / 2;
    EXPECT_NEAR(midX, kWidth / 2, kWidth / 20);
    EXPECT_NEAR(midY, kHeight / 2, kHeight / 10);

    ASSERT_EQ(relay.start(port), port);
    EXPECT_TRUE(FakeRelay::waitFor([&] { return lookAt(wnd).light.count > 50; }));
    EXPECT_GE(relay.requests(FC_LIVE_BY_ID).size(), 1u);
    EXPECT_EQ(relay.requests(FC_LIVE_BY_ID).back().sn, 2);
    EXPECT_EQ(KelSms_Stoprealstream(handle), 0);
}

}  // namespace
}  // namespace test
}  // namespace sms

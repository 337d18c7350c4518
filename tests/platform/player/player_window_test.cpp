// What a viewer sees: the window a port draws into, read back under Xvfb and
// compared with FFmpeg's own decode of the same picture.
#include <ov/player/player.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include <ov/window/top_window.h>
#include <ov/window/window_capture.h>
#include <mpegps/ps_muxer.h>
#include <pstest/media_sample.h>

#include "x_test_env.h"

namespace {

const int kWidth = 320;
const int kHeight = 240;
const int kFrames = 10;

int32_t collect(const void* data, int32_t length, const PsFrameInfo*, void* user) {
    auto* out = static_cast<std::vector<uint8_t>*>(user);
    out->insert(out->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    return 0;
}

std::vector<uint8_t> pack(const std::vector<pstest::AccessUnit>& units) {
    std::vector<uint8_t> out;
    IPsmuxer* muxer = CreatePsMuxer(collect, &out, PS_MUXER_HIK);
    for (std::size_t i = 0; i < units.size(); ++i) {
        PsFrameInfo info{};
        info.key = units[i].key ? 1 : 0;
        info.width = kWidth;
        info.height = kHeight;
        info.timestampMs = int64_t(i) * 40;
        muxer->InputFrame(units[i].bytes.data(), int32_t(units[i].bytes.size()), &info);
    }
    muxer->Release();
    return out;
}

// FFmpeg's decode of unit `index` as RGB24 (BT.601, video range expanded),
// what a window showing that picture should hold.
std::vector<uint8_t> ffmpegRgb(const std::vector<pstest::AccessUnit>& units, std::size_t index) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    avcodec_open2(ctx, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<uint8_t> rgb;
    std::size_t decoded = 0;
    for (std::size_t i = 0; i <= units.size() && rgb.empty(); ++i) {
        if (i < units.size()) {
            packet->data = const_cast<uint8_t*>(units[i].bytes.data());
            packet->size = int(units[i].bytes.size());
            avcodec_send_packet(ctx, packet);
        } else {
            avcodec_send_packet(ctx, nullptr);
        }
        while (rgb.empty() && avcodec_receive_frame(ctx, frame) == 0) {
            if (decoded++ == index) {
                rgb.resize(std::size_t(kWidth) * kHeight * 3);
                SwsContext* sws = sws_getContext(kWidth, kHeight, AVPixelFormat(frame->format), kWidth, kHeight,
                                                 AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
                uint8_t* dst[1] = {rgb.data()};
                int stride[1] = {kWidth * 3};
                sws_scale(sws, frame->data, frame->linesize, 0, kHeight, dst, stride);
                sws_freeContext(sws);
            }
            av_frame_unref(frame);
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    return rgb;
}

double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    const double mse = sum / double(a.size());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

bool waitFor(const ovplay::Player& player, int64_t decoded) {
    for (int i = 0; i < 2000 && player.stats().picturesDecoded < decoded; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return player.stats().picturesDecoded >= decoded;
}

TEST(PlayerWindowTest, LivePictureInTheWindowMatchesFfmpegsDecode) {
    OV_REQUIRE_DISPLAY();
    pstest::VideoParams params;
    params.width = kWidth;
    params.height = kHeight;
    params.frames = kFrames;
    const std::vector<pstest::AccessUnit> units = pstest::encodeVideo(params);
    const std::vector<uint8_t> stream = pack(units);

    const ovwin::WindowId window = ovwin::createWindow(kWidth, kHeight, "player_window_test");
    ASSERT_NE(0u, window);
    {
        ovplay::Player player;
        ASSERT_TRUE(player.setOpenMode(ovplay::OpenMode::Live));
        ASSERT_TRUE(player.openStream(stream.data(), 40, 1 << 20));
        ASSERT_TRUE(player.play(window));
        ASSERT_TRUE(player.inputData(stream.data() + 40, stream.size() - 40));
        // the last picture waits for a pack after it; the one before is the newest shown
        ASSERT_TRUE(waitFor(player, kFrames - 1));
        for (int i = 0; i < 400 && player.stats().picturesShown == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // the drawing lands after the count; give the server a moment to have it
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ovwin::Snapshot shot;
        ASSERT_TRUE(ovwin::grabWindow(window, &shot));
        ASSERT_EQ(kWidth, shot.width);
        ASSERT_EQ(kHeight, shot.height);
        const std::vector<uint8_t> expected = ffmpegRgb(units, kFrames - 2);
        ASSERT_FALSE(expected.empty());
        EXPECT_GT(psnr(shot.rgb, expected), 30.0);
    }
    ovwin::destroyWindow(window);
}

}  // namespace

// The client library watching the relay in one process, as a host program
// would: the recorder (the packed test clip) behind the server, its own stream
// decoded into a window and compared with FFmpeg's pictures of the clip, the
// retry notice while the server restarts, and open/close cycles that leave no
// thread, descriptor or memory behind.

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <hcnetsdk/hiksim_control.h>
#include <ov/servclient.h>
#include <ov/window/top_window.h>
#include <ov/window/window_capture.h>
#include <playctrl/playctrl_sim_control.h>

#include "raw_frame.h"
#include "relay_fixture.h"
#include "x_test_env.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define OV_SANITIZER_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(OV_SANITIZER_ALLOCATOR)
// the sanitizers' allocator keeps the count (g++ ships no header for it)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#define OV_ALLOCATED_BYTES() __sanitizer_get_current_allocated_bytes()
#else
#include <malloc.h>
#define OV_ALLOCATED_BYTES() mallinfo2().uordblks
#endif

namespace smssimtest {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kClipWidth = 640;
constexpr int kClipHeight = 360;

bool waitFor(const std::function<bool()>& cond, int ms = 20000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (!cond()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Every picture of the clip as the ffmpeg command shows it (RGB 8:8:8).
std::vector<std::vector<uint8_t>> ffmpegPictures(const std::string& clip) {
    const std::string command = "ffmpeg -nostdin -v error -i '" + clip + "' -f rawvideo -pix_fmt rgb24 -";
    std::vector<std::vector<uint8_t>> pictures;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return pictures;
    }
    std::vector<uint8_t> rgb(std::size_t(kClipWidth) * kClipHeight * 3);
    while (std::fread(rgb.data(), 1, rgb.size(), pipe) == rgb.size()) {
        pictures.push_back(rgb);
    }
    pclose(pipe);
    return pictures;
}

// Over every 4th pixel of every 4th row: enough to tell the clip's pictures
// apart, and quick enough to poll with while the stream comes back.
double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double sum = 0;
    std::size_t n = 0;
    for (int y = 0; y < kClipHeight; y += 4) {
        for (int x = 0; x < kClipWidth; x += 4) {
            for (std::size_t c = (std::size_t(y) * kClipWidth + x) * 3, e = c + 3; c < e; ++c, ++n) {
                const double d = double(a[c]) - double(b[c]);
                sum += d * d;
            }
        }
    }
    const double mse = sum / double(n);
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// How closely the window shows one of the clip's pictures: the best PSNR.
double bestMatch(ovwin::WindowId wnd, const std::vector<std::vector<uint8_t>>& pictures) {
    ovwin::Snapshot shot;
    if (!ovwin::grabWindow(wnd, &shot) || shot.width != kClipWidth || shot.height != kClipHeight) {
        return 0;
    }
    double best = 0;
    for (const auto& p : pictures) {
        best = std::max(best, psnr(shot.rgb, p));
    }
    return best;
}

struct Notice {
    int red = 0, left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    bool blackCorners = false;
};

// The red text on black of the retry notice, if that is what the window shows.
Notice noticeIn(ovwin::WindowId wnd) {
    Notice n;
    ovwin::Snapshot shot;
    if (!ovwin::grabWindow(wnd, &shot)) {
        return n;
    }
    int other = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const ovwin::Rgb p = shot.at(x, y);
            if (p.r > 150 && p.g < 60 && p.b < 60) {
                ++n.red;
                n.left = std::min(n.left, x), n.right = std::max(n.right, x);
                n.top = std::min(n.top, y), n.bottom = std::max(n.bottom, y);
            } else if (p.g > 60 || p.b > 60) {
                ++other;  // anything of a picture
            }
        }
    }
    auto black = [&](int x, int y) {
        const ovwin::Rgb p = shot.at(x, y);
        return p.r == 0 && p.g == 0 && p.b == 0;
    };
    const int w = shot.width - 1, h = shot.height - 1;
    n.blackCorners = other == 0 && black(0, 0) && black(w, 0) && black(0, h) && black(w, h);
    return n;
}

int entriesIn(const char* folder) {
    int n = 0;
    if (DIR* d = opendir(folder)) {
        while (const dirent* e = readdir(d)) {
            n += e->d_name[0] != '.';
        }
        closedir(d);
    }
    return n;
}

class RelayedClient : public RelayTest {
protected:
    void SetUp() override {
        RelayTest::SetUp();
        const char* packed = std::getenv("OV_TEST_HIK_CLIP");
        const char* clip = std::getenv("OV_TEST_CLIP");
        ASSERT_TRUE(packed && clip) << "OV_TEST_HIK_CLIP and OV_TEST_CLIP name the packed and the source clip";
        clip_ = clip;
        const std::string device =
            R"({"host": "127.0.0.1", "port": 8000, "users": {"admin": "12345"}, "analogChannels": 4,
            "pacing": "realtime", "channels": {"*": {"main": ")" +
            std::string(packed) +
            R"(", "recordings": [{"begin": "2024-05-01 10:00:00", "end": "2024-05-01 10:10:00"}]}}})";
        ASSERT_EQ(0, HikSim_AddDevice(device.c_str())) << HikSim_LastMessage();
        startServer();
        server_->setLog([](const std::string&) {});  // a log that grows would count as memory held
        ASSERT_EQ(0, KelSms_Init(1, 0, 0));
        const std::string addr = "127.0.0.1:" + std::to_string(server_->port());
        KelSmsLoginOpt opt{addr.c_str(), "admin", "12345"};
        ASSERT_EQ(0, KelSms_Login(&opt, &login_));
    }
    void TearDown() override {
        if (login_ != 0) {
            KelSms_Logout(login_);
        }
        KelSms_Cleanup();
        if (wnd_ != 0) {
            ovwin::destroyWindow(wnd_);
        }
        RelayTest::TearDown();
    }

    // A window of the clip's size, and the clip's pictures to compare it with.
    void openWindow(const char* title) {
        pictures_ = ffmpegPictures(clip_);
        ASSERT_GE(pictures_.size(), 25u);
        wnd_ = ovwin::createWindow(kClipWidth, kClipHeight, title);
        ASSERT_NE(wnd_, 0u);
    }

    std::string clip_;
    int32_t login_ = 0;
    std::vector<std::vector<uint8_t>> pictures_;
    ovwin::WindowId wnd_ = 0;
};

TEST_F(RelayedClient, ADisplayedRecorderShowsTheClipAndComesBackWithAFreshDecoderAfterARestart) {
    OV_REQUIRE_DISPLAY();
    ASSERT_NO_FATAL_FAILURE(openWindow("relayed recorder"));
    const auto& pictures = pictures_;
    const ovwin::WindowId wnd = wnd_;
    KelSmsRealPlayOpt opt{login_, "hik", "127.0.0.1:8000", "admin", "12345", "1", 2, wnd};
    int32_t stream = 0;
    ASSERT_EQ(0, KelSms_Playrealstream(&opt, &stream));

    double shown = 0;
    EXPECT_TRUE(waitFor([&] { return (shown = bestMatch(wnd, pictures)) > 30; })) << shown << " dB";
    const int opened = PlayCtrlSim_CountCalls("PlayM4_OpenStream");
    EXPECT_GE(opened, 1);

    server_->restart(1500);
    const auto reachableAt = Clock::now();
    Notice notice;
    EXPECT_TRUE(waitFor([&] { return (notice = noticeIn(wnd)).red > 50 && notice.blackCorners; }))
        << notice.red << " red pixels";
    EXPECT_NEAR((notice.left + notice.right) / 2, kClipWidth / 2, kClipWidth / 20);
    EXPECT_NEAR((notice.top + notice.bottom) / 2, kClipHeight / 2, kClipHeight / 10);

    EXPECT_TRUE(waitFor([&] { return (shown = bestMatch(wnd, pictures)) > 30; })) << shown << " dB";
    const double back = std::chrono::duration<double>(Clock::now() - reachableAt).count();
    // The restart keeps the port closed for 1.5 s, so the first attempt fails
    // and the next heartbeat tick (every 5 s) connects: for the figures.
    RecordProperty("seconds_from_reachable_to_pictures", std::to_string(back));
    std::printf("pictures again %.2f s after the server listened again (%.1f dB)\n", back, shown);
    EXPECT_EQ(opened + 1, PlayCtrlSim_CountCalls("PlayM4_OpenStream")) << "a fresh decoder after the restart";

    EXPECT_EQ(0, KelSms_Stoprealstream(stream));
    EXPECT_EQ(0, PlayCtrlSim_OpenPorts());
}

int secondsOf(const KelSmsPlayBackTime& t) {
    return (t.hour * 60 + t.minute) * 60 + t.second;
}

// A device playback into a window: the clip's pictures, the time in the
// picture running from the range's start, speed, and a restart from the start
// that asks for the range again although the caller's texts are long gone.
TEST_F(RelayedClient, ADevicePlaybackShowsTheRecordingWithItsTimeSpeedAndRestart) {
    OV_REQUIRE_DISPLAY();
    ASSERT_NO_FATAL_FAILURE(openWindow("relayed playback"));
    const auto& pictures = pictures_;
    const ovwin::WindowId wnd = wnd_;
    std::string type = "hik", addr = "127.0.0.1:8000", user = "admin", passw = "12345", chan = "1";
    KEL_PLAY_BACK_BY_ALL opt{login_,
                             type.c_str(),
                             addr.c_str(),
                             user.c_str(),
                             passw.c_str(),
                             chan.c_str(),
                             wnd,
                             2024,
                             5,
                             1,
                             10,
                             0,
                             0,
                             2024,
                             5,
                             1,
                             10,
                             10,
                             0};
    int32_t playback = 0;
    ASSERT_EQ(0, KelSms_PlayBack(&opt, &playback));
    type.assign(type.size(), 'x'), addr.assign(addr.size(), 'x'), chan.assign(chan.size(), 'x');

    double shown = 0;
    EXPECT_TRUE(waitFor([&] { return (shown = bestMatch(wnd, pictures)) > 30; })) << shown << " dB";
    KelSmsPlayBackSpeed speed{playback, 4.0f};
    EXPECT_TRUE(waitFor([&] { return KelSms_PlayBackSetSpeed(&speed) == 0; }));
    KelSmsPlayBackTime at{playback, 0, 0, 0, 0, 0, 0};
    const int start = 10 * 3600;
    EXPECT_TRUE(waitFor([&] { return KelSms_PlayBackGetOsdTime(&at) == 0 && secondsOf(at) >= start + 8; }))
        << "the picture shows " << secondsOf(at) - start << " s into the range";
    EXPECT_EQ(2024, at.year);
    const int before = secondsOf(at);

    KelSmsPlayBackTime again{playback, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(0, KelSms_PlayBackSetOsdTime(&again));
    EXPECT_TRUE(waitFor([&] { return KelSms_PlayBackGetOsdTime(&at) == 0 && secondsOf(at) < before - 4; }))
        << "after the restart the picture shows " << secondsOf(at) - start << " s into the range";
    EXPECT_TRUE(waitFor([&] { return (shown = bestMatch(wnd, pictures)) > 30; })) << shown << " dB";
    EXPECT_TRUE(waitFor([&] { return KelSms_PlayBackGetOsdTime(&at) == 0 && secondsOf(at) > start; }));
    EXPECT_EQ(0, KelSms_StopPlayBack(playback));
}

struct FrameCount {
    std::atomic<int> frames{0};
    static void onFrame(RealData* d) { ++static_cast<FrameCount*>(d->user)->frames; }
};

int32_t openRaw(int32_t login, FrameCount* count, int32_t* stream) {
    KelSmsRealStreamOpt opt{login, "hik", "127.0.0.1:8000", "admin", "12345", "1", 0, &FrameCount::onFrame, count};
    return KelSms_GetrealStream(&opt, stream);
}

// Each of the server's faults while a raw stream runs: the frames come again
// by themselves. A stall outlasts the client's 15 s silence limit.
TEST_F(RelayedClient, AStreamRecoversFromEachOfTheServersFaults) {
    const std::vector<uint8_t> badMagic = smssim::rawFrame("XY", 8, {1, 2, 3, 4, 5, 6, 7, 8});
    const struct {
        const char* fault;
        std::function<void()> inject;
    } cases[] = {
        {"stream connection closed", [&] { server_->dropStreams(); }},
        {"every connection closed", [&] { server_->closeConnections(); }},
        {"bad frame", [&] { server_->sendRaw(badMagic); }},
        {"restart", [&] { server_->restart(); }},
        {"stalled 20 s", [&] { server_->stallStreams(20000); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        FrameCount count;
        int32_t stream = 0;
        ASSERT_EQ(0, openRaw(login_, &count, &stream));
        EXPECT_TRUE(waitFor([&] { return count.frames > 10; }));
        c.inject();
        // frames stop (the connection is gone or silent), then come again
        int before = count.frames;
        waitFor(
            [&] {
                const int now = count.frames;
                const bool still = now == before;
                before = now;
                return still;
            },
            5000);
        const int stopped = count.frames;
        EXPECT_TRUE(waitFor([&] { return count.frames > stopped + 25; }, 40000))
            << count.frames << " frames, " << stopped << " when they stopped";
        EXPECT_EQ(0, KelSms_Stoprealstream(stream));
    }
}

TEST_F(RelayedClient, ARefusedStreamIsTheServersCodeAndNoHandle) {
    smssim::AnswerScript refuse;
    refuse.retcodeSet = true;
    refuse.retcode = -2003;
    server_->setAnswer(sms::FC_LIVE_BY_DEVICE, refuse);
    FrameCount count;
    int32_t stream = 0;
    EXPECT_EQ(-2003, openRaw(login_, &count, &stream));
    EXPECT_EQ(0, stream);
    EXPECT_EQ(0, count.frames);
    // the refused request's connection ends with the client's session
    EXPECT_TRUE(waitFor([&] { return server_->relayStats().openChannels == 0; }));
}

struct Held {
    int threads = 0;
    int descriptors = 0;
    std::size_t bytes = 0;
};

Held heldNow() {
    return Held{entriesIn("/proc/self/task"), entriesIn("/proc/self/fd"), OV_ALLOCATED_BYTES()};
}

TEST_F(RelayedClient, HundredOpenCloseCyclesLeaveNoMoreThanTheFirst) {
    auto cycle = [&] {
        FrameCount count;
        int32_t stream = 0;
        ASSERT_EQ(0, openRaw(login_, &count, &stream));
        EXPECT_TRUE(waitFor([&] { return count.frames > 0; }));
        ASSERT_EQ(0, KelSms_Stoprealstream(stream));
    };
    auto settled = [&](const Held& limit, Held* now) {
        // the server's side of a connection ends a moment after the client's
        return waitFor(
            [&] {
                *now = heldNow();
                return now->threads <= limit.threads && now->descriptors <= limit.descriptors &&
                       server_->relayStats().openChannels == 0;
            },
            5000);
    };
    cycle();
    Held first;
    settled(Held{1 << 20, 1 << 20, 0}, &first);
    first = heldNow();
    for (int i = 0; i < 100 && !HasFatalFailure(); ++i) {
        cycle();
    }
    Held last;
    EXPECT_TRUE(settled(first, &last)) << "threads " << last.threads << " (" << first.threads << "), descriptors "
                                       << last.descriptors << " (" << first.descriptors << ")";
    // allocations come and go with the pools' buffers: a leak of one
    // session's state per cycle would be far above this
    EXPECT_LE(last.bytes, first.bytes + 256 * 1024) << last.bytes << " bytes, " << first.bytes << " after the first";
    std::printf("after 1 cycle: %d threads, %d descriptors, %zu bytes; after 101: %d, %d, %zu\n", first.threads,
                first.descriptors, first.bytes, last.threads, last.descriptors, last.bytes);
}

}  // namespace
}  // namespace smssimtest

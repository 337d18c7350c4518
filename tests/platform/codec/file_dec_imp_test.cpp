/*
 * Tests the file decoder from AVC::CreateFileDec, driven by Start, which sets the picture
 * receiver, and repeated Step calls, which return a negative value once the input is finished. The
 * first group plays the 100-picture clip and checks what the receiver gets: the count, the size
 * and the time stamps. It also covers a receiver that throws, a receiver that was never set, and
 * inputs that must give no decoder. The second group checks the reason the factory writes on
 * failure, and input that comes through a FIFO, where only the wait time or the interrupted
 * callback can end a blocked open or step.
 */
#include <ov/avc/file_dec.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <iterator>
#include <thread>

namespace {

// tests/data/clip.mp4: 4 s of 640x360 at 25 fps, H.264 High with B-frames
const std::string kClip = std::string(OV_TEST_DATA_DIR) + "/clip.mp4";
// 4 s at 25 fps gives 100 pictures.
constexpr int kClipFrames = 100;
// Caps the number of Step calls, so a decoder that never reports its end fails the test instead of
// hanging it.
constexpr int kMaxSteps = 10000;

// Holds every time stamp in arrival order and the size of the latest picture.
struct Seen {
    std::vector<std::int64_t> pts;
    int width = 0;
    int height = 0;
    bool sizeChanged = false;
};

// The receiver writes through the pointer, so *seen must outlive every Step that can deliver a
// picture.
AVC::DecFrameCallback recorder(Seen* seen) {
    return [seen](AVC::DecFrame* f) {
        // The first picture has nothing to compare with, so it never sets sizeChanged.
        if (!seen->pts.empty() && (f->width != seen->width || f->height != seen->height)) {
            seen->sizeChanged = true;
        }
        seen->pts.push_back(f->pts);
        seen->width = f->width;
        seen->height = f->height;
        // An ASSERT_ inside this lambda returns only from the lambda, so a failure is recorded but
        // decoding goes on. Chroma rows must hold half the width rounded up, for example 320 bytes
        // for 640.
        ASSERT_NE(f->data[0], nullptr);
        ASSERT_GE(f->linesize[0], f->width);
        ASSERT_GE(f->linesize[1], (f->width + 1) / 2);
    };
}

TEST(FileDecTest, ClipGivesIncreasingTimeStampsAndItsSize) {
    auto dec = AVC::CreateFileDec(kClip.c_str());
    ASSERT_TRUE(dec);
    Seen seen;
    EXPECT_EQ(dec->Start(recorder(&seen)), 0);
    int steps = 0;
    while (dec->Step() >= 0 && steps < kMaxSteps) {
        ++steps;
    }
    // Reaching the bound means the end was never reported.
    ASSERT_LT(steps, kMaxSteps);
    ASSERT_EQ(seen.pts.size(), static_cast<size_t>(kClipFrames));
    EXPECT_EQ(seen.width, 640);
    EXPECT_EQ(seen.height, 360);
    EXPECT_FALSE(seen.sizeChanged);
    // 1000 ms / 25 fps = 40, so the 100 stamps run 0, 40, ... 3960.
    EXPECT_EQ(seen.pts.front(), 0);
    for (size_t i = 1; i < seen.pts.size(); ++i) {
        EXPECT_EQ(seen.pts[i] - seen.pts[i - 1], 40) << "picture " << i;
    }
    // the end stays the end
    EXPECT_LT(dec->Step(), 0);
    // Steps after the end keep failing and add no picture.
    EXPECT_LT(dec->Step(), 0);
    EXPECT_EQ(seen.pts.size(), static_cast<size_t>(kClipFrames));
}

TEST(FileDecTest, ThrowingReceiverLosesNoPicture) {
    auto dec = AVC::CreateFileDec(kClip.c_str());
    ASSERT_TRUE(dec);
    std::vector<std::int64_t> pts;
    int calls = 0;
    dec->Start([&](AVC::DecFrame* f) {
        pts.push_back(f->pts);
        // Every ninth delivery throws after recording its stamp: calls 9, 18, ... 99, which gives
        // 100 / 9 = 11 throws.
        if (++calls % 9 == 0) {
            throw std::runtime_error("receiver interrupted");
        }
    });
    int throws = 0;
    for (int steps = 0; steps < kMaxSteps; ++steps) {
        // The exception leaves through Step and the loop keeps stepping, so a picture lost with a
        // throw would show as fewer than 100 stamps.
        try {
            if (dec->Step() < 0) {
                break;
            }
        } catch (const std::runtime_error&) {
            ++throws;
        }
    }
    EXPECT_EQ(throws, kClipFrames / 9);
    ASSERT_EQ(pts.size(), static_cast<size_t>(kClipFrames));
    for (size_t i = 1; i < pts.size(); ++i) {
        EXPECT_EQ(pts[i] - pts[i - 1], 40);
    }
}

TEST(FileDecTest, EmptyReceiverDropsPictures) {
    auto dec = AVC::CreateFileDec(kClip.c_str());
    ASSERT_TRUE(dec);
    int steps = 0;
    while (dec->Step() >= 0 && steps < kMaxSteps) {  // never started: pictures dropped
        ++steps;
    }
    // Without Start, stepping must still go through the file, here more than 50 successful steps.
    EXPECT_GT(steps, kClipFrames / 2);
}

TEST(FileDecTest, FilesThatCannotBePlayedGiveNoDecoder) {
    const std::string dir = testing::TempDir();
    // The process id in each name keeps parallel runs apart.
    const std::string text = dir + "file_dec_test_" + std::to_string(getpid()) + ".txt";
    std::ofstream(text) << "not a media file\n";
    const std::string empty = dir + "file_dec_test_" + std::to_string(getpid()) + ".mp4";
    std::ofstream(empty).flush();
    const std::string truncated = dir + "file_dec_test_cut_" + std::to_string(getpid()) + ".mp4";
    {
        std::ifstream in(kClip, std::ios::binary);
        std::vector<char> head(600);
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        // gcount is the number of bytes actually read, so at most 600 are written.
        std::ofstream(truncated, std::ios::binary).write(head.data(), in.gcount());
    }
    for (const std::string& path : {std::string(), std::string("/nonexistent/clip.mp4"), text, empty, truncated, dir,
                                    std::string("http://127.0.0.1:9/clip.mp4")}) {
        EXPECT_FALSE(AVC::CreateFileDec(path.c_str())) << path;
    }
    EXPECT_FALSE(AVC::CreateFileDec(nullptr));
    std::remove(text.c_str());
    std::remove(empty.c_str());
    std::remove(truncated.c_str());
}

}  // namespace

namespace {

// A FIFO in the test's temporary folder, removed again at the end.
struct Fifo {
    const std::string path = testing::TempDir() + "file_dec_test_fifo_" + std::to_string(getpid());
    // Any leftover entry is removed first, since mkfifo fails on an existing path.
    Fifo() {
        std::remove(path.c_str());
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    }
    ~Fifo() { std::remove(path.c_str()); }
};

// 44-byte RIFF header and 0.1 s of silence, 8 kHz mono 16-bit: media without video.
std::string writeWav(const std::string& path) {
    // 800 samples at 8000 Hz is 0.1 s, and at two bytes each the data chunk holds 1600 bytes.
    const uint32_t samples = 800;
    std::string wav = "RIFF";
    // Both helpers append the value's bytes in host byte order.
    auto u32 = [&](uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size counts all bytes after this field: 36 header bytes plus 1600 data bytes gives
    // 1636.
    u32(36 + samples * 2);
    wav += "WAVEfmt ";
    // The fmt chunk gives length 16, PCM, one channel, 8000 Hz, 16000 bytes per second (8000 x 2),
    // 2-byte blocks and 16 bits.
    u32(16), u16(1), u16(1), u32(8000), u32(16000), u16(2), u16(16);
    wav += "data";
    u32(samples * 2);
    wav.append(samples * 2, '\0');
    std::ofstream(path, std::ios::binary) << wav;
    return path;
}

TEST(FileDecTest, AFileThatCannotBePlayedSaysWhy) {
    const std::string dir = testing::TempDir();
    const std::string text = dir + "file_dec_test_why_" + std::to_string(getpid()) + ".txt";
    std::ofstream(text) << "not a media file\n";
    const std::string wav = writeWav(dir + "file_dec_test_why_" + std::to_string(getpid()) + ".wav");
    const struct {
        std::string path;
        const char* cause;
    } cases[] = {
        {"", "no file named"},      {"/nonexistent/clip.mp4", "No such file or directory"},
        {text, "not a media file"}, {wav, "no video in it"},
        {dir, "Is a directory"},    {"http://127.0.0.1:9/clip.mp4", "not the \"http\" protocol"},
    };
    for (const auto& c : cases) {
        // Starting from "stale" shows that a failing call overwrites the reason.
        std::string why = "stale";
        EXPECT_FALSE(AVC::CreateFileDec(c.path.c_str(), AVC::FileDecOptions(), &why)) << c.path;
        // Only part of the reason has to match.
        EXPECT_NE(why.find(c.cause), std::string::npos) << c.path << ": " << why;
    }
    std::string why;
    // A file: prefix still opens the clip, and success leaves the reason empty.
    EXPECT_TRUE(AVC::CreateFileDec(("file:" + kClip).c_str(), AVC::FileDecOptions(), &why));
    EXPECT_EQ(why, "");
    std::remove(text.c_str());
    std::remove(wav.c_str());
}

TEST(FileDecTest, AFifoWithoutWriterGivesUpAfterTheWait) {
    Fifo fifo;
    AVC::FileDecOptions options;
    // With no writer, no data arrives, so the open stops after 200 ms and gives that number in the
    // reason.
    options.waitMs = 200;
    std::string why;
    EXPECT_FALSE(AVC::CreateFileDec(fifo.path.c_str(), options, &why));
    EXPECT_EQ(why, "no data came within 200 ms");
}

TEST(FileDecTest, TheInterruptEndsAnOpenThatWaitsForAFifo) {
    Fifo fifo;
    std::atomic<bool> stop{false};
    AVC::FileDecOptions options;
    // Ten minutes, so only the interrupted callback can end the open in test time.
    options.waitMs = 600000;
    options.interrupted = [&stop] { return stop.load(); };
    // Sets the flag after 100 ms, while the open is already waiting.
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop = true;
    });
    std::string why;
    // The open runs on another thread so the test thread can bound how long it waits.
    auto opened = std::async(std::launch::async, [&] { return AVC::CreateFileDec(fifo.path.c_str(), options, &why); });
    // a hang guard, not a timing: the wait itself is ten minutes
    ASSERT_EQ(opened.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_FALSE(opened.get());
    EXPECT_EQ(why, "interrupted");
    stopper.join();
}

// The clip streamed through a FIFO (its index comes first) plays; a writer
// that then stalls with the FIFO still open holds the step only until the
// interrupt, after which the pictures the decoder still held come out too.
TEST(FileDecTest, AFifoPlaysAndAStalledWriterIsInterruptible) {
    Fifo fifo;
    std::atomic<bool> stop{false};
    std::atomic<bool> drained{false};
    std::thread writer([&] {
        // Opening a FIFO for writing blocks until a reader opens it, so the writer goes on only
        // once CreateFileDec opens the path.
        const int fd = ::open(fifo.path.c_str(), O_WRONLY);
        std::ifstream in(kClip, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // write may take fewer bytes than asked, so the loop resumes after the last byte taken and
        // stops on an error.
        for (size_t at = 0; fd >= 0 && at < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
            if (n <= 0) {
                break;
            }
            at += static_cast<size_t>(n);
        }
        // the reader has taken every byte out of the FIFO
        int unread = 1;
        // FIONREAD gives the bytes still in the FIFO. The loop polls every 10 ms until none are
        // left or stop is set.
        while (fd >= 0 && !stop && ioctl(fd, FIONREAD, &unread) == 0 && unread > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        drained = true;
        // The write end stays open until stop, so the reader gets no end of file and its step
        // waits.
        while (!stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (fd >= 0) {
            ::close(fd);
        }
    });
    AVC::FileDecOptions options;
    options.waitMs = 600000;
    options.interrupted = [&stop] { return stop.load(); };
    auto dec = AVC::CreateFileDec(fifo.path.c_str(), options);
    ASSERT_TRUE(dec);
    std::atomic<int> pictures{0};
    // The counter is atomic because the receiver runs on the stepping thread below.
    dec->Start([&pictures](AVC::DecFrame*) { ++pictures; });
    // Steps run on another thread so the test can set stop while a step is blocked.
    auto played = std::async(std::launch::async, [&] {
        for (int steps = 0; steps < kMaxSteps && dec->Step() >= 0; ++steps) {
        }
    });
    // Waits up to 6000 x 10 ms = 60 s for the writer to see the FIFO empty.
    for (int i = 0; i < 6000 && !drained; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(drained.load());
    // only the interrupt can end the steps now: the writer still holds the FIFO
    stop = true;
    ASSERT_EQ(played.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    writer.join();
    // All 100 pictures must arrive, including those still held in the decoder when the interrupt
    // came.
    EXPECT_EQ(pictures.load(), kClipFrames);
}

}  // namespace

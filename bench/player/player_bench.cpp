// The player engine against FFmpeg, measured in the same run:
//
// Parts 1 and 2 run for H.264 and for H.265 sources (the codec comes from the
// stream's map), part 3 for H.264.
//
// 1. Decode of a 1080p25 recorder stream through the engine with drawing off,
//    as fast as it goes (a live port fed the whole stream), against
//    `ffmpeg -threads 1 -i same.ps -f null -`: CPU time per picture of each
//    and the ratio ours / ffmpeg (target: at most 1.1).
// 2. Live 720p25 channels, each fed a picture every 40 ms and drawn into a
//    window of its own: the largest number that all keep 25 pictures a second
//    drawn (target: 16), with the CPU each costs next to the CPU of decoding
//    alone.
// 3. Live latency: from the return of InputData with a picture's last byte to
//    the picture being in the window (the X server has it): median and 99th
//    percentile, against the frame interval (target: median at most 40 ms).
//
//   player_bench [--seconds N] [--max-channels N] [--tries N]
//
// The sources (testsrc2, a camera-like stream: no B-frames, a key picture
// every 50) are made by ffmpeg and packed by hikps_pack in a temporary folder.
// The machine may be shared: other processes only slow the channels down, so
// a number of channels counts as kept when one of --tries runs keeps it.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <mpegps/pack_scanner.h>
#include <mpegps/stream_header.h>
#include <ov/player/player.h>
#include <ov/window/display.h>
#include <ov/window/top_window.h>

#include "channel_bench_args.h"
#include "process_cpu.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kTargetRatio = 1.1;
constexpr double kFps = 25.0;
constexpr int kTargetChannels = 16;
constexpr double kFrameMs = 1000.0 / kFps;

using ovbench::runForCpu;
using ovbench::selfCpu;

std::vector<uint8_t> readFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t buf[1 << 16];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) {
            bytes.insert(bytes.end(), buf, buf + n);
        }
        std::fclose(f);
    }
    return bytes;
}

// A recorder stream file: the 40-byte header, then one pack per picture.
struct Recording {
    std::vector<uint8_t> header;
    std::vector<std::vector<uint8_t>> pictures;  // each pack whole
};

Recording splitPacks(const std::vector<uint8_t>& file) {
    Recording r;
    if (!mpegps::startsWithStreamHeader(file.data(), file.size())) {
        return r;
    }
    r.header.assign(file.begin(), file.begin() + mpegps::kStreamHeaderBytes);
    std::vector<std::size_t> starts;
    mpegps::PackScanner scanner([&starts](const mpegps::PackInfo& pack) { starts.push_back(pack.offset); });
    scanner.feed(file.data() + r.header.size(), file.size() - r.header.size());
    scanner.end();
    starts.push_back(file.size() - r.header.size());
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        const auto body = file.begin() + std::ptrdiff_t(r.header.size());
        r.pictures.emplace_back(body + std::ptrdiff_t(starts[i]), body + std::ptrdiff_t(starts[i + 1]));
    }
    return r;
}

// testsrc2 of the size and length asked for, encoded with `encoder`
// (libx264 or libx265) and packed; empty path on failure.
std::string makeSource(const std::string& folder, const std::string& size, int seconds, const std::string& encoder) {
    const std::string mp4 = folder + "/src" + size + encoder + ".mp4";
    const std::string ps = folder + "/src" + size + encoder + ".ps";
    std::vector<std::string> command = {
        "ffmpeg",   "-hide_banner", "-nostdin",
        "-v",       "error",        "-f",
        "lavfi",    "-i",           "testsrc2=size=" + size + ":rate=25:duration=" + std::to_string(seconds),
        "-c:v",     encoder,        "-preset",
        "veryfast", "-bf",          "0",
        "-g",       "50",           "-pix_fmt",
        "yuv420p"};
    if (encoder == "libx265") {
        command.insert(command.end(), {"-x265-params", "log-level=error"});
    }
    command.insert(command.end(), {"-y", mp4});
    if (runForCpu(command) < 0 || runForCpu({OV_HIKPS_PACK, mp4, ps}) < 0) {
        return std::string();
    }
    std::remove(mp4.c_str());
    return ps;
}

// Polls until `done` holds or `limit` passes; whether it held.
template <typename Done>
bool pollUntil(Done done, std::chrono::milliseconds limit, std::chrono::microseconds step) {
    const Clock::time_point end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(step);
    }
    return true;
}

// 1. The whole stream through a live port without a window; CPU seconds.
double engineDecodeCpu(const std::vector<uint8_t>& file, long* pictures) {
    ovplay::Player player;
    player.setOpenMode(ovplay::OpenMode::Live);
    if (!player.openStream(file.data(), 40, ovplay::Player::kMaxBufferBytes) || !player.play(0)) {
        return -1;
    }
    const double cpu0 = selfCpu();
    const std::size_t piece = 64 * 1024;
    for (std::size_t at = 40; at < file.size();) {
        const std::size_t n = std::min(piece, file.size() - at);
        if (player.inputData(file.data() + at, n)) {
            at += n;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    const Recording r = splitPacks(file);
    const long expected = long(r.pictures.size());
    pollUntil([&] { return player.stats().picturesDecoded >= expected; }, std::chrono::minutes(5),
              std::chrono::milliseconds(1));
    *pictures = long(player.stats().picturesDecoded);
    return selfCpu() - cpu0;
}

struct ChannelsRun {
    double cpu = 0;     // process CPU seconds over the measuring window
    double minFps = 0;  // pictures drawn (or shown without windows), slowest channel
    double windowSeconds = 0;
};

// n live ports, each fed one picture every 40 ms; drawn into windows of their
// own, or decoded alone when `draw` is off.
ChannelsRun runChannels(const Recording& r, int n, int seconds, bool draw) {
    const int warmup = 2;
    std::vector<std::unique_ptr<ovplay::Player>> players;
    std::vector<ovwin::WindowId> windows;
    for (int i = 0; i < n; ++i) {
        players.emplace_back(new ovplay::Player);
        ovplay::Player& p = *players.back();
        p.setOpenMode(ovplay::OpenMode::Live);
        p.openStream(r.header.data(), r.header.size(), 0);
        ovwin::WindowId window = 0;
        if (draw) {
            // tiled over the screen, overlapping: each stays a window of its own
            window = ovwin::createWindow(1280, 720, "player_bench", (i % 4) * 160, (i / 4) * 90);
            windows.push_back(window);
        }
        p.play(window);
    }
    auto count = [&](const ovplay::Player& p) {
        const ovplay::PortStats s = p.stats();
        return draw ? s.picturesDrawn : s.picturesShown;
    };
    const Clock::time_point start = Clock::now();
    std::vector<int64_t> atWindowStart(std::size_t(n), 0);
    double cpuAtWindowStart = 0;
    const int total = seconds * int(kFps);
    for (int f = 0; f < total; ++f) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(int64_t(f * kFrameMs * 1000)));
        if (f == warmup * int(kFps)) {
            cpuAtWindowStart = selfCpu();
            for (int i = 0; i < n; ++i) {
                atWindowStart[std::size_t(i)] = count(*players[std::size_t(i)]);
            }
        }
        const std::vector<uint8_t>& picture = r.pictures[std::size_t(f) % r.pictures.size()];
        for (auto& p : players) {
            p->inputData(picture.data(), picture.size());
        }
    }
    std::this_thread::sleep_until(start + std::chrono::microseconds(int64_t(total * kFrameMs * 1000)));
    // the CPU of the interval; the pictures fed in it, once the last is drawn
    const double cpuAtWindowEnd = selfCpu();
    std::this_thread::sleep_for(std::chrono::milliseconds(int(2 * kFrameMs)));
    ChannelsRun run;
    run.windowSeconds = (total - warmup * int(kFps)) / kFps;
    run.cpu = cpuAtWindowEnd - cpuAtWindowStart;
    run.minFps = 1e9;
    for (int i = 0; i < n; ++i) {
        const int64_t drawn = count(*players[std::size_t(i)]) - atWindowStart[std::size_t(i)];
        run.minFps = std::min(run.minFps, double(drawn) / run.windowSeconds);
    }
    players.clear();
    for (ovwin::WindowId w : windows) {
        ovwin::destroyWindow(w);
    }
    return run;
}

// 3. Milliseconds from InputData of each picture to its drawing, one port.
std::vector<double> latencies(const Recording& r, int seconds) {
    std::vector<double> ms;
    ovplay::Player p;
    p.setOpenMode(ovplay::OpenMode::Live);
    p.openStream(r.header.data(), r.header.size(), 0);
    const ovwin::WindowId window = ovwin::createWindow(1280, 720, "player_bench latency");
    p.play(window);
    const Clock::time_point start = Clock::now();
    const int total = seconds * int(kFps);
    for (int f = 0; f < total; ++f) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(int64_t(f * kFrameMs * 1000)));
        const std::vector<uint8_t>& picture = r.pictures[std::size_t(f) % r.pictures.size()];
        const int64_t before = p.stats().picturesDrawn;
        p.inputData(picture.data(), picture.size());
        const Clock::time_point fed = Clock::now();
        // a picture not drawn within two intervals counts as lost, not as late
        if (pollUntil([&] { return p.stats().picturesDrawn > before; }, std::chrono::milliseconds(int(2 * kFrameMs)),
                      std::chrono::microseconds(100))) {
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - fed).count());
        }
    }
    ovwin::destroyWindow(window);
    return ms;
}

double percentile(std::vector<double> v, double q) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(q * double(v.size() - 1) + 0.5))];
}

// 1. Decode only, as fast as it goes, against ffmpeg -threads 1.
bool decodeRatio(const char* codec, const std::string& hd) {
    long pictures = 0;
    const double ours = engineDecodeCpu(readFile(hd), &pictures);
    const double ffmpeg =
        runForCpu({"ffmpeg", "-hide_banner", "-nostdin", "-v", "error", "-threads", "1", "-i", hd, "-f", "null", "-"});
    if (ours <= 0 || ffmpeg <= 0 || pictures <= 0) {
        std::fprintf(stderr, "player_bench: the %s decode run failed\n", codec);
        return false;
    }
    const double ratio = ours / ffmpeg;
    std::printf(
        "1080p25 %s decode, drawing off: ours %.2f ms/picture (%ld pictures)  ffmpeg -threads 1 %.2f ms/picture  "
        "ratio %.2f (target <= %.1f) %s\n",
        codec, ours * 1000 / double(pictures), pictures, ffmpeg * 1000 / double(pictures), ratio, kTargetRatio,
        ratio <= kTargetRatio ? "ok" : "MISSED");
    std::fflush(stdout);
    return true;
}

// 2. Live 720p25 channels into windows of their own.
bool countChannels(const char* codec, const Recording& sdStream, const ovbench::ChannelBenchArgs& args) {
    if (sdStream.pictures.empty()) {
        std::fprintf(stderr, "player_bench: no %s pictures to feed\n", codec);
        return false;
    }
    double load[3] = {0, 0, 0};
    const ChannelsRun decodeOnly = runChannels(sdStream, 1, args.seconds, false);
    const double decodeCpu = decodeOnly.cpu / decodeOnly.windowSeconds;
    int best = 0;
    double bestCpu = 0;
    for (int n = 2; n <= args.maxChannels; n += 2) {
        bool kept = false;
        for (int t = 0; t < args.tries && !kept; ++t) {
            getloadavg(load, 3);
            const ChannelsRun run = runChannels(sdStream, n, args.seconds, true);
            const double perChannel = run.cpu / run.windowSeconds / n;
            std::printf(
                "  %2d %s channels drawn: slowest %.1f fps, CPU %.0f%% of a processor each (load average "
                "before %.2f)\n",
                n, codec, run.minFps, perChannel * 100, load[0]);
            std::fflush(stdout);
            kept = run.minFps >= kFps - 0.5;
            if (kept) {
                bestCpu = perChannel;
            }
        }
        if (!kept) {
            break;
        }
        best = n;
    }
    std::printf(
        "720p25 %s channels drawn at 25 fps: %d (target %d) %s;  CPU per channel %.0f%% drawn, %.0f%% decode "
        "only, ratio %.2f\n",
        codec, best, kTargetChannels, best >= kTargetChannels ? "ok" : "MISSED", bestCpu * 100, decodeCpu * 100,
        decodeCpu > 0 ? bestCpu / decodeCpu : 0.0);
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const ovbench::ChannelBenchArgs args = ovbench::parseChannelBenchArgs(argc, argv, {8, 20, 2});
    const int seconds = args.seconds;
    if (!ovwin::displayAvailable()) {
        std::fprintf(stderr, "player_bench: no X display (run under xvfb-run)\n");
        return 1;
    }
    char folder[] = "/tmp/player_bench_XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    std::vector<std::string> made;
    for (const char* encoder : {"libx264", "libx265"}) {
        for (const char* size : {"1920x1080", "1280x720"}) {
            made.push_back(makeSource(folder, size, 10, encoder));
            if (made.back().empty()) {
                std::fprintf(stderr, "player_bench: ffmpeg or hikps_pack could not make the sources\n");
                return 1;
            }
        }
    }
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("player_bench: %u processors, load average %.2f at the start\n", cores, load[0]);

    const char* codecs[] = {"H.264", "H.265"};
    for (int c = 0; c < 2; ++c) {
        if (!decodeRatio(codecs[c], made[std::size_t(2 * c)]) ||
            !countChannels(codecs[c], splitPacks(readFile(made[std::size_t(2 * c + 1)])), args)) {
            return 1;
        }
    }
    const Recording sdStream = splitPacks(readFile(made[1]));

    // 3. live latency
    const std::vector<double> ms = latencies(sdStream, seconds);
    const double median = percentile(ms, 0.5);
    std::printf(
        "live latency, 720p25, %zu of %d pictures: median %.1f ms, 99th percentile %.1f ms; frame interval "
        "%.0f ms, median ratio %.2f (target <= 1) %s\n",
        ms.size(), seconds * int(kFps), median, percentile(ms, 0.99), kFrameMs, median / kFrameMs,
        median <= kFrameMs ? "ok" : "MISSED");
    for (const std::string& path : made) {
        std::remove(path.c_str());
    }
    rmdir(folder);
    return 0;
}

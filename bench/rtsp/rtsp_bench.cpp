// One 1080p25 camera through the "rtsp" type, frames only, against
// `ffmpeg -i rtsp://... -c copy -f null -` on the same stream: the CPU time
// of each over the whole stream and the ratio ours / ffmpeg (target: at most
// 1.1). The camera is GStreamer's RTSP server of the tests, serving a fresh
// copy of a clip that ffmpeg makes at the start (4 Mbit/s, a key picture
// every 2 s) to each client at the clip's pace, so both read the same bytes
// over the same time; the server's own CPU counts for neither. Each round
// measures both; the best round of each is compared.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <ov/ovnexception.h>

#include "process_cpu.h"
#include "rtsp_live_chan.h"

extern char** environ;

namespace {

constexpr double kTargetRatio = 1.1;

// The server as a child process; its port once it listens.
struct Server {
    pid_t pid = -1;
    int port = 0;

    bool Start(const std::string& clip) {
        int out[2];
        if (pipe(out) != 0) {
            return false;
        }
        std::vector<std::string> words = {OV_GI_PYTHON, OV_RTSP_SERVER_SCRIPT, "--port", "0", "--mount", "cam=" + clip};
        std::vector<char*> argv;
        for (std::string& w : words) {
            argv.push_back(&w[0]);
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (spawned != 0) {
            close(out[0]);
            return false;
        }
        std::string text;
        char c;
        while (text.find('\n') == std::string::npos && read(out[0], &c, 1) == 1) {
            text += c;
        }
        close(out[0]);
        if (text.compare(0, 5, "PORT ") != 0) {
            return false;
        }
        port = std::atoi(text.c_str() + 5);
        return port > 0;
    }
    ~Server() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// CPU seconds of this process while one "rtsp" channel delivers `frames`
// frames; < 0 on failure.
double OursForCpu(const std::string& addr, long frames) {
    std::mutex mutex;
    std::condition_variable done;
    long got = 0;
    long bytes = 0;
    const double cpu0 = ovbench::selfCpu();
    try {
        OV::ChanOpt opt = {"rtsp", addr.c_str(), "", "", "cam"};
        boost::shared_ptr<OV::LiveChan> chan = rtsp::OpenRtspChan(&opt, false);
        chan->SetCallback(
            [&](OV::StreamFrame* f) {
                std::lock_guard<std::mutex> lock(mutex);
                bytes += f->size;
                if (++got >= frames) {
                    done.notify_all();
                }
            },
            OV::FrameCallback());
        chan->Start();
        std::unique_lock<std::mutex> lock(mutex);
        if (!done.wait_for(lock, std::chrono::seconds(60 + frames / 5), [&] { return got >= frames; })) {
            std::fprintf(stderr, "ours: %ld of %ld frames\n", got, frames);
            return -1;
        }
    } catch (const OV::ovnexception& e) {
        std::fprintf(stderr, "ours: %s\n", e.message());
        return -1;
    }
    return ovbench::selfCpu() - cpu0;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 20;
    int rounds = 2;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            seconds = std::max(4, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--rounds") == 0) {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    const std::string folder = "/tmp/rtsp_bench_" + std::to_string(getpid());
    const std::string stream = folder + "/clip.h264";
    const std::string clip = folder + "/clip.mp4";
    std::system(("mkdir -p " + folder).c_str());
    // the encoder's byte stream, remuxed: its parameter sets stay before each key picture, as cameras send them
    if (ovbench::runForCpu({"ffmpeg",   "-hide_banner",
                            "-nostdin", "-v",
                            "error",    "-y",
                            "-f",       "lavfi",
                            "-i",       "testsrc2=size=1920x1080:rate=25:duration=" + std::to_string(seconds),
                            "-c:v",     "libx264",
                            "-preset",  "veryfast",
                            "-b:v",     "4M",
                            "-g",       "50",
                            "-bf",      "0",
                            "-pix_fmt", "yuv420p",
                            stream}) < 0 ||
        ovbench::runForCpu({"ffmpeg", "-hide_banner", "-nostdin", "-v", "error", "-y", "-r", "25", "-i", stream, "-c",
                            "copy", clip}) < 0) {
        std::fprintf(stderr, "ffmpeg could not make the clip\n");
        return 1;
    }
    Server server;
    if (!server.Start(clip)) {
        std::fprintf(stderr, "the RTSP server did not start\n");
        return 1;
    }
    const std::string addr = "127.0.0.1:" + std::to_string(server.port);
    const std::string url = "rtsp://" + addr + "/cam";
    const long frames = long(seconds) * 25;

    double bestOurs = 0;
    double bestFfmpeg = 0;
    for (int round = 0; round < rounds; ++round) {
        const double ours = OursForCpu(addr, frames);
        const double ffmpeg =
            ovbench::runForCpu({"ffmpeg", "-hide_banner", "-nostdin", "-v", "error", "-rtsp_transport", "tcp", "-i",
                                url, "-c", "copy", "-f", "null", "-"});
        if (ours < 0 || ffmpeg < 0) {
            std::fprintf(stderr, "round %d failed (ours %.2f, ffmpeg %.2f)\n", round + 1, ours, ffmpeg);
            return 1;
        }
        std::printf("round %d: ours %.3f s CPU, ffmpeg -c copy %.3f s CPU, ratio %.2f\n", round + 1, ours, ffmpeg,
                    ours / ffmpeg);
        bestOurs = round == 0 ? ours : std::min(bestOurs, ours);
        bestFfmpeg = round == 0 ? ffmpeg : std::min(bestFfmpeg, ffmpeg);
    }
    const double ratio = bestOurs / bestFfmpeg;
    std::printf(
        "one 1080p25 camera, %d s (%ld frames): ours %.3f s CPU, ffmpeg %.3f s CPU, ratio %.2f "
        "(target <= %.1f) %s\n",
        seconds, frames, bestOurs, bestFfmpeg, ratio, kTargetRatio, ratio <= kTargetRatio ? "ok" : "MISSED");
    std::system(("rm -rf " + folder).c_str());
    return 0;
}

// One 1080p25 camera through the "rtsp" type, frames only, against
// `ffmpeg -i rtsp://... -c copy -f null -` on the same stream: the CPU time
// of each over the whole stream and the ratio ours / ffmpeg (target: at most
// 1.1). The camera is GStreamer's RTSP server of the tests, serving a fresh
// copy of a clip that ffmpeg makes at the start (4 Mbit/s, a key picture
// every 2 s) to each client at the clip's pace, so both read the same bytes
// over the same time; the server's own CPU counts for neither. Each round
// measures both; the best round of each is compared.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <ov/ovnexception.h>

#include "process_cpu.h"
#include "rtsp_live_chan.h"
#include "rtsp_server_fixture.h"

namespace {

constexpr double kTargetRatio = 1.1;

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
    rtsptest::RtspServer server;
    if (!server.Start({"--mount", "cam=" + clip})) {
        std::fprintf(stderr, "the RTSP server did not start: %s\n", server.Output().c_str());
        return 1;
    }
    const std::string addr = server.Address();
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

// Fan-out: one 4 Mbit/s live channel of a simulated recorder (25 pictures a
// second of 20000 bytes, as H.264 frames) relayed by the simulated server to
// 1 and then to 32 viewers that read the wire on plain sockets. The server
// runs in a child process, so its CPU time is its own: the cost per viewer at
// 32 is printed next to the cost of the single viewer, measured in the same
// run. Every viewer checks that it received every frame in order.
//
//   smssim_fanout_bench [seconds per phase, default 5]

#include <hcnetsdk/hiksim_control.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <pstest/ps_builder.h>
#include <pstest/stream_files.h>

#include "kel_documents.h"
#include "sim_server.h"
#include "wire_client.h"

namespace {

const int kPictures = 100;  // looped by the recorder
const std::size_t kPictureBytes = 20000;

// utime + stime of a process, in seconds
double processCpu(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    std::vector<std::string> fields;
    std::string field;
    for (std::size_t i = close + 2; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += line[i];
        }
    }
    // fields from the state on: utime and stime are the 12th and 13th
    return (std::stod(fields.at(11)) + std::stod(fields.at(12))) / sysconf(_SC_CLK_TCK);
}

// The child: the recorder and the server, until it is told to end.
[[noreturn]] void serve(int portPipe) {
    const std::string stream =
        pstest::WriteFile("fanout.ps", pstest::MakeHikStream(pstest::FakeVideo(kPictures, 0, 25, kPictureBytes)));
    const std::string device = R"({"host": "127.0.0.1", "port": 8000, "users": {"admin": "12345"},
        "analogChannels": 1, "pacing": "realtime", "channels": {"*": {"main": ")" +
                               stream + R"("}}})";
    if (HikSim_AddDevice(device.c_str()) != 0) {
        std::fprintf(stderr, "recorder: %s\n", HikSim_LastMessage());
        _exit(1);
    }
    smssim::SimConfig config;
    config.recordRequests = false;
    smssim::SimServer server(config);
    const uint16_t port = server.start();
    if (write(portPipe, &port, sizeof port) != sizeof port) {
        _exit(1);
    }
    sigset_t end;
    sigemptyset(&end);
    sigaddset(&end, SIGTERM);
    int signal = 0;
    sigwait(&end, &signal);
    server.stop();
    _exit(0);
}

struct Viewer {
    std::unique_ptr<smssimtest::WireClient> client;
    std::thread reader;
    std::atomic<long> frames{0};
    std::atomic<long> missing{0};
    std::atomic<long> bytes{0};
};

sms::BsonDocPtr request() {
    sms::DocBuilder b;
    b.i32("fcode", sms::FC_LIVE_BY_DEVICE)
        .i32("sn", 2)
        .text("devtype", "hik")
        .text("devaddr", "127.0.0.1:8000@admin:12345")
        .text("chnlname", "1")
        .text("userdata", "")
        .boolean("hasaudio", true)
        .i32("streammode", 0);
    return b.finish();
}

struct Phase {
    double serverCpu;
    double seconds;
    long frames;
    long missing;
    double kbits;
};

// n viewers for `seconds`; the server's CPU time meanwhile.
Phase watch(pid_t server, uint16_t port, int n, double seconds) {
    std::atomic<bool> stop{false};
    std::vector<std::unique_ptr<Viewer>> viewers;
    for (int i = 0; i < n; ++i) {
        auto v = std::make_unique<Viewer>();
        v->client = std::make_unique<smssimtest::WireClient>(port);
        if (v->client->login() != 0 || v->client->exchange(request()) != 0) {
            std::fprintf(stderr, "viewer %d was refused\n", i);
            std::exit(1);
        }
        viewers.push_back(std::move(v));
    }
    for (auto& v : viewers) {
        Viewer* p = v.get();
        p->reader = std::thread([p, &stop] {
            int last = -1;
            while (!stop) {
                auto m = p->client->media(5000);
                if (!m) {
                    if (!stop) {
                        ++p->missing;  // the stream ended or stalled
                    }
                    return;
                }
                const int index = m->d.size() > 5 ? (m->d[5] & 0x7F) : -1;
                // the first frame of a viewer is wherever the stream is
                if (last >= 0 && index != (last + 1) % kPictures) {
                    p->missing += (index - last - 1 + kPictures) % kPictures;
                }
                last = index;
                ++p->frames;
                p->bytes += static_cast<long>(m->d.size());
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));  // every viewer past its first frames
    const double cpu0 = processCpu(server);
    long frames0 = 0;
    long bytes0 = 0;
    for (auto& v : viewers) {
        frames0 += v->frames;
        bytes0 += v->bytes;
    }
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double cpu = processCpu(server) - cpu0;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    Phase p{cpu, elapsed, -frames0, 0, 0};
    long bytes = -bytes0;
    for (auto& v : viewers) {
        p.frames += v->frames;
        bytes += v->bytes;
    }
    p.kbits = bytes * 8.0 / 1000.0 / elapsed / n;
    stop = true;
    for (auto& v : viewers) {
        v->client->close();  // ends a read in progress
        v->reader.join();
        p.missing += v->missing;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the server lets the channel go
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: smssim_fanout_bench [seconds per phase]\n");
        return 2;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        return 1;
    }
    sigset_t end;
    sigemptyset(&end);
    sigaddset(&end, SIGTERM);
    sigprocmask(SIG_BLOCK, &end, nullptr);  // the child waits for it in sigwait
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        serve(fds[1]);
    }
    close(fds[1]);
    uint16_t port = 0;
    if (child < 0 || read(fds[0], &port, sizeof port) != sizeof port) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }

    const Phase one = watch(child, port, 1, seconds);
    const Phase many = watch(child, port, 32, seconds);
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);

    const double perSecondOne = one.serverCpu / one.seconds;
    const double perSecondMany = many.serverCpu / many.seconds;
    std::printf("fan-out of one %.1f Mbit/s channel, %.0f s per phase\n", kPictureBytes * 8 * 25 / 1e6, seconds);
    std::printf("  1 viewer:   server CPU %.4f s/s, frames %ld, missing %ld, %.0f kbit/s a viewer\n", perSecondOne,
                one.frames, one.missing, one.kbits);
    std::printf("  32 viewers: server CPU %.4f s/s, frames %ld, missing %ld, %.0f kbit/s a viewer\n", perSecondMany,
                many.frames, many.missing, many.kbits);
    std::printf("  server CPU per viewer at 32: %.5f s/s; the single viewer's: %.5f s/s; ratio %.2f\n",
                perSecondMany / 32, perSecondOne, perSecondOne > 0 ? perSecondMany / 32 / perSecondOne : 0.0);
    std::printf("  each viewer beyond the first: %.5f s/s (the device channel and its demultiplexing are paid once)\n",
                (perSecondMany - perSecondOne) / 31);
    std::printf("  every viewer received every frame: %s\n", one.missing + many.missing == 0 ? "yes" : "NO");
    return one.missing + many.missing == 0 ? 0 : 1;
}

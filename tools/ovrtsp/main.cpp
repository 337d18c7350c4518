// ovrtsp: device channels of every make as standard RTSP streams, live and
// recordings by time, on GStreamer's RTSP server.

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <glib-unix.h>
#include <gst/gst.h>
#include <ov/facade.h>

#include "gateway_config.h"
#include "gateway_log.h"
#include "rtsp_gateway.h"

namespace {

gboolean Quit(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

// The device layer for as long as the gateway runs.
struct CoreScope {
    CoreScope() { OV::Init(); }
    ~CoreScope() { OV::Fini(); }
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::printf("%s", ovrtsp::kGatewayUsage);
            return 0;
        }
    }
    ovrtsp::GatewayConfig config;
    try {
        config = ovrtsp::ParseGatewayArgs(args);
    } catch (const ovrtsp::UsageError& e) {
        std::fprintf(stderr, "ovrtsp: %s\n\n%s", e.what(), ovrtsp::kGatewayUsage);
        return 2;
    }

    gst_init(nullptr, nullptr);
    int status = 0;
    {
        CoreScope core;
        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        ovrtsp::RtspGateway gateway(config);
        try {
            const uint16_t port = gateway.start();
            const std::string host = config.bind == "0.0.0.0" || config.bind.empty() ? "127.0.0.1" : config.bind;
            ovrtsp::LogLine("listening on " + config.bind + ":" + std::to_string(port));
            for (const std::string& url : gateway.urls(host)) {
                ovrtsp::LogLine("  " + url);
            }
            g_unix_signal_add(SIGINT, &Quit, loop);
            g_unix_signal_add(SIGTERM, &Quit, loop);
            g_main_loop_run(loop);
            ovrtsp::LogLine("stopping");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "ovrtsp: %s\n", e.what());
            status = 1;
        }
        gateway.stop();
        g_main_loop_unref(loop);
    }
    gst_deinit();
    return status;
}

#pragma once

// The gateway: GStreamer's RTSP server with a mount per served stream
// (/NAME, /NAME/sub, /NAME/record), the live hubs, the recordings' idle
// watch, the requests checked before the server answers them, users for
// digest authentication, and a log line per request of a session.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gst/rtsp-server/rtsp-server.h>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "gateway_config.h"
#include "media_factory.h"

namespace ovrtsp {

class LiveHub;
class RecordFeed;

class RtspGateway {
public:
    explicit RtspGateway(GatewayConfig config);
    ~RtspGateway();
    RtspGateway(const RtspGateway&) = delete;
    RtspGateway& operator=(const RtspGateway&) = delete;

    // Listens, served from the default main context; the port bound.
    // Throws std::runtime_error when it cannot.
    uint16_t start();
    // Closes every client and device channel; the main context must not
    // run any more afterwards.
    void stop();

    // The URLs of every channel, as a client reaches them through host.
    std::vector<std::string> urls(const std::string& host) const;

    // Used by the mounts.
    const GatewayConfig& config() const { return config_; }
    void watchRecording(const boost::shared_ptr<RecordFeed>& feed);

private:
    static void OnClientConnected(GstRTSPServer* server, GstRTSPClient* client, gpointer self);
    void watchRecordings();

    const GatewayConfig config_;
    std::vector<boost::shared_ptr<LiveHub>> hubs_;
    std::vector<std::unique_ptr<StreamSource>> sources_;
    GstRTSPServer* server_ = nullptr;
    guint sourceId_ = 0;
    uint16_t port_ = 0;

    std::mutex watchMutex_;
    std::condition_variable watchWake_;
    bool watchStopping_ = false;
    std::vector<boost::weak_ptr<RecordFeed>> recordings_;
    std::thread watcher_;
};

}  // namespace ovrtsp

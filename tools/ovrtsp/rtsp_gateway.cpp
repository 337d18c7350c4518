#include "rtsp_gateway.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "gateway_log.h"
#include "live_hub.h"
#include "live_viewer.h"
#include "record_feed.h"
#include "stream_bin.h"
#include "stream_request.h"

namespace ovrtsp {

namespace {

// How long a recording may go without a block from the device, while the
// pipeline waits for frames, before its stream is ended.
const int kRecordingIdleMs = 2000;
// What a recording's appsrc holds ahead of the pipeline's clock.
const uint64_t kRecordingAppsrcBytes = 2u << 20;
// Speeds a client may ask for; the device plays back at least this fast.
const double kMaxScale = 64.0;
// Each client has a thread of its own up to this many, so one waiting for a
// device does not hold up the others; beyond it they share.
const int kClientThreads = 64;
const char* const kViewerRole = "viewer";

class LiveSource final : public StreamSource {
public:
    LiveSource(RtspGateway* gateway, boost::shared_ptr<LiveHub> hub) : gateway_(gateway), hub_(std::move(hub)) {}

    GstElement* createElement(const GstRTSPUrl*, MediaHooks* hooks) override {
        const GatewayConfig& config = gateway_->config();
        const Codec* codec = nullptr;
        std::string why;
        if (!hub_->acquire(config.openTimeoutMs, &codec, &why)) {
            LogLine(hub_->label() + ": a viewer refused: " + why);
            return nullptr;
        }
        boost::shared_ptr<LiveViewer> viewer(new LiveViewer(hub_, codec, config.queueFrames, config.queueBytes));
        StreamBin stream = MakeStreamBin(*codec, true, config.queueBytes);
        if (stream.bin == nullptr) {
            viewer->close();
            LogLine(hub_->label() + ": no GStreamer elements for " + codec->name + " (" + codec->payloader + ")");
            return nullptr;
        }
        viewer->attach(stream.appsrc);
        hooks->close = [viewer] { viewer->close(); };
        return stream.bin;
    }

private:
    RtspGateway* const gateway_;
    const boost::shared_ptr<LiveHub> hub_;
};

class RecordSource final : public StreamSource {
public:
    RecordSource(RtspGateway* gateway, std::string name, ChannelSpec spec)
        : gateway_(gateway), name_(std::move(name)), spec_(std::move(spec)) {}

    GstElement* createElement(const GstRTSPUrl* url, MediaHooks* hooks) override {
        StreamRequest request;
        std::string why;
        const std::string path = url->abspath != nullptr ? url->abspath : "";
        const std::string query = url->query != nullptr ? url->query : "";
        if (ParseStreamRequest(path, query, &request, &why) != RequestCheck::Ok || request.kind != StreamKind::Record) {
            LogLine(name_ + "/record: " + (why.empty() ? "not a recording" : why));
            return nullptr;
        }
        const std::string label =
            name_ + "/record " + FormatDevTime(request.start) + " to " + FormatDevTime(request.end);
        boost::shared_ptr<RecordFeed> feed(new RecordFeed(label, spec_, request));
        const Codec* codec = nullptr;
        if (!feed->open(gateway_->config().openTimeoutMs, &codec, &why)) {
            feed->close();
            LogLine(label + ": cannot play (" + spec_.describe() + "): " + why);
            return nullptr;
        }
        StreamBin stream = MakeStreamBin(*codec, false, kRecordingAppsrcBytes);
        if (stream.bin == nullptr) {
            feed->close();
            LogLine(label + ": no GStreamer elements for " + codec->name);
            return nullptr;
        }
        feed->attach(stream.appsrc);
        gateway_->watchRecording(feed);
        hooks->close = [feed] { feed->close(); };
        hooks->playing = [feed](bool playing) { feed->setPlaying(playing); };
        LogLine(label + ": playback opened (" + spec_.describe() + ")");
        return stream.bin;
    }

private:
    RtspGateway* const gateway_;
    const std::string name_;
    const ChannelSpec spec_;
};

std::string PeerOf(GstRTSPClient* client) {
    GstRTSPConnection* connection = gst_rtsp_client_get_connection(client);
    const gchar* ip = connection != nullptr ? gst_rtsp_connection_get_ip(connection) : nullptr;
    return ip != nullptr ? ip : "?";
}

std::string RequestText(GstRTSPContext* ctx) {
    std::string text = ctx->uri != nullptr && ctx->uri->abspath != nullptr ? ctx->uri->abspath : "?";
    if (ctx->uri != nullptr && ctx->uri->query != nullptr) {
        text += std::string("?") + ctx->uri->query;
    }
    return text;
}

std::string SessionText(GstRTSPContext* ctx) {
    if (ctx->session == nullptr) {
        return std::string();
    }
    return std::string(" session ") + gst_rtsp_session_get_sessionid(ctx->session);
}

std::string HeaderText(GstRTSPContext* ctx, GstRTSPHeaderField field) {
    gchar* value = nullptr;
    if (ctx->request != nullptr && gst_rtsp_message_get_header(ctx->request, field, &value, 0) == GST_RTSP_OK &&
        value != nullptr) {
        return value;
    }
    return std::string();
}

// A request URL the gateway serves, as the server's mount lookup would not
// tell: it matches /NAME/anything to /NAME.
GstRTSPStatusCode CheckPath(const RtspGateway* gateway, GstRTSPClient* client, GstRTSPContext* ctx, const char* method,
                            bool withQuery) {
    std::string path = ctx->uri != nullptr && ctx->uri->abspath != nullptr ? ctx->uri->abspath : "";
    if (!withQuery) {
        // a SETUP names the stream inside the media, which we do not check
        const std::size_t stream = path.rfind("/stream=");
        if (stream != std::string::npos) {
            path.erase(stream);
        }
    }
    const std::string query = withQuery && ctx->uri->query != nullptr ? ctx->uri->query : "";
    StreamRequest request;
    std::string why;
    RequestCheck check = ParseStreamRequest(path, query, &request, &why);
    if (!withQuery && check == RequestCheck::Bad && request.kind == StreamKind::Record) {
        check = RequestCheck::Ok;  // the range was kept from the DESCRIBE
    }
    if (check == RequestCheck::Ok && gateway->config().channels.count(request.channel) == 0) {
        check = RequestCheck::NotFound;
        why = "no channel \"" + request.channel + "\"";
    }
    if (check == RequestCheck::NotFound) {
        LogLine(PeerOf(client) + ": " + method + " " + RequestText(ctx) + ": 404 Not Found (" + why + ")");
        return GST_RTSP_STS_NOT_FOUND;
    }
    if (check == RequestCheck::Bad) {
        LogLine(PeerOf(client) + ": " + method + " " + RequestText(ctx) + ": 400 Bad Request (" + why + ")");
        return GST_RTSP_STS_BAD_REQUEST;
    }
    return GST_RTSP_STS_OK;
}

GstRTSPStatusCode OnPreDescribe(GstRTSPClient* client, GstRTSPContext* ctx, gpointer self) {
    const GstRTSPStatusCode code = CheckPath(static_cast<RtspGateway*>(self), client, ctx, "DESCRIBE", true);
    if (code == GST_RTSP_STS_OK) {
        LogLine(PeerOf(client) + ": DESCRIBE " + RequestText(ctx));
    }
    return code;
}

GstRTSPStatusCode OnPreSetup(GstRTSPClient* client, GstRTSPContext* ctx, gpointer self) {
    return CheckPath(static_cast<RtspGateway*>(self), client, ctx, "SETUP", false);
}

// A Scale or Speed we play at: above 0 (no reverse play from a device
// stream) and at most kMaxScale.
bool SpeedServed(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0' && std::isfinite(value) && value > 0 && value <= kMaxScale;
}

// Where an npt range starts, in seconds; false for another kind of range.
bool NptStart(const std::string& text, double* seconds) {
    GstRTSPTimeRange* range = nullptr;
    if (gst_rtsp_range_parse(text.c_str(), &range) != GST_RTSP_OK) {
        return false;
    }
    const bool npt = range->unit == GST_RTSP_RANGE_NPT && range->min.type == GST_RTSP_TIME_SECONDS;
    *seconds = npt ? range->min.seconds : 0;
    gst_rtsp_range_free(range);
    return npt;
}

// A PLAY from a position past the media's end answers 457 rather than
// failing in the seek (which the server answers 503, a fault of ours).
bool StartsPastEnd(GstRTSPContext* ctx, const std::string& rangeText) {
    double from = 0;
    if (ctx->media == nullptr || !NptStart(rangeText, &from)) {
        return false;
    }
    gchar* mediaRange = gst_rtsp_media_get_range_string(ctx->media, FALSE, GST_RTSP_RANGE_NPT);
    GstRTSPTimeRange* range = nullptr;
    bool past = false;
    if (mediaRange != nullptr && gst_rtsp_range_parse(mediaRange, &range) == GST_RTSP_OK) {
        past = range->max.type == GST_RTSP_TIME_SECONDS && from > range->max.seconds;
        gst_rtsp_range_free(range);
    }
    g_free(mediaRange);
    return past;
}

GstRTSPStatusCode OnPrePlay(GstRTSPClient* client, GstRTSPContext* ctx, gpointer) {
    const std::string rangeText = HeaderText(ctx, GST_RTSP_HDR_RANGE);
    if (!rangeText.empty() && StartsPastEnd(ctx, rangeText)) {
        LogLine(PeerOf(client) + ": PLAY " + RequestText(ctx) + SessionText(ctx) + ": 457 Invalid Range (" + rangeText +
                " starts past the end)");
        return GST_RTSP_STS_INVALID_RANGE;
    }
    std::string details;
    for (const auto& header : {std::make_pair(GST_RTSP_HDR_RANGE, "Range"), std::make_pair(GST_RTSP_HDR_SCALE, "Scale"),
                               std::make_pair(GST_RTSP_HDR_SPEED, "Speed")}) {
        const std::string value = HeaderText(ctx, header.first);
        if (value.empty()) {
            continue;
        }
        if (header.first != GST_RTSP_HDR_RANGE && !SpeedServed(value)) {
            LogLine(PeerOf(client) + ": PLAY " + RequestText(ctx) + SessionText(ctx) + ": 400 Bad Request (" +
                    header.second + " " + value + ": a speed above 0 and at most 64 is served)");
            return GST_RTSP_STS_BAD_REQUEST;
        }
        details += std::string(" ") + header.second + " " + value;
    }
    LogLine(PeerOf(client) + ": PLAY " + RequestText(ctx) + SessionText(ctx) + details);
    return GST_RTSP_STS_OK;
}

GstRTSPStatusCode OnPrePause(GstRTSPClient* client, GstRTSPContext* ctx, gpointer) {
    LogLine(PeerOf(client) + ": PAUSE " + RequestText(ctx) + SessionText(ctx));
    return GST_RTSP_STS_OK;
}

GstRTSPStatusCode OnPreTeardown(GstRTSPClient* client, GstRTSPContext* ctx, gpointer) {
    LogLine(PeerOf(client) + ": TEARDOWN " + RequestText(ctx) + SessionText(ctx));
    return GST_RTSP_STS_OK;
}

void OnClosed(GstRTSPClient* client, gpointer) {
    LogLine(PeerOf(client) + ": connection closed");
}

GstRTSPFilterResult RemoveClient(GstRTSPServer*, GstRTSPClient*, gpointer) {
    return GST_RTSP_FILTER_REMOVE;
}

GstRTSPFilterResult RemoveSession(GstRTSPSessionPool*, GstRTSPSession*, gpointer) {
    return GST_RTSP_FILTER_REMOVE;
}

}  // namespace

RtspGateway::RtspGateway(GatewayConfig config) : config_(std::move(config)) {}

RtspGateway::~RtspGateway() {
    stop();
}

void RtspGateway::OnClientConnected(GstRTSPServer*, GstRTSPClient* client, gpointer self) {
    LogLine(PeerOf(client) + ": connected");
    g_signal_connect(client, "pre-describe-request", G_CALLBACK(OnPreDescribe), self);
    g_signal_connect(client, "pre-setup-request", G_CALLBACK(OnPreSetup), self);
    g_signal_connect(client, "pre-play-request", G_CALLBACK(OnPrePlay), self);
    g_signal_connect(client, "pre-pause-request", G_CALLBACK(OnPrePause), self);
    g_signal_connect(client, "pre-teardown-request", G_CALLBACK(OnPreTeardown), self);
    g_signal_connect(client, "closed", G_CALLBACK(OnClosed), self);
}

uint16_t RtspGateway::start() {
    server_ = gst_rtsp_server_new();
    gst_rtsp_server_set_address(server_, config_.bind.c_str());
    gst_rtsp_server_set_service(server_, std::to_string(config_.port).c_str());
    GstRTSPThreadPool* threads = gst_rtsp_server_get_thread_pool(server_);
    gst_rtsp_thread_pool_set_max_threads(threads, kClientThreads);
    g_object_unref(threads);

    GstRTSPAuth* auth = nullptr;
    if (!config_.users.empty()) {
        auth = gst_rtsp_auth_new();
        gst_rtsp_auth_set_supported_methods(auth, GST_RTSP_AUTH_DIGEST);
        GstRTSPToken* token =
            gst_rtsp_token_new(GST_RTSP_TOKEN_MEDIA_FACTORY_ROLE, G_TYPE_STRING, kViewerRole, nullptr);
        for (const RtspUser& user : config_.users) {
            gst_rtsp_auth_add_digest(auth, user.name.c_str(), user.password.c_str(), token);
        }
        gst_rtsp_token_unref(token);
        gst_rtsp_server_set_auth(server_, auth);
        g_object_unref(auth);
    }

    HubTimings timings;
    timings.lingerMs = config_.lingerMs;
    timings.stallMs = config_.stallMs;
    GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(server_);
    for (const auto& channel : config_.channels) {
        const std::string& name = channel.first;
        std::vector<std::pair<std::string, StreamSource*>> streams;
        for (bool sub : {false, true}) {
            const std::string label = sub ? name + "/sub" : name;
            boost::shared_ptr<LiveHub> hub(new LiveHub(label, channel.second, sub, timings));
            hubs_.push_back(hub);
            sources_.emplace_back(new LiveSource(this, hub));
            streams.emplace_back("/" + label, sources_.back().get());
        }
        sources_.emplace_back(new RecordSource(this, name, channel.second));
        streams.emplace_back("/" + name + "/record", sources_.back().get());
        for (const auto& stream : streams) {
            GstRTSPMediaFactory* factory = NewStreamFactory(stream.second);
            if (auth != nullptr) {
                gst_rtsp_media_factory_add_role(factory, kViewerRole, GST_RTSP_PERM_MEDIA_FACTORY_ACCESS,
                                                G_TYPE_BOOLEAN, TRUE, GST_RTSP_PERM_MEDIA_FACTORY_CONSTRUCT,
                                                G_TYPE_BOOLEAN, TRUE, nullptr);
            }
            gst_rtsp_mount_points_add_factory(mounts, stream.first.c_str(), factory);
        }
    }
    g_object_unref(mounts);
    g_signal_connect(server_, "client-connected", G_CALLBACK(&RtspGateway::OnClientConnected), this);

    watcher_ = std::thread([this] { watchRecordings(); });

    GError* error = nullptr;
    GSource* source = gst_rtsp_server_create_source(server_, nullptr, &error);
    if (source == nullptr) {
        const std::string text = error != nullptr ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("cannot listen on " + config_.bind + ":" + std::to_string(config_.port) + ": " + text);
    }
    sourceId_ = g_source_attach(source, nullptr);
    g_source_unref(source);
    port_ = static_cast<uint16_t>(gst_rtsp_server_get_bound_port(server_));
    return port_;
}

std::vector<std::string> RtspGateway::urls(const std::string& host) const {
    std::vector<std::string> out;
    const std::string base = "rtsp://" + host + ":" + std::to_string(port_) + "/";
    for (const auto& channel : config_.channels) {
        out.push_back(base + channel.first + "  (" + channel.second.describe() + ", main stream)");
        out.push_back(base + channel.first + "/sub");
        out.push_back(base + channel.first + "/record?start=YYYY-MM-DDThh:mm:ss&end=YYYY-MM-DDThh:mm:ss");
    }
    return out;
}

void RtspGateway::watchRecording(const boost::shared_ptr<RecordFeed>& feed) {
    std::lock_guard<std::mutex> lock(watchMutex_);
    recordings_.push_back(feed);
}

void RtspGateway::watchRecordings() {
    std::unique_lock<std::mutex> lock(watchMutex_);
    while (!watchStopping_) {
        watchWake_.wait_for(lock, std::chrono::milliseconds(250));
        std::vector<boost::shared_ptr<RecordFeed>> feeds;
        for (auto it = recordings_.begin(); it != recordings_.end();) {
            if (boost::shared_ptr<RecordFeed> feed = it->lock()) {
                feeds.push_back(feed);
                ++it;
            } else {
                it = recordings_.erase(it);
            }
        }
        lock.unlock();
        for (const boost::shared_ptr<RecordFeed>& feed : feeds) {
            feed->checkIdle(kRecordingIdleMs);
        }
        feeds.clear();  // a feed's last holder may be this thread: it closes here, unlocked
        lock.lock();
    }
}

void RtspGateway::stop() {
    if (server_ == nullptr) {
        return;
    }
    if (sourceId_ != 0) {
        g_source_remove(sourceId_);
        sourceId_ = 0;
    }
    gst_rtsp_server_client_filter(server_, &RemoveClient, nullptr);
    GstRTSPSessionPool* sessions = gst_rtsp_server_get_session_pool(server_);
    gst_rtsp_session_pool_filter(sessions, &RemoveSession, nullptr);
    g_object_unref(sessions);
    for (const boost::shared_ptr<LiveHub>& hub : hubs_) {
        hub->shutdown();
    }
    {
        std::lock_guard<std::mutex> lock(watchMutex_);
        watchStopping_ = true;
    }
    watchWake_.notify_all();
    if (watcher_.joinable()) {
        watcher_.join();
    }
    gst_rtsp_thread_pool_cleanup();
    g_object_unref(server_);
    server_ = nullptr;
}

}  // namespace ovrtsp

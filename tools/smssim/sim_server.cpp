/*
 * Runs the simulated management server on one io_context thread. start binds, accepts and starts
 * that thread; stop posts the shutdown onto it and joins it. The configuration lives in config_
 * under mutex_: handlers read copies through snapshot or current, and the setters change it while
 * the server runs. A frame goes from handleFrame, where the request is recorded, either to a
 * handler registered for its fcode or to a built-in handler, and most answers are built by answer,
 * which applies that fcode's AnswerScript. Live and playback requests resolve a device, and only a
 * plain success turns the connection into a stream connection fed by the hub or a playback feed.
 * Methods that act on connections from outside post their work onto the io thread.
 */
#include "sim_server.h"

#include <chrono>
#include <exception>

#include <boost/asio/post.hpp>
#include <boost/make_shared.hpp>

#include <ov/ovnexception.h>

#include "bson_fields.h"
#include "playback_feed.h"
#include "raw_frame.h"

namespace smssim {

using boost::asio::ip::tcp;
using sms::DocBuilder;

// The port is held apart from the configuration so that a port chosen by the system can be stored
// and bound again after a restart.
SimServer::SimServer(SimConfig config) : config_(std::move(config)) {
    port_ = config_.port;
}

SimServer::~SimServer() {
    stop();
}

// Calling start on a running server stops it first, so the listener is bound anew.
uint16_t SimServer::start() {
    stop();
    io_.reset(new boost::asio::io_context(1));
    try {
        const SimConfig cfg = snapshot();
        const tcp::endpoint endpoint(boost::asio::ip::make_address(cfg.bind), port_.load());
        acceptor_.reset(new tcp::acceptor(*io_));
        acceptor_->open(endpoint.protocol());
        acceptor_->set_option(tcp::acceptor::reuse_address(true));
        acceptor_->bind(endpoint);
        acceptor_->listen();
        // With port 0 the system picks a free port. Storing it makes the next start bind that same
        // port.
        port_ = acceptor_->local_endpoint().port();
    } catch (...) {
        // without a thread to run it, stop() has nothing to join: a server
        // whose port is taken ends as if it had never started
        acceptor_.reset();
        io_.reset();
        throw;
    }
    accept();
    // A handler exception is logged and run is resumed. The loop returns only when run returns
    // normally, which happens after io_->stop().
    thread_ = std::thread([this] {
        for (;;) {
            try {
                io_->run();
                return;
            } catch (const std::exception& e) {
                log(std::string("handler failed: ") + e.what());
            }
        }
    });
    return port_.load();
}

void SimServer::stop() {
    if (!io_) {
        return;
    }
    // The shutdown runs on the io thread, where the connections are otherwise touched. io_->stop()
    // then ends run, so the join returns.
    boost::asio::post(*io_, [this] {
        boost::system::error_code ignored;
        acceptor_->close(ignored);
        forEachConnection([](SimConnection& c) { c.close(); });
        io_->stop();
    });
    // join blocks until the io thread has run the posted shutdown and left its run loop.
    thread_.join();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Entries still left after the thread has ended are dropped under the lock.
        connections_.clear();
    }
    // every stream connection released its channel when it closed; a channel
    // subscribed in a handler that was still queued goes here
    hub_.closeAll();
    acceptor_.reset();
    io_.reset();
}

// The pause keeps the port closed for that long, so clients that connect meanwhile are refused.
uint16_t SimServer::restart(int pauseMs) {
    stop();
    if (pauseMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    return start();
}

std::string SimServer::address() const {
    return snapshot().bind + ":" + std::to_string(port());
}

void SimServer::accept() {
    // Each accepted socket becomes a connection, and the accept is re-armed. no_delay keeps small
    // answers from waiting on Nagle's algorithm.
    acceptor_->async_accept([this](const boost::system::error_code& ec, tcp::socket socket) {
        if (ec) {
            return;  // closed by stop()
        }
        boost::system::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        boost::shared_ptr<SimConnection> conn;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Ids start at 1 and only grow. The connection is registered before it starts reading,
            // so its frames find it in the map.
            conn = boost::make_shared<SimConnection>(*this, std::move(socket), ++nextId_);
            connections_[conn->id()] = conn;
        }
        ++accepted_;
        conn->start();
        accept();
    });
}

void SimServer::connectionClosed(uint64_t id) {
    boost::shared_ptr<SimConnection> gone;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = connections_.find(id);
    if (it != connections_.end()) {
        gone = it->second;  // declared before the lock: ends after it
        connections_.erase(it);
    }
}

// The connections are copied under the lock and then acted on without it. An action may close a
// connection, which calls connectionClosed, and that locks mutex_ again.
void SimServer::forEachConnection(const std::function<void(SimConnection&)>& action) {
    std::vector<boost::shared_ptr<SimConnection>> all;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& entry : connections_) {
            all.push_back(entry.second);
        }
    }
    for (const auto& conn : all) {
        action(*conn);
    }
}

// The whole configuration is copied under the lock, and callers work on the copy.
SimConfig SimServer::snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return config_;
}

void SimServer::update(const std::function<void(SimConfig&)>& change) {
    std::lock_guard<std::mutex> lock(mutex_);
    change(config_);
}

void SimServer::refuseLogin(int32_t code) {
    update([code](SimConfig& c) { c.refuseLogin = code; });
}

void SimServer::setHeartbeatAnswers(bool on) {
    update([on](SimConfig& c) { c.heartbeatAnswers = on; });
}

void SimServer::setAnswer(int32_t fcode, const AnswerScript& script) {
    update([fcode, script](SimConfig& c) { c.answers[fcode] = script; });
}

void SimServer::clearAnswer(int32_t fcode) {
    update([fcode](SimConfig& c) { c.answers.erase(fcode); });
}

void SimServer::setHandler(int32_t fcode, Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    handlers_[fcode] = std::move(handler);
}

void SimServer::setLog(std::function<void(const std::string&)> log) {
    std::lock_guard<std::mutex> lock(mutex_);
    // logging_ lets handleFrame skip building its log line without taking the lock.
    logging_ = static_cast<bool>(log);
    log_ = std::move(log);
}

void SimServer::log(const std::string& line) {
    // The callback is copied under the lock and called outside it, so a log callback may call back
    // into the server.
    std::function<void(const std::string&)> log;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        log = log_;
    }
    if (log) {
        log(line);
    }
}

// The closes are only posted: this returns before they happen, and waitFor can observe the result.
void SimServer::closeConnections() {
    if (io_) {
        boost::asio::post(*io_, [this] { forEachConnection([](SimConnection& c) { c.close(); }); });
    }
}

void SimServer::dropStreams() {
    if (io_) {
        boost::asio::post(*io_, [this] {
            forEachConnection([](SimConnection& c) {
                if (c.isStream()) {
                    c.close();
                }
            });
        });
    }
}

void SimServer::stallStreams(int ms) {
    if (io_) {
        boost::asio::post(*io_, [this, ms] {
            forEachConnection([ms](SimConnection& c) {
                if (c.isStream()) {
                    c.stallFor(ms);
                }
            });
        });
    }
}

// Only connections that have sent or dropped media are listed. A stream with no media yet does not
// appear.
std::vector<SimStreamStats> SimServer::streamStats() const {
    std::vector<SimStreamStats> all;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& entry : connections_) {
        const SimConnection& c = *entry.second;
        if (c.mediaSent() != 0 || c.mediaDropped() != 0) {
            all.push_back(SimStreamStats{c.id(), c.mediaSent(), c.mediaDropped(), c.peakQueuedBytes()});
        }
    }
    return all;
}

void SimServer::sendRaw(const std::vector<uint8_t>& bytes) {
    if (io_) {
        auto msg = boost::make_shared<RawMsg>(bytes);
        boost::asio::post(*io_, [this, msg] { forEachConnection([&](SimConnection& c) { c.send(msg); }); });
    }
}

// Every connection gets every piece, in order, each written separately so the byte stream is cut
// between the pieces.
void SimServer::sendRawPieces(const std::vector<std::vector<uint8_t>>& pieces) {
    if (io_) {
        std::vector<sms::KelMsgPtr> msgs;
        for (const auto& piece : pieces) {
            msgs.push_back(boost::make_shared<RawMsg>(piece));
        }
        boost::asio::post(*io_, [this, msgs] {
            forEachConnection([&](SimConnection& c) {
                for (const auto& msg : msgs) {
                    c.sendAlone(msg);
                }
            });
        });
    }
}

void SimServer::sendDoc(const sms::BsonDocPtr& doc) {
    if (io_) {
        auto msg = sms::makeMsg(doc);
        boost::asio::post(*io_, [this, msg] { forEachConnection([&](SimConnection& c) { c.send(msg); }); });
    }
}

std::vector<SimRequest> SimServer::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

// Filters a copy of the record, so the lock is held only while copying.
std::vector<SimRequest> SimServer::requestsOf(int32_t fcode) const {
    std::vector<SimRequest> found;
    for (const SimRequest& r : requests()) {
        if (r.fcode == fcode) {
            found.push_back(r);
        }
    }
    return found;
}

std::vector<SimPtz> SimServer::ptzCommands() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ptz_;
}

std::size_t SimServer::openConnections() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_.size();
}

// Polls on the caller's thread every 10 ms. The condition is checked at least once, so a timeout
// of 0 still reports a condition that already holds.
bool SimServer::waitFor(const std::function<bool()>& condition, int timeoutMs) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The script is looked up anew on each answer. Without one, the default script sends the computed
// retcode at once with no fault and no padding.
void SimServer::answer(SimConnection& conn, int32_t fcode, int32_t sn, int32_t retcode, const Body& body) {
    AnswerScript script;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = config_.answers.find(fcode);
        if (it != config_.answers.end()) {
            script = it->second;
        }
    }
    // Raw bytes replace the whole answer but still follow the scripted delay.
    if (script.rawSet) {
        return conn.sendAfter(boost::make_shared<RawMsg>(script.raw), script.delayMs);
    }
    const int32_t code = script.retcodeSet ? script.retcode : retcode;
    DocBuilder b;
    b.i32("fcode", fcode).i32("sn", sn);
    // Missing leaves out retcode. WrongType sends it as text, for example "0" instead of int32 0.
    switch (script.fault) {
        case RetcodeFault::None:
            b.i32("retcode", code);
            break;
        case RetcodeFault::Missing:
            break;
        case RetcodeFault::WrongType:
            b.text("retcode", std::to_string(code));
            break;
    }
    // The body goes only with the code finally answered. A scripted non-zero retcode strips it,
    // and a scripted 0 adds it.
    if (code == 0 && body) {
        body(b);
    }
    // a binary element costs 10 bytes besides its data: type, "pad\0", length, subtype
    const uint32_t size = b.raw()->len;
    // Example: a 40-byte document with padTo 100 gets 50 bytes of pad, since the element adds 10 +
    // 50 and the total becomes 100. A padTo of 50 or less adds nothing.
    if (script.padTo > size + 10) {
        std::vector<uint8_t> pad(script.padTo - size - 10, 0x55);
        b.binary("pad", pad.data(), static_cast<uint32_t>(pad.size()));
    }
    conn.sendAfter(sms::makeMsg(b.finish()), script.delayMs);
}

void SimServer::handleFrame(SimConnection& conn, const sms::KelMsgPtr& frame) {
    const bson_t* doc = frame->document();
    // A null document means the payload did not hold a valid document; the frame is logged and
    // gets no answer.
    if (doc == nullptr) {
        log("conn " + std::to_string(conn.id()) + ": frame without a valid document");
        return;
    }
    // A missing fcode or sn is recorded as -1. The document is copied so the request outlives the
    // frame.
    SimRequest req{conn.id(), sms::int32Of(doc, "fcode").value_or(-1), sms::int32Of(doc, "sn").value_or(-1),
                   sms::adoptDoc(bson_copy(doc))};
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Requests are recorded before dispatch, including those with fcodes no handler serves.
        if (config_.recordRequests) {
            requests_.push_back(req);
        }
        auto it = handlers_.find(req.fcode);
        if (it != handlers_.end()) {
            handler = it->second;
        }
    }
    if (logging_) {
        log("conn " + std::to_string(conn.id()) + ": fcode " + std::to_string(req.fcode) + " sn " +
            std::to_string(req.sn));
    }
    // A registered handler overrides the built-in one for its fcode, login included.
    if (handler) {
        return handler(conn, req);
    }
    switch (req.fcode) {
        case sms::FC_LOGIN:
            return handleLogin(conn, req);
        case sms::FC_HEARTBEAT:
            // With heartbeat answers off, a heartbeat gets no reply at all. A heartbeat reply
            // never goes through answer, so scripts do not apply to it.
            if (current(&SimConfig::heartbeatAnswers)) {
                conn.send(sms::makeMsg(sms::heartbeatDoc(req.sn)));
            }
            return;
        case sms::FC_DB_INFO:
            return handleDb(conn, req);
        case sms::FC_FIND_BY_DEVICE:
        case sms::FC_FIND_BY_ID:
            return handleFind(conn, req);
        case sms::FC_PTZ_BY_DEVICE:
        case sms::FC_PTZ_BY_ID:
            return handlePtz(req);
        case sms::FC_LIVE_BY_DEVICE:
        case sms::FC_LIVE_BY_ID:
            return handleLive(conn, req);
        case sms::FC_PLAYBACK_BY_DEVICE:
        case sms::FC_PLAYBACK_BY_ID:
            return handlePlayback(conn, req);
        default:
            return;  // not served (yet)
    }
}

void SimServer::handleLogin(SimConnection& conn, const SimRequest& req) {
    // Each current call takes the lock on its own, so a change made between the three reads can be
    // seen by only some of them.
    const std::vector<SimUser> users = current(&SimConfig::users);
    const int32_t badLoginCode = current(&SimConfig::badLoginCode);
    const int32_t refuseLogin = current(&SimConfig::refuseLogin);
    const std::string user = sms::textOf(req.doc->get(), "username");
    const std::string password = sms::textOf(req.doc->get(), "password");
    int32_t code = badLoginCode;
    for (const SimUser& u : users) {
        if (u.name == user && u.password == password) {
            code = 0;
        }
    }
    // refuseLogin wins over matching credentials. Example: refuseLogin 7 answers 7 even to a
    // correct user and password.
    if (refuseLogin != 0) {
        code = refuseLogin;
    }
    if (code == 0) {
        conn.setLoggedIn();
        ++logins_;
    }
    answer(conn, req.fcode, req.sn, code);
}

void SimServer::handleDb(SimConnection& conn, const SimRequest& req) {
    const SimDb db = current(&SimConfig::db);
    // The body captures db by reference, which works because answer calls it before returning.
    answer(conn, req.fcode, req.sn, 0, [&db](DocBuilder& b) {
        b.text("dbaddr", db.addr).text("dbname", db.name).text("dbpassword", db.password);
        if (db.portAsInt32) {
            // The stored text is parsed back to a number, for example "1433" to int32 1433.
            b.i32("dbport", static_cast<int32_t>(std::stol(db.port)));
        } else {
            b.text("dbport", db.port);
        }
        b.text("dbusername", db.user);
    });
}

void SimServer::handleFind(SimConnection& conn, const SimRequest& req) {
    const std::vector<SimRecord> records = current(&SimConfig::records);
    answer(conn, req.fcode, req.sn, 0, [&records](DocBuilder& b) {
        bson_t list;
        // Array entries take the keys "0", "1" and so on, as BSON arrays need.
        bson_append_array_begin(b.raw(), "filelist", -1, &list);
        for (std::size_t i = 0; i < records.size(); ++i) {
            const SimRecord& r = records[i];
            const std::string key = std::to_string(i);
            bson_t entry;
            bson_append_document_begin(&list, key.c_str(), -1, &entry);
            // An int32 size is the malformed entry a test asks for; otherwise size goes out as
            // int64.
            if (r.sizeAsInt32) {
                bson_append_int32(&entry, "size", -1, static_cast<int32_t>(r.size));
            } else {
                bson_append_int64(&entry, "size", -1, r.size);
            }
            bson_append_utf8(&entry, "st", -1, r.st.c_str(), -1);
            bson_append_utf8(&entry, "et", -1, r.et.c_str(), -1);
            bson_append_document_end(&list, &entry);
        }
        bson_append_array_end(b.raw(), &list);
    });
}

void SimServer::handlePtz(const SimRequest& req) {
    const bson_t* doc = req.doc->get();
    // PTZ requests are only recorded for tests to inspect. No answer is sent.
    SimPtz ptz{req.fcode,
               sms::textOf(doc, "chnlid"),
               sms::textOf(doc, "devtype"),
               sms::textOf(doc, "devaddr"),
               sms::textOf(doc, "chnlname"),
               sms::int32Of(doc, "ptzcmd").value_or(0),
               sms::int32Of(doc, "ptzparam").value_or(0)};
    std::lock_guard<std::mutex> lock(mutex_);
    ptz_.push_back(ptz);
}

}  // namespace smssim

namespace smssim {

// A refused request answers -1, as the client reports its own failures; the
// reason goes to the log.
namespace {
const int32_t kRefused = -1;
}

// By-id fcodes look the "chnlid" up in the configured channels and take the whole device from
// there. By-device fcodes read the device type, channel and address from the request itself.
// streammode defaults to 0 in both.
bool SimServer::deviceOf(const SimRequest& req, DeviceKey* key, SimChannel* configured, std::string* reason) const {
    const bson_t* doc = req.doc->get();
    key->mode = sms::int32Of(doc, "streammode").value_or(0);
    if (req.fcode == sms::FC_LIVE_BY_ID || req.fcode == sms::FC_PLAYBACK_BY_ID) {
        const std::string id = sms::textOf(doc, "chnlid");
        const std::map<std::string, SimChannel> channels = current(&SimConfig::channels);
        auto it = channels.find(id);
        if (it == channels.end()) {
            *reason = "no channel \"" + id + "\"";
            return false;
        }
        *configured = it->second;
        key->type = configured->devtype;
        key->addr = configured->addr;
        key->user = configured->user;
        key->password = configured->password;
        key->chan = configured->chan;
        return true;
    }
    key->type = sms::textOf(doc, "devtype");
    key->chan = sms::textOf(doc, "chnlname");
    // The device address must split into address, user and password, or the request is refused
    // with that reason.
    if (!splitDevAddr(sms::textOf(doc, "devaddr"), key)) {
        *reason = "\"devaddr\" is not address@user:password";
        return false;
    }
    return true;
}

void SimServer::answerStream(SimConnection& conn, const SimRequest& req, int32_t code, boost::shared_ptr<void> stream,
                             const std::string& what) {
    AnswerScript script;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = config_.answers.find(req.fcode);
        if (it != config_.answers.end()) {
            script = it->second;
        }
    }
    // The script is read here only to predict what answer will send. Example: code 0 with a
    // scripted retcode 5 answers 5 and starts no stream.
    const int32_t answered = script.retcodeSet ? script.retcode : code;
    // a stream the client refuses or never hears of sends nothing
    const bool streaming =
        code == 0 && answered == 0 && !script.rawSet && script.delayMs >= 0 && script.fault == RetcodeFault::None;
    // Whenever the stream does not start, the stream handle is simply not kept and is released on
    // return.
    log("conn " + std::to_string(conn.id()) + ": " + what +
        (streaming ? "" : " refused with " + std::to_string(answered)));
    // answer receives the computed code and applies the same script again itself.
    answer(conn, req.fcode, req.sn, code);
    if (streaming) {
        // The limits and faults come from the configuration as it is now, so changes affect only
        // streams that start later.
        conn.startStream(std::move(stream), current(&SimConfig::relay), current(&SimConfig::streamFaults));
    }
}

void SimServer::handleLive(SimConnection& conn, const SimRequest& req) {
    DeviceKey key;
    SimChannel configured;
    std::string reason;
    if (!deviceOf(req, &key, &configured, &reason)) {
        return answerStream(conn, req, kRefused, nullptr, "live " + reason);
    }
    boost::shared_ptr<void> subscription;
    // The subscription handle goes to the connection only if answerStream starts the stream. A
    // non-zero code comes with the reason, which goes into the log.
    const int32_t code = hub_.subscribe(conn.shared_from_this(), key, &subscription, &reason);
    const RelayStats stats = hub_.stats();
    answerStream(conn, req, code, subscription,
                 "live " + key.describe() + (code == 0 ? "" : ": " + reason) + " (device channels open " +
                     std::to_string(stats.openChannels) + ", opened " + std::to_string(stats.opens) + ")");
}

void SimServer::handlePlayback(SimConnection& conn, const SimRequest& req) {
    DeviceKey key;
    SimChannel configured;
    std::string reason;
    if (!deviceOf(req, &key, &configured, &reason)) {
        return answerStream(conn, req, kRefused, nullptr, "playback " + reason);
    }
    const std::string st = sms::textOf(req.doc->get(), "st");
    const std::string et = sms::textOf(req.doc->get(), "et");
    const std::string what = "playback " + key.describe() + " from \"" + st + "\" to \"" + et + "\"";
    const boost::optional<OV::DevTime> start = parseTimeText(st);
    const boost::optional<OV::DevTime> end = parseTimeText(et);
    // Both times must parse; a refused request answers kRefused and is never subscribed to a
    // device.
    if (!start || !end) {
        return answerStream(conn, req, kRefused, nullptr, what + ": times are not YYYY-MM-DD hh:mm:ss");
    }
    try {
        boost::shared_ptr<void> feed;
        // A configured playback file takes precedence over the device's own playback.
        if (!configured.playbackFile.empty()) {
            feed = startFilePlayback(conn.shared_from_this(), configured.playbackFile, configured.playbackType);
        } else {
            // The core is started before a device playback is opened through it.
            hub_.startCore();
            feed = startDevicePlayback(conn.shared_from_this(), key, *start, *end);
        }
        answerStream(conn, req, 0, feed, what);
    } catch (const OV::ovnexception& e) {
        answerStream(conn, req, kRefused, nullptr, what + ": " + e.message() + " (" + std::to_string(e.code()) + ")");
    } catch (const std::exception& e) {
        answerStream(conn, req, kRefused, nullptr, what + ": " + e.what());
    }
}

}  // namespace smssim

/*
 * Runs one accept thread for the listener and one serve thread per connection. Each serve thread
 * reads framed BSON requests, records them in seen_ and answers each one. An accepted stream
 * request also starts a sender thread on the same connection, and that thread shares the
 * connection's write mutex with serve so whole messages never interleave. mutex_ guards fds_,
 * threads_, seen_ and the frame settings.
 */
#include "fake_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "bson_fields.h"
#include "data_msg.h"
#include "frame_header.h"
#include "kel_documents.h"

namespace sms {
namespace test {
namespace {

// The loop gathers exactly n bytes across short reads; a closed peer (0) or an error ends it with
// false.
bool readAll(int fd, uint8_t* p, std::size_t n) {
    while (n > 0) {
        const ssize_t got = ::recv(fd, p, n, 0);
        if (got <= 0) {
            return false;
        }
        p += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

bool writeAll(int fd, const uint8_t* p, std::size_t n) {
    while (n > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the process.
        const ssize_t put = ::send(fd, p, n, MSG_NOSIGNAL);
        if (put <= 0) {
            return false;
        }
        p += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace

MediaFrame mediaFrame(int32_t st, int64_t pts, std::size_t size, uint8_t seed) {
    MediaFrame f{st, pts, std::vector<uint8_t>(size)};
    for (std::size_t i = 0; i < size; ++i) {
        // The bytes are seed + 7i modulo 256, so seed 1 gives 1, 8, 15, and so on.
        f.d[i] = static_cast<uint8_t>(seed + i * 7);
    }
    return f;
}

uint16_t FakeRelay::start(uint16_t port) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 64) != 0) {
        ::close(listener_);
        listener_ = -1;
        // 0 means failure; a real bound port is never 0.
        return 0;
    }
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    running_ = true;
    spawn([this] { acceptLoop(); });
    return port_;
}

void FakeRelay::stop() {
    // running_ is cleared first, so the loops stop at their next check. The shutdown and
    // dropConnections then wake the threads blocked in accept or recv.
    running_ = false;
    if (listener_ >= 0) {
        ::shutdown(listener_, SHUT_RDWR);
    }
    dropConnections();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The threads are joined outside the lock because acceptLoop and serve take mutex_
        // themselves.
        threads.swap(threads_);
    }
    for (auto& t : threads) {
        t.join();
    }
    if (listener_ >= 0) {
        ::close(listener_);
        listener_ = -1;
    }
}

void FakeRelay::spawn(std::function<void()> f) {
    std::lock_guard<std::mutex> lock(mutex_);
    threads_.emplace_back(std::move(f));
}

void FakeRelay::setFrames(std::vector<MediaFrame> frames, bool loop, int pauseMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    frames_ = std::move(frames);
    loop_ = loop;
    pauseMs_ = pauseMs;
}

void FakeRelay::dropConnections() {
    std::lock_guard<std::mutex> lock(mutex_);
    // This only shuts the sockets down; each serve thread erases and closes its own fd.
    for (int fd : fds_) {
        ::shutdown(fd, SHUT_RDWR);
    }
}

std::vector<SeenRequest> FakeRelay::requests(int32_t fcode) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<SeenRequest> out;
    for (const auto& r : seen_) {
        if (r.fcode == fcode) {
            out.push_back(r);
        }
    }
    return out;
}

std::size_t FakeRelay::openConnections() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fds_.size();
}

// cond is polled every 5 ms, and false is returned only once the deadline has passed with cond
// still false.
bool FakeRelay::waitFor(const std::function<bool()>& cond, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void FakeRelay::acceptLoop() {
    while (running_) {
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0) {
            return;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Checking running_ again under the lock stop uses means a connection accepted during
            // stop is closed here instead of getting a thread stop might not join.
            if (!running_) {
                ::close(fd);
                return;
            }
            fds_.insert(fd);
            threads_.emplace_back([this, fd] { serve(fd); });
        }
    }
}

bool FakeRelay::sendDoc(int fd, std::mutex& writing, const BsonDocPtr& doc) {
    const KelMsgPtr msg = makeMsg(doc);
    // The lock covers every range of one message, so an answer and a frame never mix on the
    // socket.
    std::lock_guard<std::mutex> lock(writing);
    for (const auto& range : msg->outputRanges()) {
        if (!writeAll(fd, static_cast<const uint8_t*>(range.data()), range.size())) {
            return false;
        }
    }
    return true;
}

void FakeRelay::serve(int fd) {
    auto writing = std::make_shared<std::mutex>();
    std::vector<std::thread> senders;
    uint8_t header[kHeaderSize];
    while (readAll(fd, header, sizeof header)) {
        const uint32_t length = decodeLength(header);
        // A bad magic or an out-of-range length ends the connection; there is no attempt to
        // resynchronise.
        if (!hasMagic(header) || !lengthInRange(length)) {
            break;
        }
        auto msg = std::make_shared<DataMsg>(length);
        if (!readAll(fd, msg->payloadArea(), length) || msg->document() == nullptr) {
            break;
        }
        // A missing fcode or sn is recorded and echoed as -1.
        const int32_t fcode = int32Of(msg->document(), "fcode").value_or(-1);
        const int32_t sn = int32Of(msg->document(), "sn").value_or(-1);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            seen_.push_back(SeenRequest{fcode, sn, adoptDoc(bson_copy(msg->document()))});
        }
        DocBuilder answer;
        answer.i32("fcode", fcode).i32("sn", sn);
        const bool stream = fcode == FC_LIVE_BY_DEVICE || fcode == FC_LIVE_BY_ID || fcode == FC_PLAYBACK_BY_DEVICE ||
                            fcode == FC_PLAYBACK_BY_ID;
        const int32_t code = stream ? streamAnswer_.load() : 0;
        // Heartbeat answers carry only fcode and sn.
        if (fcode != FC_HEARTBEAT) {
            answer.i32("retcode", code);
        }
        if (fcode == FC_FIND_BY_DEVICE || fcode == FC_FIND_BY_ID) {
            bson_t list;
            bson_append_array_begin(answer.raw(), "filelist", -1, &list);
            bson_append_array_end(answer.raw(), &list);
        }
        if (!sendDoc(fd, *writing, answer.finish())) {
            break;
        }
        if (stream && code == 0) {
            // Every accepted stream request starts its own sender, so repeated requests on one
            // connection send interleaved frame sequences.
            senders.emplace_back([this, fd, writing] { sendFrames(fd, writing); });
        }
    }
    ::shutdown(fd, SHUT_RDWR);
    // The shutdown above makes the senders' writes fail, so these joins end.
    for (auto& t : senders) {
        t.join();
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        fds_.erase(fd);
    }
    ::close(fd);
}

void FakeRelay::sendFrames(int fd, const std::shared_ptr<std::mutex>& writing) {
    std::vector<MediaFrame> frames;
    bool loop;
    int pauseMs;
    {
        // The settings are copied once, so a later setFrames affects only streams started after
        // it.
        std::lock_guard<std::mutex> lock(mutex_);
        frames = frames_;
        loop = loop_;
        pauseMs = pauseMs_;
    }
    do {
        for (const auto& f : frames) {
            DocBuilder doc;
            doc.i32("fcode", FC_MEDIA).i32("t", 1).i64("pts", f.pts).i32("st", f.st);
            doc.binary("d", f.d.data(), static_cast<uint32_t>(f.d.size()));
            if (!running_ || !sendDoc(fd, *writing, doc.finish())) {
                return;
            }
            if (pauseMs > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            }
        }
    } while (loop && running_);
}

}  // namespace test
}  // namespace sms

/*
 * Implements WireClient over one blocking loopback TCP socket. send frames a BSON document behind
 * its header, and next reads a header and then its payload through readAll, which polls before
 * each recv so a silent server ends in a timeout. exchange and login pair one send with the next
 * frame, media skips frames until one with a media fcode, and endsWithin uses timedOut_ to tell a
 * closed connection from silence. A failed socket or connect leaves fd_ at -1, and every call then
 * returns at once without touching the network.
 */
#include "wire_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "bson_fields.h"
#include "frame_header.h"
#include "kel_documents.h"

namespace smssimtest {

WireClient::WireClient(uint16_t port, int receiveBuffer) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) {
        return;
    }
    // The buffer is set before connect, so it is already small when the server starts sending.
    if (receiveBuffer > 0) {
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // A refused connect closes the socket, so connected() reports false.
        close();
    }
}

WireClient::~WireClient() {
    close();
}

void WireClient::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool WireClient::send(const sms::BsonDocPtr& doc) {
    if (fd_ < 0) {
        return false;
    }
    // Header and document are built in one buffer so the loop below can send the frame in pieces.
    std::vector<uint8_t> frame(sms::kHeaderSize + doc->get()->len);
    sms::encodeHeader(frame.data(), doc->get()->len);
    std::copy(bson_get_data(doc->get()), bson_get_data(doc->get()) + doc->get()->len, frame.begin() + sms::kHeaderSize);
    std::size_t done = 0;
    while (done < frame.size()) {
        // MSG_NOSIGNAL makes a send on a connection the server closed return an error instead of
        // raising SIGPIPE and ending the test process.
        const ssize_t n = ::send(fd_, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool WireClient::readAll(uint8_t* into, std::size_t size, int timeoutMs) {
    std::size_t done = 0;
    while (done < size) {
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, timeoutMs);
        // The timeout applies to each poll, not the whole read, so a slow trickle of bytes can
        // take longer than timeoutMs in all.
        if (ready == 0) {
            timedOut_ = true;
            return false;
        }
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        const ssize_t n = ::recv(fd_, into + done, size - done, 0);
        // recv returning 0 means the server closed the connection; part of the frame may already
        // be in `into`.
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

sms::BsonDocPtr WireClient::next(int timeoutMs) {
    // Cleared on every call, so timedOut_ describes only the latest read.
    timedOut_ = false;
    if (fd_ < 0) {
        return nullptr;
    }
    uint8_t header[sms::kHeaderSize];
    // Magic and length are checked before any allocation, so a garbage header never sizes the
    // payload buffer.
    if (!readAll(header, sizeof header, timeoutMs) || !sms::hasMagic(header) ||
        !sms::lengthInRange(sms::decodeLength(header))) {
        return nullptr;
    }
    std::vector<uint8_t> payload(sms::decodeLength(header));
    if (!readAll(payload.data(), payload.size(), timeoutMs)) {
        return nullptr;
    }
    bson_t* doc = bson_new_from_data(payload.data(), payload.size());
    return doc != nullptr ? sms::adoptDoc(doc) : nullptr;
}

int32_t WireClient::exchange(const sms::BsonDocPtr& request) {
    if (!send(request)) {
        return -1000;
    }
    const sms::BsonDocPtr answer = next();
    // A failed send, a missing answer and an answer without "retcode" all give -1000.
    return answer ? sms::int32Of(answer->get(), "retcode").value_or(-1000) : -1000;
}

int32_t WireClient::login(const std::string& user, const std::string& password) {
    return exchange(sms::loginDoc(1, user, password));
}

boost::optional<Media> WireClient::media(int timeoutMs) {
    for (;;) {
        const sms::BsonDocPtr doc = next(timeoutMs);
        if (!doc) {
            return boost::none;
        }
        const int32_t fcode = sms::int32Of(doc->get(), "fcode").value_or(-1);
        // Answers and other documents are skipped, and each skip starts a fresh timeout for the
        // next frame.
        if (fcode != sms::FC_MEDIA && fcode != sms::FC_MEDIA_ALT) {
            continue;
        }
        Media m;
        m.fcode = fcode;
        m.t = sms::int32Of(doc->get(), "t").value_or(-1);
        m.st = sms::int32Of(doc->get(), "st").value_or(-1);
        m.pts = sms::int64Of(doc->get(), "pts").value_or(-1);
        // A frame without "d" leaves the payload empty, just as other missing fields become -1.
        if (const auto d = sms::binaryOf(doc->get(), "d")) {
            m.d.assign(d->data, d->data + d->len);
        }
        return m;
    }
}

bool WireClient::endsWithin(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Each next() may wait the whole timeoutMs, so a frame arriving just before the deadline can
    // stretch the wait to nearly twice timeoutMs; false comes from silence or from frames still
    // arriving.
    while (std::chrono::steady_clock::now() < deadline) {
        if (!next(timeoutMs)) {
            return !timedOut_;
        }
    }
    return false;  // frames kept coming
}

}  // namespace smssimtest

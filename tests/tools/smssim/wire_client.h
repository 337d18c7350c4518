#pragma once

// A client of the simulated server on a plain blocking socket, speaking the
// wire format the way the client library does, with nothing of the library's
// own: frames read one by one, so a test sees exactly what the server sent.
// Every read gives up after a while: a test that waits for nothing fails
// instead of hanging.

#include <cstdint>
#include <string>
#include <vector>

#include <boost/optional.hpp>

#include "bson_msg.h"

namespace smssimtest {

struct Media {
    int32_t fcode;
    int32_t t;
    int32_t st;
    int64_t pts;
    std::vector<uint8_t> d;
};

class WireClient {
public:
    // receiveBuffer > 0 shrinks the socket's receive buffer (a slow client's
    // backlog then stays in the server)
    explicit WireClient(uint16_t port, int receiveBuffer = 0);
    ~WireClient();
    WireClient(const WireClient&) = delete;
    WireClient& operator=(const WireClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    bool send(const sms::BsonDocPtr& doc);
    // The next frame's document; none at the end of the connection, on a
    // broken frame or after `timeoutMs` without one.
    sms::BsonDocPtr next(int timeoutMs = 20000);
    // Sends the request and reads the next frame as its answer: its
    // "retcode", or -1000 without an answer.
    int32_t exchange(const sms::BsonDocPtr& request);
    int32_t login(const std::string& user = "admin", const std::string& password = "12345");
    // The next media frame (other frames are passed over).
    boost::optional<Media> media(int timeoutMs = 20000);
    // true when the server has closed the connection (the next read ends)
    bool endsWithin(int timeoutMs);
    void close();

private:
    bool readAll(uint8_t* into, std::size_t size, int timeoutMs);

    int fd_ = -1;
    bool timedOut_ = false;
};

}  // namespace smssimtest

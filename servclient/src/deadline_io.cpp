/*
 * Runs a connect, or one request/answer exchange, on the socket's executor while a thread that is
 * not the socket's own waits with a deadline. A Completion, shared through a shared_ptr, is where
 * the two meet: handlers call finish, and the caller calls waitFor. On timeout the caller posts a
 * close to the socket's executor. That ends any pending operation, whose handler then finds the
 * Completion already finished. asyncExchange chains a write, a fixed-size header read and a
 * payload read, and each handler holds the buffers it needs.
 */
#include "deadline_io.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/make_shared.hpp>

#include "data_msg.h"

namespace sms {
namespace {

using boost::system::error_code;

// Shared by the waiting caller and the handlers; whichever finishes first wins.
struct Completion {
    std::mutex mutex;
    std::condition_variable done;
    // Once set, finished never changes back, and from then on ok and answer stay fixed.
    bool finished = false;
    bool ok = false;
    KelMsgPtr answer;

    void finish(bool success, KelMsgPtr msg = KelMsgPtr()) {
        std::lock_guard<std::mutex> lock(mutex);
        // A late or repeated finish is ignored. This is how a handler that fires after the
        // deadline is kept from changing the outcome.
        if (finished) {
            return;
        }
        finished = true;
        ok = success;
        answer = std::move(msg);
        done.notify_all();
    }

    // True when finished in time; otherwise marks it finished (late handlers
    // change nothing) and the caller closes the socket.
    bool waitFor(int64_t timeoutMs) {
        std::unique_lock<std::mutex> lock(mutex);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // The loop re-checks finished after each wakeup, including spurious ones. A timeout that
        // races with a finish that has already landed counts as success.
        while (!finished) {
            if (done.wait_until(lock, deadline) == std::cv_status::timeout && !finished) {
                finished = true;
                ok = false;
                return false;
            }
        }
        return true;
    }
};

void closeOnItsThread(const SocketPtr& sock) {
    // The close runs on the socket's own executor rather than on the caller's thread, so it does
    // not run alongside the socket's handlers.
    boost::asio::post(sock->get_executor(), [sock] {
        error_code ignored;
        sock->close(ignored);
    });
}

}  // namespace

void noDelay(boost::asio::ip::tcp::socket& sock) {
    error_code ignored;
    sock.set_option(boost::asio::ip::tcp::no_delay(true), ignored);
}

bool connectWithin(const SocketPtr& sock, const boost::asio::ip::tcp::endpoint& endpoint, int64_t timeoutMs) {
    auto state = boost::make_shared<Completion>();
    // async_connect is started on the executor as well. The caller only waits.
    boost::asio::post(sock->get_executor(), [sock, endpoint, state] {
        sock->async_connect(endpoint, [sock, state](const error_code& ec) {
            if (!ec) {
                // noDelay is set before finish, so the caller never sees a connected socket that
                // is still without it.
                noDelay(*sock);
            }
            state->finish(!ec);
        });
    });
    if (!state->waitFor(timeoutMs)) {
        closeOnItsThread(sock);
        return false;
    }
    // This is false when the connect failed before the deadline.
    return state->ok;
}

void asyncExchange(const SocketPtr& sock, const KelMsgPtr& request, ExchangeDone done) {
    // the handlers own what the pending operations read into and write from,
    // so a caller that gave up cannot leave them with freed memory
    auto header = boost::make_shared<std::array<uint8_t, kHeaderSize>>();
    boost::asio::async_write(
        *sock, request->outputRanges(), [sock, request, header, done](const error_code& ec, std::size_t) {
            if (ec) {
                return done(KelMsgPtr());
            }
            boost::asio::async_read(
                *sock, boost::asio::buffer(*header), [sock, header, done](const error_code& ec, std::size_t) {
                    // The header is decoded only after a successful read; otherwise the length is
                    // 0.
                    const uint32_t length = ec ? 0 : decodeLength(header->data());
                    // The length is checked before anything is allocated, so an out-of-range
                    // header never sizes a buffer.
                    if (ec || !lengthInRange(length)) {
                        return done(KelMsgPtr());
                    }
                    // The answer object owns its payload area, and the last handler captures it so
                    // the area outlives the read.
                    auto answer = boost::make_shared<DataMsg>(length);
                    boost::asio::async_read(*sock, boost::asio::buffer(answer->payloadArea(), length),
                                            [answer, done](const error_code& ec, std::size_t) {
                                                done(ec ? KelMsgPtr() : KelMsgPtr(answer));
                                            });
                });
        });
}

KelMsgPtr exchangeWithin(const SocketPtr& sock, const KelMsgPtr& request, int64_t timeoutMs) {
    auto state = boost::make_shared<Completion>();
    boost::asio::post(sock->get_executor(), [sock, request, state] {
        // A null answer counts as a failure.
        asyncExchange(sock, request, [state](const KelMsgPtr& answer) { state->finish(bool(answer), answer); });
    });
    if (!state->waitFor(timeoutMs)) {
        closeOnItsThread(sock);
        return KelMsgPtr();
    }
    return state->ok ? state->answer : KelMsgPtr();
}

}  // namespace sms

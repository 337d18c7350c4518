#pragma once

// The reference side of a network benchmark: a TCP server on a free loopback
// port with one blocking thread per connection, each running serve(socket)
// until it returns (the client went away). Plain blocking sockets, so that
// what a benchmark compares against costs as little as the system allows.
// Destroying the server wakes its acceptor and joins every thread, so the
// owner declares it after whatever serve() reads.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/ip/tcp.hpp>

namespace ovbench {

class LoopbackServer {
public:
    typedef std::function<void(boost::asio::ip::tcp::socket&)> Serve;

    explicit LoopbackServer(Serve serve)
        : serve_(std::move(serve)),
          acceptor_(io_, boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)) {
        thread_ = std::thread([this] { acceptLoop(); });
    }
    ~LoopbackServer() {
        stopping_ = true;
        // wake the acceptor with one last connection
        boost::system::error_code ignored;
        boost::asio::ip::tcp::socket poke(io_);
        poke.connect(acceptor_.local_endpoint(), ignored);
        thread_.join();
        for (auto& t : connections_) {
            t.join();
        }
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    uint16_t port() const { return acceptor_.local_endpoint().port(); }
    std::string address() const { return "127.0.0.1:" + std::to_string(port()); }

private:
    void acceptLoop() {
        while (!stopping_) {
            auto sock = std::make_shared<boost::asio::ip::tcp::socket>(io_);
            boost::system::error_code ec;
            acceptor_.accept(*sock, ec);
            if (ec || stopping_) {
                return;
            }
            sock->set_option(boost::asio::ip::tcp::no_delay(true));
            connections_.emplace_back([this, sock] { serve_(*sock); });
        }
    }

    const Serve serve_;
    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::vector<std::thread> connections_;
};

}  // namespace ovbench

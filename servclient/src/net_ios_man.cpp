#include "net_ios_man.h"

#include <boost/make_shared.hpp>

namespace sms {

void runIoService(boost::asio::io_context& io) {
    for (;;) {
        try {
            io.run();
            return;
        } catch (...) {
        }
    }
}

void joinPoolThreads(std::vector<std::thread>& threads) {
    const std::thread::id self = std::this_thread::get_id();
    for (std::thread& t : threads) {
        if (t.get_id() == self) {
            // A pool stopped from one of its own handlers: that thread cannot
            // wait for itself. It leaves its loop once the handler returns,
            // and keeps the service it runs alive until then.
            t.detach();
        } else if (t.joinable()) {
            t.join();
        }
    }
    threads.clear();
}

NetIosMan::NetIosMan(std::size_t count) {
    if (count == 0) {
        count = std::thread::hardware_concurrency();
    }
    if (count == 0) {
        count = 1;
    }
    for (std::size_t i = 0; i < count; ++i) {
        auto io = boost::make_shared<boost::asio::io_context>(1);
        guards_.push_back(boost::make_shared<Guard>(io->get_executor()));
        services_.push_back(io);
        threads_.emplace_back([io] { runIoService(*io); });
    }
}

NetIosMan::~NetIosMan() {
    stop();
}

IoContextPtr NetIosMan::next() {
    return services_[(counter_.fetch_add(1) + 1) % services_.size()];
}

void NetIosMan::stop() {
    if (stopped_) {
        return;
    }
    stopped_ = true;
    guards_.clear();
    for (const IoContextPtr& io : services_) {
        io->stop();
    }
    joinPoolThreads(threads_);
}

}  // namespace sms

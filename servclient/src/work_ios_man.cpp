/*
 * Starts count_ threads that all run one shared io_context, which a work guard keeps from
 * returning while idle; stop drops the guard, stops the service and joins the threads.
 */
#include "work_ios_man.h"

#include <algorithm>

#include <boost/make_shared.hpp>

namespace sms {

WorkIosMan::WorkIosMan(std::size_t threads) : service_(boost::make_shared<boost::asio::io_context>()), count_(threads) {
    if (count_ == 0) {
        // Example: 4 processors give max(8, 4) x 3 = 24 threads, and 16 processors give 48.
        count_ = std::max<std::size_t>(8, std::thread::hardware_concurrency()) * 3;
    }
    guard_ = boost::make_shared<Guard>(service_->get_executor());
    IoContextPtr io = service_;
    for (std::size_t i = 0; i < count_; ++i) {
        threads_.emplace_back([io] { runIoService(*io); });
    }
}

WorkIosMan::~WorkIosMan() {
    stop();
}

void WorkIosMan::stop() {
    if (stopped_) {
        return;
    }
    stopped_ = true;
    guard_.reset();
    service_->stop();
    joinPoolThreads(threads_);
}

}  // namespace sms

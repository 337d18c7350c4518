// The thread pools behind the sessions: a pool may be stopped from inside one
// of its own handlers (an application that ends the library from a callback)
// without waiting for itself and without taking the process down.

#include <future>
#include <memory>

#include <gtest/gtest.h>
#include <boost/asio/post.hpp>

#include "net_ios_man.h"
#include "work_ios_man.h"

namespace {

// Stops the pool from a handler it runs; the promise holds what stop() did.
template <class Pool>
void stopFromInside(Pool& pool, const sms::IoContextPtr& service) {
    auto stopped = std::make_shared<std::promise<bool>>();
    std::future<bool> done = stopped->get_future();
    boost::asio::post(*service, [&pool, stopped] {
        try {
            pool.stop();
            stopped->set_value(true);
        } catch (...) {
            stopped->set_value(false);
        }
    });
    EXPECT_TRUE(done.get()) << "stop() threw on a pool thread";
}

TEST(IosPools, AWorkerPoolStopsFromItsOwnHandler) {
    auto pool = std::make_unique<sms::WorkIosMan>(3);
    stopFromInside(*pool, pool->service());
    pool.reset();  // the second stop has nothing left to do
}

TEST(IosPools, ANetworkPoolStopsFromItsOwnHandler) {
    auto pool = std::make_unique<sms::NetIosMan>(2);
    stopFromInside(*pool, pool->next());
    pool.reset();
}

}  // namespace

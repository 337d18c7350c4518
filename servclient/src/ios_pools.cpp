/*
 * Keeps one process-wide network pool and one work pool behind a single mutex. startPools creates
 * only whichever pool is missing, so a second call creates nothing; stopPools takes both out
 * before stopping them, and the getters throw once they are gone, so callers must run between a
 * start and a stop.
 */
#include "ios_pools.h"

#include <mutex>
#include <stdexcept>

namespace sms {
namespace {

std::mutex g_mutex;
boost::shared_ptr<NetIosMan> g_net;
boost::shared_ptr<WorkIosMan> g_work;

}  // namespace

void startPools() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_work) {
        g_work.reset(new WorkIosMan());
    }
    if (!g_net) {
        g_net.reset(new NetIosMan());
    }
}

void stopPools() {
    boost::shared_ptr<NetIosMan> net;
    boost::shared_ptr<WorkIosMan> work;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // From this point the getters already throw, while the pools themselves are stopped
        // without the lock.
        net.swap(g_net);
        work.swap(g_work);
    }
    // joined outside the mutex: a thread being joined may still ask for a pool
    if (net) {
        net->stop();
    }
    if (work) {
        work->stop();
    }
}

bool poolsRunning() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_net && g_work;
}

boost::shared_ptr<NetIosMan> netIosMan() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_net) {
        throw std::runtime_error("management-server client not initialised");
    }
    return g_net;
}

boost::shared_ptr<WorkIosMan> workIosMan() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_work) {
        throw std::runtime_error("management-server client not initialised");
    }
    return g_work;
}

}  // namespace sms

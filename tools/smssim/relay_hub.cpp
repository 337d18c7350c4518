/*
 * Keeps one RelaySource per DeviceKey in a mutex-guarded map, shared by every connection
 * subscribing to that key, and keeps the core initialised through a CoreUse made on first use.
 * subscribe hands back a handle whose deleter calls release; the last release of a source removes
 * it from the map and closes it. closeAll empties the map and closes every source, so handles
 * released later find no entry.
 */
#include "relay_hub.h"

#include <exception>

#include <ov/facade.h>
#include <ov/ovnexception.h>
#include <boost/make_shared.hpp>

namespace smssim {

// Init and Fini are paired by the lifetime of this object.
CoreUse::CoreUse() {
    OV::Init();
}

CoreUse::~CoreUse() {
    OV::Fini();
}

RelayHub::~RelayHub() {
    closeAll();
}

int32_t RelayHub::subscribe(const boost::shared_ptr<SimConnection>& conn, const DeviceKey& key,
                            boost::shared_ptr<void>* subscription, std::string* reason) {
    startCore();
    boost::shared_ptr<RelaySource> source;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = sources_.find(key);
        if (it != sources_.end()) {
            source = it->second;
        }
    }
    // An existing source takes the connection directly; the channel is not opened again.
    if (source) {
        source->add(conn);
    } else {
        source = boost::make_shared<RelaySource>(key, conn->executor());
        // The client that opens the channel joins before it starts: its
        // joining step then runs before any frame is shared out, so it gets
        // the stream from its very first byte.
        source->add(conn);
        // On failure the source is closed and never entered in the map; a core exception's reason
        // carries its message and code.
        try {
            source->open();
        } catch (const OV::ovnexception& e) {
            source->close();
            *reason = std::string(e.message()) + " (" + std::to_string(e.code()) + ")";
            return -1;
        } catch (const std::exception& e) {
            source->close();
            *reason = e.what();
            return -1;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        sources_[key] = source;
        ++opens_;
    }
    const uint64_t connection = conn->id();
    // The deleter identifies the connection by id, so release removes only that connection's sink.
    RelayHub* hub = this;
    *subscription = boost::shared_ptr<void>(static_cast<void*>(nullptr),
                                            [hub, source, connection](void*) { hub->release(source, connection); });
    return 0;
}

void RelayHub::startCore() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!core_) {
        core_ = boost::make_shared<CoreUse>();
    }
}

void RelayHub::release(const boost::shared_ptr<RelaySource>& source, uint64_t connection) {
    // remove is true only when the member count reaches zero; while other clients remain the
    // channel stays open.
    if (!source->remove(connection)) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = sources_.find(source->key());
        if (it == sources_.end() || it->second != source) {
            return;  // closed already (closeAll), or replaced after that
        }
        sources_.erase(it);
    }
    // Closed outside the hub's lock, since stopping the channel waits for the device's thread.
    source->close();
}

void RelayHub::closeAll() {
    std::map<DeviceKey, boost::shared_ptr<RelaySource>> all;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        all.swap(sources_);
    }
    for (auto& entry : all) {
        entry.second->close();
    }
}

RelayStats RelayHub::stats() const {
    std::lock_guard<std::mutex> lock(mutex_);
    RelayStats s;
    // Only sources still in the map are counted, so a closed channel's frames leave the totals.
    s.openChannels = sources_.size();
    s.opens = opens_;
    for (const auto& entry : sources_) {
        s.framesIn += entry.second->framesIn();
        s.framesDropped += entry.second->framesDropped();
    }
    return s;
}

}  // namespace smssim

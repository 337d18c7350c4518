#pragma once

// The live channels the server relays: one device channel per (device,
// channel, stream mode), opened through the core for the first client and
// stopped when its last client goes.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include <boost/shared_ptr.hpp>

#include "media_frame.h"
#include "relay_source.h"
#include "sim_connection.h"

namespace smssim {

struct RelayStats {
    std::size_t openChannels = 0;  // device channels running now
    uint64_t opens = 0;            // device channels opened so far
    uint64_t framesIn = 0;         // frames the running channels delivered
    uint64_t framesDropped = 0;    // of those, dropped before the server's thread took them
};

// Starts the core on first use and ends it with the last user.
class CoreUse {
public:
    CoreUse();
    ~CoreUse();
    CoreUse(const CoreUse&) = delete;
    CoreUse& operator=(const CoreUse&) = delete;
};

class RelayHub {
public:
    RelayHub() = default;
    ~RelayHub();
    RelayHub(const RelayHub&) = delete;
    RelayHub& operator=(const RelayHub&) = delete;

    // On the server's thread. Joins the connection to the channel's clients,
    // opening the channel when it has none. 0 and in *subscription what keeps
    // the connection a client (until released), else -1 and *reason.
    int32_t subscribe(const boost::shared_ptr<SimConnection>& conn, const DeviceKey& key,
                      boost::shared_ptr<void>* subscription, std::string* reason);
    // The core, for other users of the devices (playbacks); kept while the
    // hub lives.
    void startCore();
    // Stops every channel; the subscriptions still held then release nothing.
    void closeAll();
    RelayStats stats() const;

private:
    void release(const boost::shared_ptr<RelaySource>& source, uint64_t connection);

    mutable std::mutex mutex_;
    std::map<DeviceKey, boost::shared_ptr<RelaySource>> sources_;
    uint64_t opens_ = 0;
    boost::shared_ptr<CoreUse> core_;
};

}  // namespace smssim

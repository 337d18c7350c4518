#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include <ov/player/player.h>
#include <ov/vendorsim/journal.h>
#include <playctrl/play_m4.h>

namespace playsim {

// One port: its engine, the sound switch and its last error.
struct Port {
    ovplay::Player player;
    std::atomic<bool> sound{false};
    std::atomic<uint32_t> lastError{PLAYM4_NOERROR};
};

// The ports of the process with the journal and the queued failures. A call
// holds its port by a shared pointer, so freeing a port while another thread
// still uses it ends the engine only when that call returns.
class PortTable {
public:
    static PortTable& get();

    vendorsim::Journal& journal() { return journal_; }
    vendorsim::FaultPlan& faults() { return faults_; }

    // The lowest free number, or -1 when all are taken.
    int32_t take();
    bool release(int32_t number);
    std::shared_ptr<Port> find(int32_t number) const;
    int32_t count() const;
    // Last error of a failure that names no taken port.
    std::atomic<uint32_t>& strayError() { return strayError_; }

private:
    PortTable() = default;

    mutable std::mutex mutex_;
    std::shared_ptr<Port> ports_[PLAYM4_MAX_PORTS];
    vendorsim::Journal journal_;
    vendorsim::FaultPlan faults_;
    std::atomic<uint32_t> strayError_{PLAYM4_NOERROR};
};

}  // namespace playsim

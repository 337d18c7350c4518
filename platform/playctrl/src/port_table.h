#pragma once

#include <atomic>
#include <cstdint>

#include <ov/player/player.h>
#include <ov/player/port_table.h>
#include <playctrl/play_m4.h>

namespace playsim {

// One port: its engine, the sound switch and its last error.
struct Port {
    ovplay::Player player;
    std::atomic<bool> sound{false};
    std::atomic<uint32_t> lastError{PLAYM4_NOERROR};
};

// The ports of the process with the journal and the queued failures.
typedef ovplay::PortTable<Port, PLAYM4_MAX_PORTS> PortTable;

}  // namespace playsim

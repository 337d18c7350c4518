#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include <dhplay/dhplay.h>
#include <ov/player/player.h>
#include <ov/player/port_table.h>

namespace dhplaysim {

// One port: its engine, reading DHAV frames, the sound switch and its last
// error.
struct Port {
    Port() { player.setFraming(ovplay::Framing::Dhav); }
    ovplay::Player player;
    std::atomic<bool> sound{false};
    std::atomic<uint32_t> lastError{DHPLAY_NOERROR};
};

typedef ovplay::PortTable<Port, DHPLAY_MAX_PORTS> PortTable;

const ovplay::PortCodes kPortCodes = {DHPLAY_NOERROR, DHPLAY_INJECTED_FAULT, DHPLAY_PARA_OVER};

// Runs one player call on a port (ovplay::portCall with this library's codes).
template <class Result, class Body>
Result portCall(const char* function, int32_t number, const std::string& args, Result okResult, Result failResult,
                Body body) noexcept {
    return ovplay::portCall(PortTable::get(), kPortCodes, function, number, args, okResult, failResult, body);
}

// The usual form: DHPLAY_TRUE or DHPLAY_FALSE.
template <class Body>
int32_t portCall(const char* function, int32_t number, const std::string& args, Body body) {
    return portCall<int32_t>(function, number, args, DHPLAY_TRUE, DHPLAY_FALSE,
                             [&](Port& port, int32_t&) { return body(port); });
}

inline uint32_t orError(bool ok, uint32_t error) {
    return ok ? DHPLAY_NOERROR : error;
}

}  // namespace dhplaysim

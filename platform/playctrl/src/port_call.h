#pragma once

#include <cstdint>
#include <string>

#include "port_table.h"

namespace playsim {

const ovplay::PortCodes kPortCodes = {PLAYM4_NOERROR, PLAYM4_INJECTED_FAULT, PLAYM4_PARA_OVER};

// Runs one player call on a port (ovplay::portCall with PlayCtrl's codes).
template <class Result, class Body>
Result portCall(const char* function, int32_t number, const std::string& args, Result okResult, Result failResult,
                Body body) noexcept {
    return ovplay::portCall(PortTable::get(), kPortCodes, function, number, args, okResult, failResult, body);
}

// The usual form: PLAYM4_TRUE or PLAYM4_FALSE.
template <class Body>
int32_t portCall(const char* function, int32_t number, const std::string& args, Body body) {
    return portCall<int32_t>(function, number, args, PLAYM4_TRUE, PLAYM4_FALSE,
                             [&](Port& port, int32_t&) { return body(port); });
}

// A failure code from an engine result.
inline uint32_t orError(bool ok, uint32_t error) {
    return ok ? PLAYM4_NOERROR : error;
}

}  // namespace playsim

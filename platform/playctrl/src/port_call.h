#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "port_table.h"

namespace playsim {

// Runs one player call on a port, the way the recorder stand-in runs its
// vendor calls: honours a failure queued by the test control, finds the
// port, records the call in the journal with its arguments and result, and
// sets the port's last error (PLAYM4_NOERROR after success). Nothing thrown
// by the body leaves: it becomes a failure with PLAYM4_PARA_OVER. The body
// gets the port, returns a PLAYM4_* code and may set the result of a success.
// Not even a failure to journal leaves the C boundary.
template <class Result, class Body>
Result portCall(const char* function, int32_t number, const std::string& args, Result okResult, Result failResult,
                Body body) noexcept try {
    PortTable& table = PortTable::get();
    const std::shared_ptr<Port> port = table.find(number);
    uint32_t error = PLAYM4_NOERROR;
    Result result = okResult;
    if (table.faults().take(function, error)) {
        error = error == PLAYM4_NOERROR ? PLAYM4_INJECTED_FAULT : error;
    } else if (!port) {
        error = PLAYM4_PARA_OVER;
    } else {
        try {
            error = body(*port, result);
        } catch (...) {
            error = PLAYM4_PARA_OVER;
        }
    }
    if (error != PLAYM4_NOERROR) {
        result = failResult;
    }
    (port ? port->lastError : table.strayError()) = error;
    std::string line = std::string(function) + "(" + std::to_string(number) + (args.empty() ? "" : ", ") + args +
                       ") -> " + std::to_string(result);
    if (error != PLAYM4_NOERROR) {
        line += " (error " + std::to_string(error) + ")";
    }
    table.journal().add(std::move(line));
    return result;
} catch (...) {
    return failResult;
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

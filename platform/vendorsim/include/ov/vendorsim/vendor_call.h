#pragma once

#include <cstdint>
#include <string>

#include "journal.h"

namespace vendorsim {

// The calling thread's last error, as the library's own "last error" call
// reports it. Each stand-in links its own copy of this library, with hidden
// symbols, so each keeps its own.
uint32_t LastError();
void SetLastError(uint32_t error);

// What a vendor library calls its errors.
struct CallCodes {
    uint32_t none;
    uint32_t notInitialised;
    uint32_t parameter;  // also what an exception from a call's body becomes
};

// Runs one vendor call of a simulation (an object with initialised(),
// journal() and faults()): refuses it before the library's init, honours a
// failure queued by the test control, records it in the journal with its
// arguments and result, and sets the thread's last error (none after
// success). Nothing thrown by the body leaves. The body returns an error code
// and may set the result of a success.
template <class Simulation, class Body>
int32_t vendorCall(Simulation& sim, const CallCodes& codes, const char* function, const std::string& args,
                   int32_t okResult, int32_t failResult, Body body) {
    uint32_t error = codes.none;
    int32_t result = okResult;
    bool failed = true;
    if (!sim.initialised()) {
        error = codes.notInitialised;
    } else if (sim.faults().take(function, error)) {
        // injected, possibly without a code: then the last error stays 0
    } else {
        try {
            error = body(result);
        } catch (...) {
            error = codes.parameter;
        }
        failed = error != codes.none;
    }
    if (failed) {
        result = failResult;
    }
    SetLastError(error);
    std::string line = std::string(function) + "(" + args + ") -> " + std::to_string(result);
    if (failed) {
        line += " (error " + std::to_string(error) + ")";
    }
    sim.journal().add(std::move(line));
    return result;
}

}  // namespace vendorsim

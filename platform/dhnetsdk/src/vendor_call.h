#pragma once

#include <cstdint>
#include <string>

#include <ov/vendorsim/vendor_call.h>

#include "world.h"

namespace dhsim {

// The calling thread's last error, as CLIENT_GetLastError reports it.
inline uint32_t lastError() {
    return vendorsim::LastError();
}
inline void setLastError(uint32_t error) {
    vendorsim::SetLastError(error);
}

// One vendor call of this library (see vendorsim::vendorCall): refused with
// DH_ERR_NOT_INITIALISED before CLIENT_Init; a body that throws fails with
// DH_ERR_PARAMETER. The body returns a DH_ERR_* code.
template <class Body>
int32_t vendorCall(const char* function, const std::string& args, int32_t okResult, int32_t failResult, Body body) {
    const vendorsim::CallCodes codes = {DH_ERR_NONE, DH_ERR_NOT_INITIALISED, DH_ERR_PARAMETER};
    return vendorsim::vendorCall(World::get(), codes, function, args, okResult, failResult, body);
}

}  // namespace dhsim

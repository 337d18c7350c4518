/*
 * Holds a last-error code for each thread, zero until SetLastError is called on that thread.
 */
#include <ov/vendorsim/vendor_call.h>

namespace vendorsim {
namespace {
thread_local uint32_t t_lastError = 0;
}

uint32_t LastError() {
    return t_lastError;
}

void SetLastError(uint32_t error) {
    t_lastError = error;
}

}  // namespace vendorsim

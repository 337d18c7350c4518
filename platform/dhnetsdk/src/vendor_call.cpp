/*
 * Keeps each thread's last error code in a thread-local value, read by lastError and set by
 * setLastError.
 */
#include "vendor_call.h"

namespace dhsim {
namespace {
thread_local uint32_t t_lastError = 0;
}

uint32_t lastError() {
    return t_lastError;
}
void setLastError(uint32_t error) {
    t_lastError = error;
}

}  // namespace dhsim

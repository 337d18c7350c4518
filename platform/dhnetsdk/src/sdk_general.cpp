// Library start and stop, and errors.
#include <dhnetsdk/dhnet_sdk.h>

#include "vendor_call.h"

using dhsim::vendorCall;
using dhsim::World;

extern "C" {

DHNET_API int32_t CLIENT_Init(DhDisconnectCallback onDisconnect, void*) {
    try {
        World::get().init();
        dhsim::setLastError(DH_ERR_NONE);
        World::get().journal().add(std::string("CLIENT_Init(") + (onDisconnect != nullptr ? "callback" : "NULL") +
                                   ") -> 1");
        return 1;
    } catch (...) {
        return 0;
    }
}

DHNET_API void CLIENT_Cleanup(void) {
    vendorCall("CLIENT_Cleanup", "", 1, 0, [](int32_t&) {
        World::get().cleanup();
        return DH_ERR_NONE;
    });
}

DHNET_API void CLIENT_SetAutoReconnect(DhReconnectCallback onReconnect, void*) {
    // the simulated recorders never drop a login, so it is never called
    vendorCall("CLIENT_SetAutoReconnect", onReconnect != nullptr ? "callback" : "NULL", 1, 0,
               [](int32_t&) { return DH_ERR_NONE; });
}

DHNET_API uint32_t CLIENT_GetLastError(void) {
    return dhsim::lastError();
}

}  // extern "C"

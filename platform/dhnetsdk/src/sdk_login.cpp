// Logging in to and out of a recorder.
#include <dhnetsdk/dhnet_sdk.h>

#include "vendor_call.h"

using dhsim::quoted;
using dhsim::vendorCall;
using dhsim::World;

extern "C" {

DHNET_API int32_t CLIENT_Login(const char* host, uint16_t port, const char* user, const char* password,
                               DhDeviceInfo* info, int32_t* error) {
    const std::string args = quoted(host) + ", " + std::to_string(port) + ", " + quoted(user) + ", " + quoted(password);
    // A null host, user, password or info fails with DH_ERR_PARAMETER before any login is tried.
    // loginId is the handle the world fills on success.
    const int32_t id = vendorCall("CLIENT_Login", args, 0, 0, [=](int32_t& loginId) {
        if (host == nullptr || user == nullptr || password == nullptr || info == nullptr) {
            return DH_ERR_PARAMETER;
        }
        return World::get().login(host, port, user, password, *info, loginId);
    });
    // The error out-parameter is filled after the call from dhsim::lastError(), on failure as on
    // success, and only when the pointer is given.
    if (error != nullptr) {
        *error = int32_t(dhsim::lastError());
    }
    return id;
}

DHNET_API int32_t CLIENT_Logout(int32_t loginId) {
    return vendorCall("CLIENT_Logout", std::to_string(loginId), 1, 0,
                      [=](int32_t&) { return World::get().logout(loginId); });
}

}  // extern "C"

/*
 * Keeps one shared server login per server, user and password key. The function-local registry is
 * built on first use. Login asks it for the live login of the key, and ServerLogin is called to
 * make a new login only when the registry has none. A LoginHD logs out in its destructor, so the
 * handle goes back when the last holder lets go of the login.
 */
#include "sms_login.h"

#include <ov/pluginkit/login_key.h>
#include <ov/pluginkit/shared_logins.h>
#include <ov/servclient.h>

namespace sms {
namespace {

OV::pluginkit::SharedLogins<LoginHD>& logins() {
    static OV::pluginkit::SharedLogins<LoginHD> l;
    return l;
}

boost::shared_ptr<LoginHD> ServerLogin(const char* addr, const char* user, const char* passw) {
    // The texts are kept in locals because opt holds only their c_str pointers during
    // KelSms_Login.
    const std::string address = OV::pluginkit::TextOf(addr);
    const std::string userText = OV::pluginkit::TextOf(user);
    const std::string passwText = OV::pluginkit::TextOf(passw);
    KelSmsLoginOpt opt = {address.c_str(), userText.c_str(), passwText.c_str()};
    int32_t handle = -1;
    if (KelSms_Login(&opt, &handle) != 0) {
        return boost::shared_ptr<LoginHD>();
    }
    try {
        return boost::shared_ptr<LoginHD>(new LoginHD(handle));
    } catch (...) {
        // When allocating the LoginHD or its shared count throws, no holder exists yet that would
        // log out.
        KelSms_Logout(handle);  // nobody else will
        throw;
    }
}

}  // namespace

LoginHD::~LoginHD() {
    KelSms_Logout(handle_);
}

std::string LoginKey(const char* addr, const char* user, const char* passw) {
    return OV::pluginkit::LoginTargetOf(addr, user, passw, kDefaultPort).Key();
}

boost::shared_ptr<LoginHD> Login(const char* addr, const char* user, const char* passw) {
    // the address goes to the server as it is given; only the key splits it
    return logins().Get(LoginKey(addr, user, passw), [&] { return ServerLogin(addr, user, passw); });
}

}  // namespace sms

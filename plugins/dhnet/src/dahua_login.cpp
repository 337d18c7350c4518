/*
 * Hands out recorder logins shared by host, port, user and password, and makes the vendor login
 * when a new one is needed.
 */
#include "dahua_login.h"

#include <dhnetsdk/dhnet_sdk.h>

#include <ov/pluginkit/shared_logins.h>

#include "dahua_error_text.h"

namespace dahua {
namespace {

OV::pluginkit::SharedLogins<LoginHD>& logins() {
    static OV::pluginkit::SharedLogins<LoginHD> l;
    return l;
}

boost::shared_ptr<LoginHD> VendorLogin(const OV::pluginkit::LoginTarget& t) {
    DhDeviceInfo info = {};
    int32_t error = 0;
    const int32_t loginId =
        CLIENT_Login(t.host.c_str(), PortNumber(t.port), t.user.c_str(), t.passw.c_str(), &info, &error);
    // On a zero id, RaiseLastDahuaError throws when the vendor set an error, so only a refusal
    // without a code reaches the empty return.
    if (loginId == 0) {
        RaiseLastDahuaError();
        return boost::shared_ptr<LoginHD>();
    }
    // If building the channel list or the LoginHD throws, the vendor session would otherwise stay
    // open with no owner.
    try {
        return boost::shared_ptr<LoginHD>(new LoginHD(loginId, MakeChans(info.channelCount)));
    } catch (...) {
        CLIENT_Logout(loginId);  // nobody else will
        throw;
    }
}

}  // namespace

boost::shared_ptr<LoginHD> DahuaLogin(const char* addr, const char* user, const char* passw) {
    const OV::pluginkit::LoginTarget target = OV::pluginkit::LoginTargetOf(addr, user, passw, kDefaultPort);
    return logins().Get(target.Key(), [&target] { return VendorLogin(target); });
}

}  // namespace dahua

/*
 * Logs in to Hikvision recorders through a process-wide table of shared logins, keyed by target.
 * The key is built from address, port, user and password. When a new login is made, the device's
 * channel list is read, and the vendor login is closed again if that step throws.
 */
#include "hik_login.h"

#include <ov/pluginkit/shared_logins.h>

#include "hik_error_text.h"

namespace hik {
namespace {

// A function-local static, built on first use.
OV::pluginkit::SharedLogins<LoginHD>& logins() {
    static OV::pluginkit::SharedLogins<LoginHD> l;
    return l;
}

boost::shared_ptr<LoginHD> VendorLogin(const OV::pluginkit::LoginTarget& t) {
    HcDeviceInfo info = {};
    const int32_t userId =
        NET_DVR_Login_V30(t.host.c_str(), PortNumber(t.port), t.user.c_str(), t.passw.c_str(), &info);
    if (userId == -1) {
        RaiseLastHikError();
        return boost::shared_ptr<LoginHD>();
    }
    // Once login succeeds the session is open; if ListChannels or the allocation throws, no
    // LoginHD owns it yet, so it is closed here.
    try {
        int32_t firstDigitalChan = 0;
        boost::shared_ptr<ChansImp> chans = ListChannels(userId, info, firstDigitalChan);
        return boost::shared_ptr<LoginHD>(new LoginHD(userId, info.firstTalkChan, firstDigitalChan, chans));
    } catch (...) {
        NET_DVR_Logout(userId);  // nobody else will
        throw;
    }
}

}  // namespace

boost::shared_ptr<LoginHD> HikLogin(const char* addr, const char* user, const char* passw) {
    const OV::pluginkit::LoginTarget target = OV::pluginkit::LoginTargetOf(addr, user, passw, kDefaultPort);
    return logins().Get(target.Key(), [&target] { return VendorLogin(target); });
}

}  // namespace hik

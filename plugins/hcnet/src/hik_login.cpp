#include "hik_login.h"

#include <ov/pluginkit/shared_logins.h>

#include "hik_error_text.h"

namespace hik {
namespace {

OV::pluginkit::SharedLogins<LoginHD>& logins() {
    static OV::pluginkit::SharedLogins<LoginHD> l;
    return l;
}

boost::shared_ptr<LoginHD> VendorLogin(const std::string& host, const std::string& port, const std::string& user,
                                       const std::string& passw) {
    HcDeviceInfo info = {};
    const int32_t userId = NET_DVR_Login_V30(host.c_str(), PortNumber(port), user.c_str(), passw.c_str(), &info);
    if (userId == -1) {
        RaiseLastHikError();
        return boost::shared_ptr<LoginHD>();
    }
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
    std::string host;
    std::string port;
    SplitAddress(OV::pluginkit::TextOf(addr), host, port);
    const std::string userText = OV::pluginkit::TextOf(user);
    const std::string passwText = OV::pluginkit::TextOf(passw);
    return logins().Get(OV::pluginkit::LoginKey(host, port, userText, passwText),
                        [&] { return VendorLogin(host, port, userText, passwText); });
}

}  // namespace hik

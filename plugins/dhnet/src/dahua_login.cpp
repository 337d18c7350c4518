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

boost::shared_ptr<LoginHD> VendorLogin(const std::string& host, const std::string& port, const std::string& user,
                                       const std::string& passw) {
    DhDeviceInfo info = {};
    int32_t error = 0;
    const int32_t loginId = CLIENT_Login(host.c_str(), PortNumber(port), user.c_str(), passw.c_str(), &info, &error);
    if (loginId == 0) {
        RaiseLastDahuaError();
        return boost::shared_ptr<LoginHD>();
    }
    try {
        return boost::shared_ptr<LoginHD>(new LoginHD(loginId, MakeChans(info.channelCount)));
    } catch (...) {
        CLIENT_Logout(loginId);  // nobody else will
        throw;
    }
}

}  // namespace

boost::shared_ptr<LoginHD> DahuaLogin(const char* addr, const char* user, const char* passw) {
    std::string host;
    std::string port;
    SplitAddress(OV::pluginkit::TextOf(addr), host, port);
    const std::string userText = OV::pluginkit::TextOf(user);
    const std::string passwText = OV::pluginkit::TextOf(passw);
    return logins().Get(OV::pluginkit::LoginKey(host, port, userText, passwText),
                        [&] { return VendorLogin(host, port, userText, passwText); });
}

}  // namespace dahua

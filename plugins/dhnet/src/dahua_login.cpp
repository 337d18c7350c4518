#include "dahua_login.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include <boost/weak_ptr.hpp>

#include <dhnetsdk/dhnet_sdk.h>

#include "dahua_error_text.h"

namespace dahua {
namespace {

// Entries are never removed: an ended login stays as an expired entry until
// the next login under its key overwrites it.
struct LoginRegistry {
    std::mutex mutex;
    std::map<std::string, boost::weak_ptr<LoginHD>> logins;
};

LoginRegistry& registry() {
    static LoginRegistry r;
    return r;
}

std::string text(const char* s) {
    return s == nullptr ? std::string() : std::string(s);
}

// A '#' inside a user name or password would let two different credentials
// share one key (user "a#b" with password "c", user "a" with password "b#c"),
// and the second would be handed the first one's login. Escaped, the key of
// texts without '#' and '\' stays host:port#user#password.
std::string keyPart(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '#' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

}  // namespace

void SplitAddress(const std::string& addr, std::string& host, std::string& port) {
    const auto colon = addr.rfind(':');
    if (colon == std::string::npos) {
        host = addr;
        port = kDefaultPort;
    } else {
        host = addr.substr(0, colon);
        port = addr.substr(colon + 1);
    }
}

uint16_t PortNumber(const std::string& port) {
    // read as a decimal integer, but a value the vendor's 16-bit port would
    // wrap must not reach some other recorder's port
    const long value = std::strtol(port.c_str(), nullptr, 10);
    return value >= 0 && value <= 65535 ? uint16_t(value) : 0;
}

boost::shared_ptr<LoginHD> DahuaLogin(const char* addr, const char* user, const char* passw) {
    std::string host;
    std::string port;
    SplitAddress(text(addr), host, port);
    const std::string key =
        keyPart(host) + ":" + keyPart(port) + "#" + keyPart(text(user)) + "#" + keyPart(text(passw));

    LoginRegistry& r = registry();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.logins.find(key);
        boost::shared_ptr<LoginHD> live = it != r.logins.end() ? it->second.lock() : boost::shared_ptr<LoginHD>();
        if (live) {
            return live;
        }
    }

    // never under the registry lock: a vendor login can take seconds
    DhDeviceInfo info = {};
    int32_t error = 0;
    const int32_t loginId =
        CLIENT_Login(host.c_str(), PortNumber(port), text(user).c_str(), text(passw).c_str(), &info, &error);
    if (loginId == 0) {
        RaiseLastDahuaError();
        return boost::shared_ptr<LoginHD>();
    }
    boost::shared_ptr<LoginHD> login;
    try {
        login.reset(new LoginHD(loginId, MakeChans(info.channelCount)));
    } catch (...) {
        CLIENT_Logout(loginId);  // nobody else will
        throw;
    }

    std::lock_guard<std::mutex> lock(r.mutex);
    r.logins[key] = login;
    return login;
}

}  // namespace dahua

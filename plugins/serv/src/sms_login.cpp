#include "sms_login.h"

#include <map>
#include <mutex>

#include <boost/weak_ptr.hpp>

#include <ov/servclient.h>

namespace sms {
namespace {

// Entries are never removed: an ended login stays as an expired entry until
// the next login under its key overwrites it.
struct LoginTable {
    std::mutex mutex;
    std::map<std::string, boost::weak_ptr<LoginHD>> logins;
};

LoginTable& table() {
    static LoginTable t;
    return t;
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

LoginHD::~LoginHD() {
    KelSms_Logout(handle_);
}

std::string LoginKey(const char* addr, const char* user, const char* passw) {
    const std::string address = text(addr);
    const auto colon = address.rfind(':');
    const std::string host = colon == std::string::npos ? address : address.substr(0, colon);
    const std::string port = colon == std::string::npos ? std::string(kDefaultPort) : address.substr(colon + 1);
    return keyPart(host) + ":" + keyPart(port) + "#" + keyPart(text(user)) + "#" + keyPart(text(passw));
}

boost::shared_ptr<LoginHD> Login(const char* addr, const char* user, const char* passw) {
    const std::string key = LoginKey(addr, user, passw);
    LoginTable& t = table();
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        auto it = t.logins.find(key);
        boost::shared_ptr<LoginHD> live = it != t.logins.end() ? it->second.lock() : boost::shared_ptr<LoginHD>();
        if (live) {
            return live;
        }
    }

    // never under the table's lock: a login waits for the server
    const std::string address = text(addr);
    const std::string userText = text(user);
    const std::string passwText = text(passw);
    KelSmsLoginOpt opt = {address.c_str(), userText.c_str(), passwText.c_str()};
    int32_t handle = -1;
    if (KelSms_Login(&opt, &handle) != 0) {
        return boost::shared_ptr<LoginHD>();
    }
    boost::shared_ptr<LoginHD> login;
    try {
        login.reset(new LoginHD(handle));
    } catch (...) {
        KelSms_Logout(handle);  // nobody else will
        throw;
    }

    std::lock_guard<std::mutex> lock(t.mutex);
    t.logins[key] = login;
    return login;
}

}  // namespace sms

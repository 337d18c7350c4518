#include <ov/pluginkit/login_key.h>

#include <cstdlib>

namespace OV {
namespace pluginkit {
namespace {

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

std::string TextOf(const char* text) {
    return text == nullptr ? std::string() : std::string(text);
}

void SplitAddress(const std::string& addr, const char* defaultPort, std::string& host, std::string& port) {
    const auto colon = addr.rfind(':');
    if (colon == std::string::npos) {
        host = addr;
        port = defaultPort;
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

std::string LoginKey(const std::string& host, const std::string& port, const std::string& user,
                     const std::string& passw) {
    return keyPart(host) + ":" + keyPart(port) + "#" + keyPart(user) + "#" + keyPart(passw);
}

LoginTarget LoginTargetOf(const char* addr, const char* user, const char* passw, const char* defaultPort) {
    LoginTarget t;
    SplitAddress(TextOf(addr), defaultPort, t.host, t.port);
    t.user = TextOf(user);
    t.passw = TextOf(passw);
    return t;
}

}  // namespace pluginkit
}  // namespace OV

#pragma once

#include <cstdint>
#include <string>

namespace OV {
namespace pluginkit {

// A null text counts as an empty one.
std::string TextOf(const char* text);

// Splits "host[:port]" at its last colon; an address without one gets
// defaultPort.
void SplitAddress(const std::string& addr, const char* defaultPort, std::string& host, std::string& port);

// The port number to hand a vendor: the decimal value of the text, or 0 (no
// recorder listens there) when it does not fit in 16 bits.
uint16_t PortNumber(const std::string& port);

// host:port#user#password, with "#" and "\" in each part escaped, naming one
// shared login.
std::string LoginKey(const std::string& host, const std::string& port, const std::string& user,
                     const std::string& passw);

// What a login is asked for: the address split (see SplitAddress), null texts
// as empty ones.
struct LoginTarget {
    std::string host;
    std::string port;
    std::string user;
    std::string passw;

    std::string Key() const { return LoginKey(host, port, user, passw); }
};

LoginTarget LoginTargetOf(const char* addr, const char* user, const char* passw, const char* defaultPort);

}  // namespace pluginkit
}  // namespace OV

#pragma once

#include <cstdint>
#include <string>

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

namespace sms {

// Port of the management server when an address names none.
const char* const kDefaultPort = "6888";

// One server login, shared by every channel, stream and search made with the
// same server, user and password. The last holder's release logs out.
class LoginHD : boost::noncopyable {
public:
    explicit LoginHD(int32_t handle) : handle_(handle) {}
    ~LoginHD();

    int32_t handle() const { return handle_; }

private:
    int32_t handle_;
};

// host:port#user#password, with "#" and "\" in each part escaped; the server
// address is split at its last ":" and gets kDefaultPort without one. Null
// texts count as empty ones.
std::string LoginKey(const char* addr, const char* user, const char* passw);

// The live login for this key, or a new server login; empty when the server
// refused it. The address goes to the server as it is given.
boost::shared_ptr<LoginHD> Login(const char* addr, const char* user, const char* passw);

}  // namespace sms

#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>

#include "login_hd.h"

namespace hik {

// The shared login and the channel number an option record names. Without a
// login, `failure` is the result to give: -1 for a channel text that is not a
// number (no login is tried), -2002 for a login refused without an error code
// (one with a code throws).
struct ChannelLogin {
    boost::shared_ptr<LoginHD> login;
    int32_t channel = 0;
    int32_t failure = 0;
};

ChannelLogin LoginForChannel(const char* addr, const char* user, const char* passw, const char* chan);

}  // namespace hik

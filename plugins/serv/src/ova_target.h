#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>

#include "ova_chan_desc.h"
#include "sms_login.h"

namespace sms {

// The device an "ova" operation works on and the server login it goes through.
struct OvaTarget {
    boost::shared_ptr<const OvaChanDesc> desc;
    boost::shared_ptr<LoginHD> login;
};

// Reads the channel description, then logs in to the server: 0; -1 for a text
// that is no description (the server is not asked); -2002 without a login.
int32_t OpenOvaTarget(const char* addr, const char* user, const char* passw, const char* chan, OvaTarget& target);

}  // namespace sms

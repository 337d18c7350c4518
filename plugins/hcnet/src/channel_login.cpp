/*
 * Turns an option record's address, credentials and channel text into the shared recorder login
 * and channel number, or into the failure result to return.
 */
#include "channel_login.h"

#include <ov/pluginkit/channel_number.h>

#include "hik_login.h"
#include "hik_results.h"

namespace hik {

ChannelLogin LoginForChannel(const char* addr, const char* user, const char* passw, const char* chan) {
    ChannelLogin l;
    if (!OV::pluginkit::ChannelNumber(chan, &l.channel)) {
        l.failure = -1;
        return l;
    }
    l.login = HikLogin(addr, user, passw);
    if (!l.login) {
        l.failure = kResultNoLogin;
    }
    return l;
}

}  // namespace hik

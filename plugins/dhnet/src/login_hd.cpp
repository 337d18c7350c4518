/*
 * Builds a Dahua recorder's channel list and ties the vendor login's lifetime to a LoginHD object,
 * which logs out when it is destroyed.
 */
#include "login_hd.h"

#include <utility>

#include <dhnetsdk/dhnet_sdk.h>

namespace dahua {

// A count of zero or less leaves both lists empty.
boost::shared_ptr<ChansImp> MakeChans(int32_t count) {
    boost::shared_ptr<ChansImp> chans(new ChansImp());
    for (int32_t i = 0; i < count; ++i) {
        chans->names.push_back(std::to_string(i));
        chans->ids.push_back(std::to_string(i + 1));
    }
    return chans;
}

LoginHD::LoginHD(int32_t loginId, boost::shared_ptr<ChansImp> chans) : loginId_(loginId), chans_(std::move(chans)) {}

LoginHD::~LoginHD() {
    CLIENT_Logout(loginId_);
}

}  // namespace dahua

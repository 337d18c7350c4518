#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include <ov/videodevsdk.h>

namespace OV {
namespace pluginkit {

// The channels of a recorder as the core lists them: names[i] and ids[i]
// describe channel i, in the login's order.
struct ChansImp {
    std::vector<std::string> names;
    std::vector<std::string> ids;
};

// Slot 5 over a make's shared login: onNode once per channel of the recorder,
// in the login's order, each with the caller's texts and deviceType. 0 when
// done; -1 for no option or when login(addr, user, passw) comes back empty
// (refused without a vendor error code; with one it throws).
template <class LoginFn>
int32_t EnumHostChan(OV::HostOpt* opt, const char* deviceType, LoginFn login, const NodeCallback& onNode) {
    if (opt == nullptr) {
        return -1;
    }
    const auto held = login(opt->addr, opt->user, opt->passw);
    if (!held) {
        return -1;
    }
    const ChansImp& chans = held->chans();
    for (std::size_t i = 0; i < chans.ids.size(); ++i) {
        OV::NodeInfo node = {deviceType,          opt->addr, opt->user, opt->passw, chans.names[i].c_str(),
                             chans.ids[i].c_str()};
        onNode(&node);
    }
    return 0;
}

}  // namespace pluginkit
}  // namespace OV

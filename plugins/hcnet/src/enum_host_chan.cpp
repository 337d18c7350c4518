/*
 * Lists a recorder's channels through the generic enumerator, using this plug-in's device type and
 * login function.
 */
#include "enum_host_chan.h"

#include <ov/pluginkit/host_chans.h>

#include "hik_login.h"
#include "hik_video_dev_sdk.h"

namespace hik {

int32_t EnumHostChan(OV::HostOpt* opt, NodeCallback onNode) {
    return OV::pluginkit::EnumHostChan(opt, kDeviceType, &HikLogin, onNode);
}

}  // namespace hik

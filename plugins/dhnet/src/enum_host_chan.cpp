/*
 * Lists the recorder's channels through the plug-in kit's shared walk, using this plug-in's device
 * type and login.
 */
#include "enum_host_chan.h"

#include <ov/pluginkit/host_chans.h>

#include "dahua_login.h"
#include "dahua_video_dev_sdk.h"

namespace dahua {

int32_t EnumHostChan(OV::HostOpt* opt, NodeCallback onNode) {
    return OV::pluginkit::EnumHostChan(opt, kDeviceType, &DahuaLogin, onNode);
}

}  // namespace dahua

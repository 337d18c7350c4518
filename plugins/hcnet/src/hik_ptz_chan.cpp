/*
 * Steers one recorder channel's head. VendorPtzCommand maps the host's PTZ command onto the
 * vendor's through a fixed table. Control sends the result through the login with a start or stop
 * flag. MakePtzChan parses the channel text and logs in before building the channel.
 */
#include "hik_ptz_chan.h"

#include <hcnetsdk/hcnet_sdk_ops.h>

#include <ov/pluginkit/channel_number.h>

#include "hik_error_text.h"
#include "hik_login.h"

namespace hik {

bool VendorPtzCommand(int32_t command, uint32_t& vendorCommand) {
    struct Row {
        int32_t command;
        uint32_t vendor;
    };
    // zoom "out" is the positive command here, the opposite of the live play's
    // own PTZ numbering
    static const Row kTable[] = {
        {OV::PTZ_RIGHT, HC_PTZ_PAN_RIGHT},
        {OV::PTZ_UP_RIGHT, HC_PTZ_UP_RIGHT},
        {OV::PTZ_UP, HC_PTZ_TILT_UP},
        {OV::PTZ_UP_LEFT, HC_PTZ_UP_LEFT},
        {OV::PTZ_LEFT, HC_PTZ_PAN_LEFT},
        {OV::PTZ_DOWN_LEFT, HC_PTZ_DOWN_LEFT},
        {OV::PTZ_DOWN, HC_PTZ_TILT_DOWN},
        {OV::PTZ_DOWN_RIGHT, HC_PTZ_DOWN_RIGHT},
        {OV::PTZ_IRIS_OPEN, HC_PTZ_IRIS_OPEN},
        {OV::PTZ_IRIS_CLOSE, HC_PTZ_IRIS_CLOSE},
        {OV::PTZ_ZOOM_OUT, HC_PTZ_ZOOM_OUT},
        {OV::PTZ_ZOOM_IN, HC_PTZ_ZOOM_IN},
        {OV::PTZ_FOCUS_NEAR, HC_PTZ_FOCUS_NEAR},
        {OV::PTZ_FOCUS_FAR, HC_PTZ_FOCUS_FAR},
        {OV::PTZ_LIGHT_ON, HC_PTZ_LIGHT_ON},
    };
    // A linear scan where the first match wins; for an unknown command vendorCommand is left
    // unchanged and false is returned.
    for (const Row& row : kTable) {
        if (row.command == command) {
            vendorCommand = row.vendor;
            return true;
        }
    }
    return false;
}

int32_t HikPtzChan::Control(OV::PtzAction* action) {
    uint32_t vendorCommand = 0;
    if (action == nullptr || !VendorPtzCommand(action->command, vendorCommand)) {
        return -1;
    }
    // A start of 0 sends the vendor's stop flag 1; any other start begins the move, which runs
    // until a stop action.
    const uint32_t stop = action->start == 0 ? 1 : 0;
    // Goes through the login's user id and channel number, not through a playback handle.
    if (NET_DVR_PTZControl_Other(login_->userId(), channel_, vendorCommand, stop)) {
        return 0;
    }
    RaiseLastHikError();
    return -1;
}

boost::shared_ptr<OV::PtzChan> MakePtzChan(OV::ChanOpt* opt) {
    int32_t channel = 0;
    // A null option or bad channel text returns empty before any login.
    if (opt == nullptr || !OV::pluginkit::ChannelNumber(opt->chan, &channel)) {
        return boost::shared_ptr<OV::PtzChan>();
    }
    boost::shared_ptr<LoginHD> login = HikLogin(opt->addr, opt->user, opt->passw);
    if (!login) {
        return boost::shared_ptr<OV::PtzChan>();
    }
    return boost::shared_ptr<OV::PtzChan>(new HikPtzChan(login, channel));
}

}  // namespace hik

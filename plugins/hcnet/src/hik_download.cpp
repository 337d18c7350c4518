/*
 * Downloads a recorder's recording for a time range into a local file. DownloadByTime checks the
 * option, logs in, asks the vendor for a transfer handle and starts it. The running transfer is
 * wrapped in a DownLoadHD that holds the handle and the login. That object is kept alive only by
 * the GetPos closure placed in the caller's record, so releasing the record stops the transfer.
 */
#include "hik_download.h"

#include <cstring>

#include <boost/make_shared.hpp>

#include <hcnetsdk/hcnet_sdk.h>

#include <ov/pluginkit/channel_number.h>

#include "hik_error_text.h"
#include "hik_login.h"
#include "rcd_time.h"

namespace hik {

DownLoadHD::DownLoadHD(int32_t handle, boost::shared_ptr<LoginHD> login) : handle_(handle), login_(login) {}

// Runs when the last GetPos closure goes, or at once when starting fails.
DownLoadHD::~DownLoadHD() {
    NET_DVR_StopGetFile(handle_);
}

int32_t DownLoadHD::GetPos(float& percent) const {
    const int32_t pos = NET_DVR_GetDownloadPos(handle_);
    // A position outside 0 to 100, such as -1 from a broken transfer, leaves percent unchanged.
    if (pos < 0 || pos > 100) {
        return OV::OVSMS_FAILED;
    }
    percent = float(pos);
    return OV::OVSMS_OK;
}

int32_t DownloadByTime(OvSmsDownloadByTimeOpt* opt, DownLoad& record) {
    int32_t channel = 0;
    // These checks come before any login, so a bad option never opens a connection.
    if (opt == nullptr || opt->path == nullptr || !OV::pluginkit::ChannelNumber(opt->chan, &channel)) {
        return OV::OVSMS_DOWNLOAD_REFUSED;
    }
    boost::shared_ptr<LoginHD> login = HikLogin(opt->addr, opt->user, opt->passw);
    if (!login) {
        return OV::OVSMS_NO_LOGIN;
    }
    HcDownloadCond cond;
    std::memset(&cond, 0, sizeof cond);
    cond.channel = channel;
    cond.begin = ToHcTime(opt->begin);
    cond.end = ToHcTime(opt->end);
    const int32_t handle = NET_DVR_GetFileByTime_V40(login->userId(), opt->path, &cond);
    if (handle == -1) {
        // Throws when the vendor has an error code; the refusal below is returned only when it has
        // none.
        RaiseLastHikError();
        return OV::OVSMS_DOWNLOAD_REFUSED;
    }
    // from here a failure stops the download as the handle is released
    const boost::shared_ptr<DownLoadHD> download = boost::make_shared<DownLoadHD>(handle, login);
    const int32_t zero = 0;
    if (!NET_DVR_PlayBackControl_V40(handle, HC_PLAY_START, &zero, 0, nullptr, nullptr)) {
        RaiseLastHikError();
        return OV::OVSMS_DOWNLOAD_REFUSED;
    }
    // The closure shares ownership of the download, which keeps both the transfer and the login
    // alive for as long as the record holds it.
    record.GetPos = [download](float& percent) { return download->GetPos(percent); };
    return OV::OVSMS_OK;
}

}  // namespace hik

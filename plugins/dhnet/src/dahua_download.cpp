/*
 * Downloads a device recording over a time span into a file and reports its progress as a
 * percentage. DownloadByTime checks the options, logs in, starts the download and gives record a
 * GetPos callback that holds a shared DownLoadHD. The download stops when the last copy of that
 * callback is destroyed, and the login lives as long as the download.
 */
#include "dahua_download.h"

#include <boost/make_shared.hpp>

#include <dhnetsdk/dhnet_sdk.h>

#include <ov/pluginkit/channel_number.h>

#include "dahua_error_text.h"
#include "dahua_login.h"
#include "dahua_rcd_time.h"

namespace dahua {

// Equal counts give 100, even when both are zero. Otherwise the result is capped at 99: e.g. total
// 1048576 and done 512 give 512*102400/1048576 = 50.
float DownloadPercent(uint32_t total, uint32_t done) {
    if (total == done) {
        return 100;
    }
    if (total == 0) {
        return 0;
    }
    // done * 1024 * 100 passes 32 bits from about 20 MB on
    const uint64_t percent = uint64_t(done) * 1024 * 100 / total;
    return float(percent >= 100 ? 99 : percent);
}

DownLoadHD::DownLoadHD(int32_t handle, boost::shared_ptr<LoginHD> login) : handle_(handle), login_(login) {}

DownLoadHD::~DownLoadHD() {
    CLIENT_StopDownload(handle_);
}

int32_t DownLoadHD::GetPos(float& percent) const {
    uint32_t total = 1, done = 0;
    if (!CLIENT_GetDownloadPos(handle_, &total, &done)) {
        RaiseLastDahuaError();
        return OV::OVSMS_FAILED;
    }
    percent = DownloadPercent(total, done);
    return OV::OVSMS_OK;
}

int32_t DownloadByTime(OvSmsDownloadByTimeOpt* opt, DownLoad& record) {
    int32_t channel = 0;
    if (opt == nullptr || opt->path == nullptr || !OV::pluginkit::ChannelNumber(opt->chan, &channel)) {
        return OV::OVSMS_DOWNLOAD_REFUSED;
    }
    boost::shared_ptr<LoginHD> login = DahuaLogin(opt->addr, opt->user, opt->passw);
    if (!login) {
        return OV::OVSMS_NO_LOGIN;
    }
    const DhTime begin = ToDhTime(opt->begin);
    const DhTime end = ToDhTime(opt->end);
    const int32_t handle =
        CLIENT_DownloadByTime(login->loginId(), channel, 0, &begin, &end, opt->path, nullptr, nullptr);
    if (handle == 0) {
        RaiseLastDahuaError();
        return OV::OVSMS_DOWNLOAD_REFUSED;
    }
    const boost::shared_ptr<DownLoadHD> download = boost::make_shared<DownLoadHD>(handle, login);
    // The lambda copies the shared pointer, so the download stays open for as long as
    // record.GetPos exists.
    record.GetPos = [download](float& percent) { return download->GetPos(percent); };
    return OV::OVSMS_OK;
}

}  // namespace dahua

#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>

#include <ov/videodevsdk.h>

#include "login_hd.h"

namespace dahua {

// The percent a download has reached from the vendor's total (bytes) and done
// (KiB), both unsigned as the recorder counts them (a range of 2 to 4 GiB has
// a total past INT32_MAX): 100 when the two are equal, which is how the
// recorder says the file is complete; otherwise done * 1024 * 100 / total in
// 64 bits, at most 99 (a transfer is not complete before the recorder says
// so) and 0 when total says nothing (0).
float DownloadPercent(uint32_t total, uint32_t done);

// One running download of a time range into a file; releasing it stops the
// transfer.
class DownLoadHD {
public:
    DownLoadHD(int32_t handle, boost::shared_ptr<LoginHD> login);
    ~DownLoadHD();
    DownLoadHD(const DownLoadHD&) = delete;
    DownLoadHD& operator=(const DownLoadHD&) = delete;

    // 0 with the percent written; a refused position raises the vendor's
    // error, else gives -1 and leaves percent as it was.
    int32_t GetPos(float& percent) const;

private:
    int32_t handle_;
    boost::shared_ptr<LoginHD> login_;
};

// Slot 14: starts downloading the option's range into its file and fills the
// record's GetPos.
int32_t DownloadByTime(OvSmsDownloadByTimeOpt* opt, DownLoad& record);

}  // namespace dahua

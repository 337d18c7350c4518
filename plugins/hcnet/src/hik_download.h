#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>

#include <ov/videodevsdk.h>

#include "login_hd.h"

namespace hik {

// One running download of a time range into a file; releasing it stops the
// transfer.
class DownLoadHD {
public:
    DownLoadHD(int32_t handle, boost::shared_ptr<LoginHD> login);
    ~DownLoadHD();
    DownLoadHD(const DownLoadHD&) = delete;
    DownLoadHD& operator=(const DownLoadHD&) = delete;

    int32_t Handle() const { return handle_; }
    // 0 with the percent written, or -1 when the recorder reports none (a
    // broken transfer) and percent stays as it was.
    int32_t GetPos(float& percent) const;

private:
    int32_t handle_;
    boost::shared_ptr<LoginHD> login_;
};

// Slot 14: starts downloading the option's range into its file and fills the
// record's GetPos.
int32_t DownloadByTime(OvSmsDownloadByTimeOpt* opt, DownLoad& record);

}  // namespace hik

#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>

#include <ov/videodevsdk.h>

#include "login_hd.h"

namespace hik {

// One open record search of the recorder; releasing it closes the search.
class FindFileHD {
public:
    FindFileHD(int32_t handle, boost::shared_ptr<LoginHD> login);
    ~FindFileHD();
    FindFileHD(const FindFileHD&) = delete;
    FindFileHD& operator=(const FindFileHD&) = delete;

    // The next record: HC_FIND_FOUND with data filled, or any other answer of
    // the recorder once it stops saying "still searching".
    int32_t Next(HcFindData& data);

private:
    int32_t handle_;
    boost::shared_ptr<LoginHD> login_;  // a search lives inside its login
};

// Slot 6: every recording of the range to the option's callback, in the
// recorder's order, before returning 0.
int32_t QueryRcd(OV::QueryRcdOpt* opt);

// Slot 10: opens a search whose records the output function hands out one
// per call (0), then OVSMS_NO_MORE for good.
int32_t FindFile(OvSmsFindFileOpt* opt, OvSmsFindIter& next);

}  // namespace hik

#pragma once

#include <cstdint>
#include <vector>

#include <boost/shared_ptr.hpp>

#include <dhnetsdk/dhnet_sdk.h>

#include <ov/videodevsdk.h>

#include "login_hd.h"

namespace dahua {

// Recorders answer searches of long ranges slowly or not at all, so a range
// is searched in windows of this many hours.
const int kSearchWindowHours = 8;

// One open record search of the recorder; releasing it closes the search.
class FindFileHD {
public:
    FindFileHD(int32_t handle, boost::shared_ptr<LoginHD> login);
    ~FindFileHD();
    FindFileHD(const FindFileHD&) = delete;
    FindFileHD& operator=(const FindFileHD&) = delete;

    // The vendor's answer: 1 with record filled while records remain.
    int32_t Next(DhRecordFile& record);

private:
    int32_t handle_;
    boost::shared_ptr<LoginHD> login_;  // a search lives inside its login
};

// The windows [begin, end) of a range: the first from begin, each ending 8
// hours after its start or at end, the next starting 8 hours later while that
// is still before end. The first window is always there. Impossible dates
// throw std::out_of_range.
std::vector<std::pair<DhTime, DhTime>> SearchWindows(const OV::DevTime& begin, const OV::DevTime& end);

// Slot 6: every recording of the range to the option's callback, window by
// window in the recorder's order, each once (a recording crossing windows is
// handed out where it is found first), before returning 0.
int32_t QueryRcd(OV::QueryRcdOpt* opt);

// Slot 10: opens a search per window; the output function hands out the
// records the recorder can play back (flag byte 0), each once, one per call
// (0), then OVSMS_NO_MORE for good.
int32_t FindFile(OvSmsFindFileOpt* opt, OvSmsFindIter& next);

}  // namespace dahua

#include "rcd_time.h"

#include <cstring>

namespace hik {

HcFileCond FileCondition(int32_t channel, const OV::DevTime& begin, const OV::DevTime& end) {
    HcFileCond cond;
    // Zeroing first leaves every field not set below at 0.
    std::memset(&cond, 0, sizeof cond);
    cond.channel = channel;
    cond.fileType = 0xFF;
    cond.lockState = 0xFF;
    cond.useCardNumber = 0;
    cond.begin = ToHcTime(begin);
    cond.end = ToHcTime(end);
    // The time fields are copied without checks, so an invalid range is left for the recorder to
    // reject.
    cond.quickSearch = 1;
    return cond;
}

}  // namespace hik

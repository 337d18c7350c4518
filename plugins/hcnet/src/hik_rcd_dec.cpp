#include "hik_rcd_dec.h"

#include <boost/make_shared.hpp>

namespace hik {

boost::shared_ptr<OV::RcdPlayDec> MakeRcdPlayDec(int32_t streamType) {
    if (streamType != OV::STREAM_HIK) {
        return boost::shared_ptr<OV::RcdPlayDec>();
    }
    boost::shared_ptr<HikPlayDec> dec = HikPlayDec::Create(PLAYM4_STREAM_FILE);
    if (!dec) {
        return boost::shared_ptr<OV::RcdPlayDec>();
    }
    return boost::make_shared<HikRcdDec>(dec);
}

}  // namespace hik

/*
 * Wraps a file-mode PlayCtrl decoder as the host's recorded-stream decoder, or returns empty.
 */
#include "hik_rcd_dec.h"

#include <boost/make_shared.hpp>

namespace hik {

boost::shared_ptr<OV::RcdPlayDec> MakeRcdPlayDec(int32_t streamType) {
    const boost::shared_ptr<HikPlayDec> dec = HikPlayDec::Create(streamType, PLAYM4_STREAM_FILE);
    return dec ? boost::make_shared<HikRcdDec>(dec) : boost::shared_ptr<OV::RcdPlayDec>();
}

}  // namespace hik

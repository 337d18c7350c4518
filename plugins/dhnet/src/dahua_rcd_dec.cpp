/*
 * Builds the recorded-stream decoder: a file-mode player wrapped for the host, or empty when the
 * player gives none.
 */
#include "dahua_rcd_dec.h"

#include <boost/make_shared.hpp>

namespace dahua {

boost::shared_ptr<OV::RcdPlayDec> MakeRcdPlayDec(int32_t streamType) {
    const boost::shared_ptr<DahuaPlayDec> dec = DahuaPlayDec::Create(streamType, DHPLAY_STREAM_FILE);
    return dec ? boost::make_shared<DahuaRcdDec>(dec) : boost::shared_ptr<OV::RcdPlayDec>();
}

}  // namespace dahua

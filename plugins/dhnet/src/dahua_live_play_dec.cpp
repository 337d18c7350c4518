/*
 * Builds slot 30's live decoder by wrapping a player port opened in live mode, or gives an empty
 * handle when no port could be made.
 */
#include "dahua_live_play_dec.h"

#include <boost/make_shared.hpp>

namespace dahua {

boost::shared_ptr<OV::LivePlayDec> MakeLivePlayDec(int32_t streamType) {
    const boost::shared_ptr<DahuaPlayDec> dec = DahuaPlayDec::Create(streamType, DHPLAY_STREAM_LIVE);
    return dec ? boost::make_shared<DahuaLivePlayDec>(dec) : boost::shared_ptr<OV::LivePlayDec>();
}

}  // namespace dahua

/*
 * Makes live PlayCtrl decoders for slot 30 by wrapping a HikPlayDec port in the shared
 * live-decoder adapter.
 */
#include "hik_live_play_dec.h"

#include <boost/make_shared.hpp>

namespace hik {

boost::shared_ptr<OV::LivePlayDec> MakeLivePlayDec(int32_t streamType) {
    const boost::shared_ptr<HikPlayDec> dec = HikPlayDec::Create(streamType, PLAYM4_STREAM_LIVE);
    // An empty result from Create passes on as an empty decoder.
    return dec ? boost::make_shared<HikLivePlayDec>(dec) : boost::shared_ptr<OV::LivePlayDec>();
}

}  // namespace hik

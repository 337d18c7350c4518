#include "hik_live_play_dec.h"

#include <boost/make_shared.hpp>

namespace hik {

boost::shared_ptr<OV::LivePlayDec> MakeLivePlayDec(int32_t streamType) {
    if (streamType != OV::STREAM_HIK) {
        return boost::shared_ptr<OV::LivePlayDec>();
    }
    boost::shared_ptr<HikPlayDec> dec = HikPlayDec::Create(PLAYM4_STREAM_LIVE);
    if (!dec) {
        return boost::shared_ptr<OV::LivePlayDec>();
    }
    return boost::make_shared<HikLivePlayDec>(dec);
}

}  // namespace hik

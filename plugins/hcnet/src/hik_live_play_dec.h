#pragma once

#include <boost/shared_ptr.hpp>

#include <ov/contracts.h>
#include <ov/pluginkit/play_dec_faces.h>

#include "hik_play_dec.h"

namespace hik {

// The live decoder of recorder streams (stream type 1): PlayCtrl in live
// mode, where a block the player drops is simply lost.
typedef OV::pluginkit::LivePlayDecOver<HikPlayDec> HikLivePlayDec;

// Slot 30: a live decoder for stream type 1; empty for any other type, or
// when PlayCtrl gives no port.
boost::shared_ptr<OV::LivePlayDec> MakeLivePlayDec(int32_t streamType);

}  // namespace hik

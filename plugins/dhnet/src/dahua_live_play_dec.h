#pragma once

#include <boost/shared_ptr.hpp>

#include <ov/contracts.h>
#include <ov/pluginkit/play_dec_faces.h>

#include "dahua_play_dec.h"

namespace dahua {

// The live decoder of recorder streams (stream type 2): the player in live
// mode, where a block the player drops is simply lost.
typedef OV::pluginkit::LivePlayDecOver<DahuaPlayDec> DahuaLivePlayDec;

// Slot 30: a live decoder for stream type 2; empty for any other type, or
// when the player gives no port or stream.
boost::shared_ptr<OV::LivePlayDec> MakeLivePlayDec(int32_t streamType);

}  // namespace dahua

#pragma once

#include <boost/shared_ptr.hpp>

#include <ov/contracts.h>
#include <ov/pluginkit/play_dec_faces.h>

#include "hik_play_dec.h"

namespace hik {

// The decoder of recorded recorder streams (stream type 1): PlayCtrl in
// file mode, whose refusals pace the feeder (InputData -1: offer the block
// again).
typedef OV::pluginkit::RcdPlayDecOver<HikPlayDec> HikRcdDec;

// Slot 29: a recorded-stream decoder for stream type 1; empty for any other
// type, or when PlayCtrl gives no port.
boost::shared_ptr<OV::RcdPlayDec> MakeRcdPlayDec(int32_t streamType);

}  // namespace hik

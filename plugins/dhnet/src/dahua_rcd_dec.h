#pragma once

#include <boost/shared_ptr.hpp>

#include <ov/contracts.h>
#include <ov/pluginkit/play_dec_faces.h>

#include "dahua_play_dec.h"

namespace dahua {

// The decoder of recorded recorder streams (stream type 2): the player in
// file mode, whose refusals pace the feeder (InputData -1: offer the block
// again).
typedef OV::pluginkit::RcdPlayDecOver<DahuaPlayDec> DahuaRcdDec;

// Slot 29: a recorded-stream decoder for stream type 2; empty for any other
// type, or when the player gives no port or stream.
boost::shared_ptr<OV::RcdPlayDec> MakeRcdPlayDec(int32_t streamType);

}  // namespace dahua

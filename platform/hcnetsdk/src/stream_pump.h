#pragma once

#include <ov/vendorsim/stream_pump.h>

#include "ps_source.h"

namespace hiksim {

using vendorsim::StreamPump;

}  // namespace hiksim

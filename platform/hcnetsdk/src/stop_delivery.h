#pragma once

#include <ov/vendorsim/stop_delivery.h>

namespace hiksim {

using vendorsim::startDelivery;
using vendorsim::stopDelivery;

}  // namespace hiksim

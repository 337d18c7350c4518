#pragma once

#include <cstdint>

namespace OV {
namespace pluginkit {

// The stamp a plug-in gives a recorder block as it hands it on: milliseconds
// since local midnight.
int64_t TimeOfDayMs();

}  // namespace pluginkit
}  // namespace OV

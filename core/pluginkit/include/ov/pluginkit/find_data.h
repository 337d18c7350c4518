#pragma once

#include <cstdint>

#include <ov/contracts.h>
#include <ov/ovsms_shared.h>

namespace OV {
namespace pluginkit {

// One record of a search as the server-style search hands it out.
inline OvSmsFindData FindDataOf(const OV::DevTime& b, const OV::DevTime& e, int64_t size) {
    return OvSmsFindData{b.year,  b.month, b.day,  b.hour,   b.minute, b.second, e.year,
                         e.month, e.day,   e.hour, e.minute, e.second, size};
}

}  // namespace pluginkit
}  // namespace OV

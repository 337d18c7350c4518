#pragma once

#include <cstdint>

#include <ov/contracts.h>
#include <ov/ovsms_shared.h>

namespace OV {
namespace pluginkit {

// One recording found, as a record search hands it to the host's callback.
// Recorders report sizes as unsigned 32-bit values; the record's 32-bit size
// keeps them bit for bit, so a host reads it as uint32_t (3 GiB is not
// negative), and the reserved half stays 0 as no recorder reports more.
inline OV::RcdInfo RcdInfoOf(const OV::DevTime& b, const OV::DevTime& e, uint32_t vendorSize) {
    return OV::RcdInfo{b, e, static_cast<int32_t>(vendorSize), 0};
}

// One record of a search as the server-style search hands it out.
inline OvSmsFindData FindDataOf(const OV::DevTime& b, const OV::DevTime& e, int64_t size) {
    return OvSmsFindData{b.year,  b.month, b.day,  b.hour,   b.minute, b.second, e.year,
                         e.month, e.day,   e.hour, e.minute, e.second, size};
}

}  // namespace pluginkit
}  // namespace OV

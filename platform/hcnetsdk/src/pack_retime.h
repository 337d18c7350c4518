#pragma once

#include <cstddef>
#include <cstdint>

namespace hiksim {

// Moves the clock of one program-stream pack (pack header, then its units) on
// by `ticks` of the 90 kHz clock: the SCR base and every PES time stamp, all
// modulo 2^33, marker bits kept. A recording that plays its file again keeps
// a clock that runs on, as a recorder's own does. Units cut short at the end
// of the pack are left alone.
void retimePack(uint8_t* pack, std::size_t size, uint64_t ticks);

}  // namespace hiksim

#pragma once

// Counting the packs of a program stream file.
//
// Interim: this walk belongs to media/mpegps, whose pack scanner is to
// replace it; until then it stays here, alone, so that the switch is one
// file.

#include <string>

namespace ovctl {

// The pack headers (00 00 01 BA) in the file, -1 when it cannot be read. The
// H.264 decoder's recording packs each frame in one pack, and no H.264 byte
// stream holds the sequence (0xBA is no NAL unit header).
long long countPsPacks(const std::string& path);

}  // namespace ovctl

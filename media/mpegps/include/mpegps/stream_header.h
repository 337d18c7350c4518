#pragma once

// The 40-byte stream header that opens the recorders' program streams and
// files ("IMKH" first): recognised here once for every player, stand-in and
// tool that meets one.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mpegps {

const std::size_t kStreamHeaderBytes = 40;

// Whether `bytes` begin with a stream header (at least 40 bytes, "IMKH" first).
inline bool startsWithStreamHeader(const uint8_t* bytes, std::size_t size) {
    return bytes != nullptr && size >= kStreamHeaderBytes && std::memcmp(bytes, "IMKH", 4) == 0;
}

// Whether `bytes` are exactly one stream header, as a player is handed it
// apart from the stream.
inline bool isStreamHeader(const uint8_t* bytes, std::size_t size) {
    return size == kStreamHeaderBytes && startsWithStreamHeader(bytes, size);
}

}  // namespace mpegps

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mpegps {
namespace detail {

const std::size_t kNoStartCode = std::size_t(-1);

inline bool isStartCode(const uint8_t* at) {
    return at[0] == 0 && at[1] == 0 && at[2] == 1;
}

// First q in [from, limit) where 00 00 01 begins, or kNoStartCode; the bytes
// up to limit + 2 must be readable. memchr finds the rare 01 bytes far faster
// than a loop over every byte.
inline std::size_t findStartCode(const uint8_t* bytes, std::size_t from, std::size_t limit) {
    std::size_t i = from + 2;
    const std::size_t end = limit + 2;
    while (i < end) {
        const void* hit = std::memchr(bytes + i, 0x01, end - i);
        if (hit == nullptr) {
            return kNoStartCode;
        }
        const std::size_t one = std::size_t(static_cast<const uint8_t*>(hit) - bytes);
        if (bytes[one - 1] == 0 && bytes[one - 2] == 0) {
            return one - 2;
        }
        i = one + 1;
    }
    return kNoStartCode;
}

}  // namespace detail
}  // namespace mpegps

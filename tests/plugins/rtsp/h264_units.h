#pragma once

// The NAL units of H.264 byte streams, to hold what a channel delivered
// against its source whatever start codes each side wrote.

#include <cstdint>
#include <vector>

namespace rtsptest {

using Nal = std::vector<uint8_t>;

// The units between start codes, without the start codes (a zero byte before
// a start code belongs to the next start code: no unit ends in one).
inline std::vector<Nal> NalUnits(const std::vector<uint8_t>& stream) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i + 3 <= stream.size(); ++i) {
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
            starts.push_back(i + 3);
            i += 2;
        }
    }
    std::vector<Nal> units;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        std::size_t end = k + 1 < starts.size() ? starts[k + 1] - 3 : stream.size();
        while (end > starts[k] && stream[end - 1] == 0) {
            --end;
        }
        units.emplace_back(stream.begin() + std::ptrdiff_t(starts[k]), stream.begin() + std::ptrdiff_t(end));
    }
    return units;
}

inline int NalType(const Nal& unit) {
    return unit.empty() ? -1 : unit[0] & 0x1f;
}

// The access units of a stream of one slice a picture: each ends with its
// picture's slice.
inline std::vector<std::vector<Nal>> AccessUnits(const std::vector<uint8_t>& stream) {
    std::vector<std::vector<Nal>> units(1);
    for (Nal& nal : NalUnits(stream)) {
        const int type = NalType(nal);
        units.back().push_back(std::move(nal));
        if (type >= 1 && type <= 5) {
            units.emplace_back();
        }
    }
    units.pop_back();
    return units;
}

}  // namespace rtsptest

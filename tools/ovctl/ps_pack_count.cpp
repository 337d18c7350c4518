/*
 * Counts pack start codes in a file by sliding a four-byte window over it, reading a megabyte at a
 * time.
 */
#include "ps_pack_count.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace ovctl {

long long countPsPacks(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        return -1;
    }
    std::vector<unsigned char> buffer(1 << 20);
    long long packs = 0;
    // Starting with all ones keeps the first three bytes from matching: a file that opens with 01
    // BA leaves 0xFFFF01BA.
    uint32_t last = 0xFFFFFFFF;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) {
        for (size_t i = 0; i < n; ++i) {
            last = (last << 8) | buffer[i];
            packs += last == 0x000001BA;
        }
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    return failed ? -1 : packs;
}

}  // namespace ovctl

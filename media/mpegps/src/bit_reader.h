#pragma once

#include <cstddef>
#include <cstdint>

namespace psmux {

// MSB-first bit reader that never reads past its end; running out sets a
// sticky failure instead.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t length) : data_(data), bits_(length * 8) {}

    bool failed() const { return failed_; }

    uint32_t bit() {
        if (pos_ >= bits_) {
            failed_ = true;
            return 0;
        }
        const uint32_t value = (data_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1;
        ++pos_;
        return value;
    }

    void skip(size_t count) {
        if (bits_ - pos_ < count) {
            failed_ = true;
            pos_ = bits_;
            return;
        }
        pos_ += count;
    }

    // Unsigned Exp-Golomb code; signed codes are skipped with it too, having
    // the same length.
    uint64_t ue() {
        int zeros = 0;
        while (!failed_ && bit() == 0) {
            // a code longer than 32 bits is no valid SPS field
            if (++zeros > 32) {
                failed_ = true;
            }
        }
        if (failed_) {
            return 0;
        }
        uint64_t value = 0;
        for (int i = 0; i < zeros; ++i) {
            value = (value << 1) | bit();
        }
        return (uint64_t(1) << zeros) - 1 + value;
    }

private:
    const uint8_t* data_;
    size_t bits_;
    size_t pos_ = 0;
    bool failed_ = false;
};

}  // namespace psmux

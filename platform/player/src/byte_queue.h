#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ovplay {

// The stream buffer of a port: bytes in arrival order, never more than its
// capacity. A push that does not fit is refused whole, which is the feeder's
// back-pressure; a partial push would split a chunk the feeder offers again.
// Not synchronised: the port's lock guards it.
class ByteQueue {
public:
    explicit ByteQueue(std::size_t capacity = 0);

    std::size_t capacity() const { return capacity_; }
    std::size_t size() const { return data_.size() - head_; }
    bool push(const uint8_t* bytes, std::size_t length);
    // Moves up to `max` bytes to `out` (replacing its contents).
    void pop(std::size_t max, std::vector<uint8_t>& out);
    void clear();

private:
    std::size_t capacity_;
    std::vector<uint8_t> data_;
    std::size_t head_ = 0;
};

}  // namespace ovplay

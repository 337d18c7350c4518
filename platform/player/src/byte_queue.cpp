#include "byte_queue.h"

#include <algorithm>

namespace ovplay {

ByteQueue::ByteQueue(std::size_t capacity) : capacity_(capacity) {}

bool ByteQueue::push(const uint8_t* bytes, std::size_t length) {
    if (length > capacity_ - size()) {
        return false;
    }
    // consumed bytes at the front are reclaimed before the vector would grow,
    // so the storage stays within the capacity
    if (head_ > 0 && data_.size() + length > data_.capacity()) {
        data_.erase(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
    data_.insert(data_.end(), bytes, bytes + length);
    return true;
}

void ByteQueue::pop(std::size_t max, std::vector<uint8_t>& out) {
    const std::size_t n = std::min(max, size());
    out.assign(data_.begin() + static_cast<std::ptrdiff_t>(head_),
               data_.begin() + static_cast<std::ptrdiff_t>(head_ + n));
    head_ += n;
    if (head_ == data_.size()) {
        data_.clear();
        head_ = 0;
    }
}

void ByteQueue::clear() {
    data_.clear();
    head_ = 0;
}

}  // namespace ovplay

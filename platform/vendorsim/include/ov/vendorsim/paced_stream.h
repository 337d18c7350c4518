#pragma once

#include <cstddef>
#include <cstdint>

namespace vendorsim {

// A device's stream as a file image, cut into units (packs, frames) that
// carry the device's clock: what a StreamPump needs to send it as the device
// would. Each make's source reads its own format and implements this.
class PacedStream {
public:
    virtual ~PacedStream() = default;

    // Sent once, before the body, as its own block; size 0 when the format
    // has no stream header.
    virtual const uint8_t* header() const = 0;
    virtual std::size_t headerSize() const = 0;
    virtual const uint8_t* body() const = 0;
    virtual std::size_t bodySize() const = 0;
    virtual std::size_t unitCount() const = 0;
    // Where unit `index` starts in the body; it ends where the next one starts.
    virtual std::size_t unitOffset(std::size_t index) const = 0;
    // Index of the unit holding body byte `offset`.
    virtual std::size_t unitAt(std::size_t offset) const = 0;
    // Milliseconds after the first unit at which unit `index` is due, never
    // less than that of an earlier unit.
    virtual int64_t dueMs(std::size_t index) const = 0;
    // Time one pass through the body takes before it starts again.
    virtual int64_t loopMs() const = 0;
};

}  // namespace vendorsim

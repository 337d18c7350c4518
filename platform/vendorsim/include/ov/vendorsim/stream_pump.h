#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "paced_stream.h"

namespace vendorsim {

// Sends a device's stream to one receiver from a thread of its own, as the
// vendor libraries do: the stream's header once (data type 1, when it has
// one), then the body in blocks of varying size (data type 2), paced by the
// units' clock (or as fast as the receiver takes them), starting again at
// the first unit after the last.
class StreamPump {
public:
    typedef std::function<void(uint32_t dataType, uint8_t* data, uint32_t size)> Receiver;

    StreamPump(std::shared_ptr<const PacedStream> source, bool realTime, uint32_t seed, Receiver receiver);
    ~StreamPump();  // stops
    StreamPump(const StreamPump&) = delete;
    StreamPump& operator=(const StreamPump&) = delete;

    // Once only; later calls do nothing.
    void start();
    // When stop returns, the receiver is not running and will not run again,
    // unless stop is called from inside the receiver: then the thread ends as
    // soon as the receiver returns. Any thread may call it, several at once.
    void stop();

    // Receiver calls so far.
    int64_t delivered() const;
    // Exceptions the receiver let out (they are swallowed to keep the thread alive).
    static int64_t escapedExceptions();
    // Counts one more for a receiver of another kind of play.
    static void noteEscapedException();

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace vendorsim

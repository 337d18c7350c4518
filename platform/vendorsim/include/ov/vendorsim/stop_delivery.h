#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace vendorsim {

// Starts the delivering thread of a play's state (members as below, and
// run()), the caller holding state->mutex and having marked it started. The
// handle is stored under that lock, which the thread's first stop needs, so a
// receiver stopping its own play at once still finds it. The thread keeps the
// state alive, so a play stopped from inside its own receiver can finish its
// loop after the owner is gone.
template <class State>
void startDelivery(const std::shared_ptr<State>& state) {
    state->thread = std::thread([state] {
        state->run();
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->finished = true;
        }
        state->wake.notify_all();
    });
    state->threadId = state->thread.get_id();
}

// Stops the delivering thread of a play's state, which has the members
// mutex, wake (notified when finished turns true), thread, threadId, started
// and finished. markStopping runs under the mutex and tells the thread to end.
// When it returns the thread has left its receiver for good, unless it is
// called from that very thread: then the thread ends as soon as the receiver
// returns. Any thread may call it, several at once.
template <class State, class MarkStopping>
void stopDelivery(State& state, MarkStopping markStopping) {
    std::thread thread;
    bool own = false;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        markStopping();
        thread = std::move(state.thread);
        own = state.started && state.threadId == std::this_thread::get_id();
    }
    state.wake.notify_all();
    if (own) {
        if (thread.joinable()) {
            thread.detach();
        }
        return;
    }
    if (thread.joinable()) {
        thread.join();
        return;
    }
    // An earlier stop took the handle, perhaps the receiver's own, which
    // cannot join: wait for the thread to leave the receiver all the same.
    std::unique_lock<std::mutex> lock(state.mutex);
    state.wake.wait(lock, [&state] { return !state.started || state.finished; });
}

}  // namespace vendorsim

#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <ov/contracts.h>

namespace OV {
namespace pluginkit {

// A live channel's way from the thread that delivers its frames (a vendor's
// callback thread, a worker, a client library's pool) to the host's
// callback. It keeps, once for every make, what <ov/contracts.h> promises of
// a live channel:
//   - the callback may be replaced at any time, from any thread, from inside
//     itself too; a frame goes whole to the callback taken when it left;
//   - a callback that throws loses its own frame, nothing else;
//   - from the moment the host lets go of the channel no frame reaches the
//     host, and the release returns only when no callback of the channel
//     runs any more; a release from inside the channel's own callback
//     deletes the channel once its delivering thread has left it.
//
// The delivering side wraps each stay in the channel (one vendor callback,
// one worker step) in a Visit and hands frames to Deliver inside it.
class LiveFeed {
public:
    LiveFeed() = default;
    LiveFeed(const LiveFeed&) = delete;
    LiveFeed& operator=(const LiveFeed&) = delete;

    // The second callback is kept and never called.
    void SetCallback(OV::FrameCallback onFrame, OV::FrameCallback second);
    // True once after each SetCallback: the channel starts its frame clock
    // again, so that the first frame a new callback sees carries time 0.
    bool TakeRestart();
    // To the host's callback, unless the channel is being released or has no
    // callback yet. Never throws.
    void Deliver(OV::StreamFrame* frame);

    // One stay of a delivering thread in the channel. While it lasts the
    // channel is not deleted under the thread's feet; false when the channel
    // is being released, and then the thread leaves without touching it.
    class Visit {
    public:
        explicit Visit(LiveFeed& feed);
        ~Visit();
        Visit(const Visit&) = delete;
        Visit& operator=(const Visit&) = delete;
        explicit operator bool() const { return open_; }

    private:
        LiveFeed& feed_;
        bool open_;
    };

    // First thing in the channel's destructor, before its delivering threads
    // are stopped: no frame goes out after it, and it returns once every
    // other thread has left its Visit (a thread visiting from inside the
    // host's callback is not waited for). Never throws.
    void Close();

    // The host's handle of a channel whose frames go through `feed` (a
    // member of the channel). Its last release closes the feed; when that
    // release happens on a thread inside the channel, the channel is deleted
    // as that thread leaves its outermost Visit.
    template <class Interface, class Chan>
    static boost::shared_ptr<Interface> Handle(Chan* chan, LiveFeed& feed) {
        LiveFeed* const f = &feed;
        return boost::shared_ptr<Interface>(chan, [f](Interface* released) {
            Chan* const c = static_cast<Chan*>(released);
            f->Release([c] { delete c; });
        });
    }

private:
    struct Callbacks {
        OV::FrameCallback onFrame;
        OV::FrameCallback second;
    };

    void Release(boost::function<void()> destroy);
    int VisitsOfThisThread() const;  // under mutex_

    std::mutex mutex_;
    std::condition_variable left_;
    boost::shared_ptr<const Callbacks> callbacks_;
    bool restart_ = false;
    bool closed_ = false;
    // Threads inside the channel and how deeply (a callback may re-enter).
    std::vector<std::pair<std::thread::id, int>> visits_;
    // The channel's deletion, put off until this thread leaves the channel.
    boost::function<void()> deferredDestroy_;
    std::thread::id deferredOn_;
};

}  // namespace pluginkit
}  // namespace OV

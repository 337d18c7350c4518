/*
 * Opens, paces, restarts and stops playback of a recorded time range. openPlayback looks up the
 * login session in the handle registry, and startRunning opens a second connection with the same
 * address and credentials, sends the playback request and wires that connection's paced frames
 * into a new PlayBackCtx. The result goes into a PlayBackSession, which is registered under a new
 * handle. Frames reach PlayBackCtx::feed, which makes the decoder on the first frame and retries a
 * refused frame on a worker-pool timer while the frame's hold keeps the connection from reading
 * on. restartPlayback swaps in a fresh Running only on success, and the speed and time queries
 * read whichever Running is current under the session's mutex.
 */
#include "playbacks.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/make_shared.hpp>

#include <ov/facade.h>
#include <ov/ovnexception.h>

#include "calendar_time.h"
#include "ios_pools.h"
#include "kel_answers.h"
#include "kel_requests.h"
#include "window_notice.h"

namespace sms {

// The fixed inputs of one playback plus the swappable Running; playback handles resolve to this
// type.
class PlayBackSession {
public:
    PlayBackSession(int32_t login, KelSessionPtr loginSession, PlaybackRequest request, OV::WindowHandle wnd)
        : login_(login), loginSession_(std::move(loginSession)), request_(std::move(request)), wnd_(wnd) {}

    // One attempt's connection, its decoding context and the range start in seconds, swapped as a
    // unit so a reader never pairs one attempt's session with another's context.
    struct Running {
        KelSessionPtr session;
        boost::shared_ptr<PlayBackCtx> ctx;
        int64_t baseSeconds = 0;
    };

    // Returns a copy, so the caller keeps that connection and context alive even if replace runs
    // meanwhile.
    Running running() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return running_;
    }
    void replace(Running next) {
        // Receives the previous references so that they are released when the function returns,
        // not while mutex_ is held.
        Running old;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            old = running_;
            running_ = std::move(next);
        }
        // the old connection and decoder end here, outside the mutex
    }
    const KelSessionPtr& loginSession() const { return loginSession_; }
    const PlaybackRequest& request() const { return request_; }
    OV::WindowHandle window() const { return wnd_; }
    int32_t login() const { return login_; }

private:
    const int32_t login_;
    const KelSessionPtr loginSession_;
    const PlaybackRequest request_;
    const OV::WindowHandle wnd_;
    mutable std::mutex mutex_;
    Running running_;
};

namespace {

// A new session like the login session, the playback asked for on it and a
// new context fed by it: 0 with the three filled, else the failure's code.
int32_t startRunning(const KelSession& loginSession, const PlaybackRequest& request, OV::WindowHandle wnd,
                     PlayBackSession::Running* out) {
    // The start in seconds becomes baseSeconds, to which playbackTime adds the played time.
    const boost::optional<int64_t> base = secondsOf(request.start);
    if (!base) {
        return -1;  // nothing can be shown for a start that does not exist
    }
    KelSessionPtr session;
    // The connection reuses the login session's address, user and passw; a nonzero login result is
    // returned unchanged and no context is made.
    const int32_t logged = openSession(loginSession.address(), loginSession.user(), loginSession.passw(), &session);
    if (logged != 0) {
        return logged;
    }
    // The context's retry timers run on the worker pool's service, not on the connection's network
    // thread.
    auto ctx = boost::make_shared<PlayBackCtx>(wnd, workIosMan()->service());
    // The callback keeps only a weak pointer, so the connection does not keep the context alive;
    // once replace drops the context, frames still arriving are discarded.
    const boost::weak_ptr<PlayBackCtx> weak(ctx);
    session->setPacedDataCallback([weak](KelStream* frame, const KelSession::FrameHold& hold) {
        if (auto c = weak.lock()) {
            c->feed(*frame, hold);
        }
    });
    // nextSn numbers the request, and answerCode reduces the server's reply to 0 or the server's
    // code.
    const int32_t code = answerCode(
        session->request(makeMsg(playbackDoc(session->nextSn(), request.where, request.start, request.end))));
    // On failure, session and ctx are locals released on return and out stays untouched, so
    // restartPlayback keeps the playback that is running.
    if (code != 0) {
        return code;
    }
    out->session = session;
    out->ctx = ctx;
    out->baseSeconds = *base;
    return 0;
}

}  // namespace

// Any nonzero result from offer, including -1 after a painted message, schedules another try of
// the same frame.
void PlayBackCtx::feed(const KelStream& frame, const KelSession::FrameHold& hold) {
    if (offer(frame) == 0) {
        return;
    }
    // Held, not slept on: the frame and the connection's reading wait for the
    // timer while the worker thread serves other streams.
    auto timer = boost::make_shared<boost::asio::steady_timer>(*work_);
    // With kRetryMs at 10, a refused frame is offered about 100 times a second until it is taken
    // or the context is gone.
    timer->expires_after(std::chrono::milliseconds(kRetryMs));
    // Weak, so a pending timer does not keep the context alive; when the context ends, the lock
    // fails and the frame and hold are dropped, which lets the connection read again.
    const boost::weak_ptr<PlayBackCtx> weak(shared_from_this());
    const KelStream copy = frame;  // points into the frame that hold keeps
    // The handler captures the timer to keep it alive until it fires, and captures hold to keep
    // the buffer that copy points into.
    timer->async_wait([weak, copy, hold, timer](const boost::system::error_code& ec) {
        // An error such as an aborted wait ends the retries for this frame.
        if (ec) {
            return;
        }
        if (auto c = weak.lock()) {
            // Catches here so that a throw from a retried frame does not leave the timer handler.
            try {
                c->feed(copy, hold);
            } catch (...) {
            }
        }
    });
}

// The decoder is made lazily from the first frame's stream type st; a null decoder or a nonzero
// SetWnd is turned into an ovnexception whose text names that type and is painted into the window.
int32_t PlayBackCtx::offer(const KelStream& frame) {
    try {
        boost::shared_ptr<OV::RcdPlayDec> dec = decoder();
        if (!dec) {
            dec = OV::GetRcdPlayDec(frame.st);
            if (!dec || dec->SetWnd(wnd_) != 0) {
                throw OV::ovnexception_imp(-1, decoderRefusedWindowText(frame.st));
            }
            // Only the store is locked, so decoder() callers never wait on plug-in calls.
            std::lock_guard<std::mutex> lock(mutex_);
            decoder_ = dec;
        }
        // A nonzero InputData result means the frame was refused, and feed retries it.
        return dec->InputData(frame.st, frame.data, frame.len);
    } catch (const OV::ovnexception& e) {
        paintMessage(wnd_, e.message());
    } catch (...) {
        paintMessage(wnd_, decodeFailedText());
    }
    return -1;
}

// Null until the first frame has produced a decoder.
boost::shared_ptr<OV::RcdPlayDec> PlayBackCtx::decoder() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return decoder_;
}

// The login handle must name a KelSession; the playback is registered only after startRunning
// succeeds, so a failed open creates no handle and leaves *handle as it was.
int32_t openPlayback(int32_t login, const PlaybackRequest& request, OV::WindowHandle wnd, int32_t* handle) {
    const KelSessionPtr loginSession = HandleRegistry::instance().find<KelSession>(login);
    if (!loginSession) {
        return -1;
    }
    PlayBackSession::Running running;
    const int32_t code = startRunning(*loginSession, request, wnd, &running);
    if (code != 0) {
        return code;
    }
    auto playback = boost::make_shared<PlayBackSession>(login, loginSession, request, wnd);
    playback->replace(std::move(running));
    *handle = HandleRegistry::instance().add(playback);
    return 0;
}

// Applies to the current decoder only; restartPlayback builds a new context without repeating this
// speed.
int32_t playbackSpeed(int32_t handle, float speed) {
    const auto playback = HandleRegistry::instance().find<PlayBackSession>(handle);
    if (!playback) {
        return -1;
    }
    const auto ctx = playback->running().ctx;
    const auto dec = ctx ? ctx->decoder() : nullptr;
    return dec ? dec->SetSpeed(speed) : -1;
}

// Example: with baseSeconds 3600 and 2500 ms played, integer division adds 2 seconds, giving 3602;
// before the first frame the played time is 0 and the range start is returned.
int32_t playbackTime(int32_t handle, OV::DevTime* out) {
    const auto playback = HandleRegistry::instance().find<PlayBackSession>(handle);
    if (!playback) {
        return -1;
    }
    const PlayBackSession::Running running = playback->running();
    const auto dec = running.ctx ? running.ctx->decoder() : nullptr;
    const int64_t playedMs = dec ? dec->GetPlayedTime() : 0;
    *out = timeOfSeconds(running.baseSeconds + playedMs / 1000);
    return 0;
}

int32_t restartPlayback(int32_t handle) {
    const auto playback = HandleRegistry::instance().find<PlayBackSession>(handle);
    if (!playback) {
        return -1;
    }
    PlayBackSession::Running running;
    const int32_t code = startRunning(*playback->loginSession(), playback->request(), playback->window(), &running);
    if (code == 0) {
        playback->replace(std::move(running));
    }
    return code;
}

// Drops the registry's reference; the session, its connection and its context end when the last
// copy taken by running() is released.
int32_t stopPlayback(int32_t handle) {
    return HandleRegistry::instance().remove<PlayBackSession>(handle) ? 0 : -1;
}

}  // namespace sms

/*
 * Opens live streams on sessions of their own, logged in with the login handle's credentials, and
 * closes them. A raw stream is registered before it is requested, so its callback carries the
 * handle from the first frame on. A displayed stream is registered only after the server agreed,
 * and passes each frame to a PlayCtx. The PlayCtx creates its decoder on the first frame and drops
 * it at each re-connection attempt. Closing removes the handle, then waits until the session and
 * every frame it delivered have been released.
 */
#include "live_streams.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include <ov/facade.h>
#include <ov/ovnexception.h>

#include "kel_answers.h"
#include "kel_requests.h"
#include "window_notice.h"

namespace sms {
namespace {

// The stream whose raw callback runs on this thread, if any.
thread_local int32_t t_deliveringStream = 0;

// Marks this thread as delivering a frame of one stream for the scope of a raw callback. The
// destructor clears the mark even when the consumer throws, so closeStream can tell that it was
// called from inside that callback.
struct DeliveringStream {
    explicit DeliveringStream(int32_t handle) { t_deliveringStream = handle; }
    ~DeliveringStream() { t_deliveringStream = 0; }
    DeliveringStream(const DeliveringStream&) = delete;
    DeliveringStream& operator=(const DeliveringStream&) = delete;
};

// A new session logged in like the login handle's: 0, else its result.
int32_t sessionLike(int32_t login, KelSessionPtr* out) {
    // The parent session is only read for its address and credentials; the new session keeps no
    // reference to it.
    const KelSessionPtr parent = HandleRegistry::instance().find<KelSession>(login);
    if (!parent) {
        return -1;
    }
    return openSession(parent->address(), parent->user(), parent->passw(), out);
}

}  // namespace

void PlayCtx::feed(const KelStream& frame) {
    try {
        boost::shared_ptr<OV::LivePlayDec> dec = decoder();
        if (!dec) {
            dec = OV::GetLivePlayDec(frame.st);
            if (!dec || dec->SetWnd(wnd_) != 0) {
                throw OV::ovnexception_imp(-1, decoderRefusedWindowText(frame.st));
            }
            // The decoder is stored only after the window accepted it, under the mutex that
            // decoder() and retryNotice also use.
            std::lock_guard<std::mutex> lock(mutex_);
            decoder_ = dec;
        }
        dec->InputData(frame.st, frame.data, frame.len);
    } catch (const OV::ovnexception& e) {
        paintMessage(wnd_, e.message());
    } catch (...) {
        paintMessage(wnd_, decodeFailedText());
    }
}

void PlayCtx::retryNotice() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Dropped under the mutex, so the next feed finds no decoder and builds a new one for the
        // re-established stream.
        decoder_.reset();
    }
    paintRetryNotice(wnd_);
}

boost::shared_ptr<OV::LivePlayDec> PlayCtx::decoder() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return decoder_;
}

int32_t requestStream(KelSession& session, const StreamAddress& where, int32_t streamMode,
                      KelSession::DataCallback callback) {
    // before anything is sent, so that no frame is missed
    session.setDataCallback(std::move(callback));
    const int32_t code = answerCode(session.request(makeMsg(liveDoc(session.nextSn(), where, streamMode))));
    if (code == 0) {
        // Installed only after the server agreed, so a refused stream is never asked for again
        // after a re-connection. where and streamMode are copied into the closure because the
        // caller's values are gone by then.
        session.setResubscribe([where, streamMode] { return makeMsg(liveDoc(2, where, streamMode)); });
    }
    return code;
}

int32_t openRawStream(int32_t login, const StreamAddress& where, int32_t streamMode, RawConsumer consumer,
                      int32_t* handle) {
    KelSessionPtr session;
    const int32_t logged = sessionLike(login, &session);
    if (logged != 0) {
        return logged;
    }
    // registered first: the callback carries the handle from the first frame on
    auto stream = boost::make_shared<PlaySession>(PlaySession{session, boost::shared_ptr<PlayCtx>()});
    // A raw stream's PlaySession has no ctx. The handle's reference is what keeps the session, and
    // with it the connection, alive.
    const int32_t id = HandleRegistry::instance().add(stream);
    const int32_t code = requestStream(*session, where, streamMode, [id, consumer](KelStream* frame) {
        DeliveringStream mark(id);
        consumer(id, *frame);
    });
    // When the server refuses, the handle the callback already captured is removed again, and
    // *handle is left unset.
    if (code != 0) {
        HandleRegistry::instance().remove<PlaySession>(id);
        return code;
    }
    *handle = id;
    return 0;
}

int32_t openDisplayedStream(int32_t login, const StreamAddress& where, int32_t streamMode, OV::WindowHandle wnd,
                            int32_t* handle) {
    KelSessionPtr session;
    const int32_t logged = sessionLike(login, &session);
    if (logged != 0) {
        return logged;
    }
    auto ctx = boost::make_shared<PlayCtx>(wnd);
    const int32_t code = requestStream(*session, where, streamMode, [ctx](KelStream* frame) { ctx->feed(*frame); });
    if (code != 0) {
        return code;
    }
    const boost::weak_ptr<PlayCtx> weakCtx(ctx);
    // Installed after the stream was agreed: a re-connection that starts before this line paints
    // no retry notice. The notice holds the context only weakly.
    session->setDisconnectNotice([weakCtx] {
        if (auto c = weakCtx.lock()) {
            c->retryNotice();
        }
    });
    *handle = HandleRegistry::instance().add(boost::make_shared<PlaySession>(PlaySession{session, ctx}));
    return 0;
}

int32_t closeStream(int32_t handle) {
    PlaySessionPtr stream = HandleRegistry::instance().remove<PlaySession>(handle);
    if (!stream) {
        return -1;
    }
    // Only weak references survive the reset below. The loop then sees the session expire once
    // every other owner has let go, and the delivery mark expire once no frame of it is still
    // delivered or held.
    const boost::weak_ptr<KelSession> weak(stream->session);
    const boost::weak_ptr<const int> delivering = stream->session->deliveryMark();
    stream.reset();
    if (t_deliveringStream == handle) {
        // Waiting here would wait for ourselves: the frame being delivered
        // is only done when this callback returns.
        return 0;
    }
    // Polls every 5 ms: with kStopWaitMs at 10000 that is about 2000 checks before -1. The handle
    // is already removed in either case.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopWaitMs);
    while (!weak.expired() || !delivering.expired()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return -1;  // a consumer still holds a frame of it
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}

int32_t streamRate(int32_t handle, OvSmsRealStreamState* out) {
    const PlaySessionPtr stream = HandleRegistry::instance().find<PlaySession>(handle);
    if (!stream) {
        return -1;
    }
    // Two separate atomic reads, so rate and total can come from different meter ticks.
    out->rate = stream->session->bytesPerSecond();
    out->total = stream->session->totalBytes();
    return 0;
}

int32_t captureStream(int32_t handle, const std::string& path) {
    const PlaySessionPtr stream = HandleRegistry::instance().find<PlaySession>(handle);
    const boost::shared_ptr<OV::LivePlayDec> dec = stream && stream->ctx ? stream->ctx->decoder() : nullptr;
    if (!dec) {
        return -1;
    }
    const boost::shared_ptr<OV::JpegData> picture = dec->Capture();
    if (!picture || picture->Size() <= 0 || picture->Data() == nullptr) {
        return -1;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) {
        return -1;
    }
    const auto size = static_cast<std::size_t>(picture->Size());
    // fclose is checked as well, because buffered bytes may only fail to reach the file when it is
    // closed. release() keeps the unique_ptr from closing the file a second time.
    const bool whole = std::fwrite(picture->Data(), 1, size, file.get()) == size;
    return whole && std::fclose(file.release()) == 0 ? 0 : -1;
}

int32_t withDecoder(int32_t handle, const boost::function<int32_t(OV::LivePlayDec&)>& op) {
    const PlaySessionPtr stream = HandleRegistry::instance().find<PlaySession>(handle);
    // The pointer is copied under PlayCtx's mutex and op runs outside it. A retryNotice during op
    // only drops the stored copy, not the decoder op is using.
    const boost::shared_ptr<OV::LivePlayDec> dec = stream && stream->ctx ? stream->ctx->decoder() : nullptr;
    return dec ? op(*dec) : -1;
}

}  // namespace sms

#pragma once

// Live streams through the management server: each on a connection of its
// own, logged in with the credentials of the login session, either handed raw
// to a consumer or decoded by the device plug-ins' decoders into a window.
// After a re-connection the session asks for the stream again by itself.

#include <cstdint>
#include <mutex>
#include <string>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <ov/contracts.h>
#include <ov/ovsms_shared.h>

#include "handle_registry.h"
#include "kel_documents.h"
#include "kel_session.h"

namespace sms {

// What a displayed stream decodes with and where it shows. The mutex guards
// the decoder pointer only; decoder calls run outside it.
class PlayCtx {
public:
    explicit PlayCtx(OV::WindowHandle wnd) : wnd_(wnd) {}

    // One media frame, on a worker thread. A decoder that cannot be had or
    // cannot take the window leaves its message painted and none stored, so
    // the next frame tries again.
    void feed(const KelStream& frame);
    // At the start of each re-connection attempt: the next frame gets a fresh
    // decoder, and the window says that the video is being retried.
    void retryNotice();
    boost::shared_ptr<OV::LivePlayDec> decoder() const;

private:
    mutable std::mutex mutex_;
    boost::shared_ptr<OV::LivePlayDec> decoder_;
    const OV::WindowHandle wnd_;
};

// What a stream handle holds; ctx is null for a raw stream.
struct PlaySession {
    KelSessionPtr session;
    boost::shared_ptr<PlayCtx> ctx;
};
typedef boost::shared_ptr<PlaySession> PlaySessionPtr;

template <>
struct HandleKindOf<PlaySession> : KindIs<HandleKind::Stream> {};

// Installs the data callback, asks for the stream and, once the server
// agreed, the request to repeat after a re-connection (with "sn" 2). 0, the
// server's "retcode", or -1 (no answer, an empty one).
int32_t requestStream(KelSession& session, const StreamAddress& where, int32_t streamMode,
                      KelSession::DataCallback callback);

// Called with the stream's handle already on the first frame.
typedef boost::function<void(int32_t handle, const KelStream& frame)> RawConsumer;

// 0 and the handle, the server's code, or -1 (unknown login handle, ...).
int32_t openRawStream(int32_t login, const StreamAddress& where, int32_t streamMode, RawConsumer consumer,
                      int32_t* handle);
int32_t openDisplayedStream(int32_t login, const StreamAddress& where, int32_t streamMode, OV::WindowHandle wnd,
                            int32_t* handle);

// How long closing waits for the connection to end before it gives up with -1.
constexpr int64_t kStopWaitMs = 10000;
// Removes the handle and waits until the stream's connection has ended: 0,
// or -1 for an unknown handle or after kStopWaitMs. Called from the stream's
// own raw callback it does not wait (the connection ends right after the
// callback returns) and answers 0.
int32_t closeStream(int32_t handle);

int32_t streamRate(int32_t handle, OvSmsRealStreamState* out);
// A displayed stream's picture as a JPEG file: 0 or -1 (no decoder or
// picture, a file error, a raw stream).
int32_t captureStream(int32_t handle, const std::string& path);
// The decoder's own result, or -1 without a displayed stream's decoder.
int32_t withDecoder(int32_t handle, const boost::function<int32_t(OV::LivePlayDec&)>& op);

}  // namespace sms

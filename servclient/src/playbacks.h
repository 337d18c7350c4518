#pragma once

// Playback of a recorded time range through the management server, on a
// connection of its own, decoded by a device plug-in's recorded-stream
// decoder into a window. The decoder paces the stream: a frame it refuses is
// held (and with it the reading of the connection, so the server is slowed
// through TCP) and offered again on a timer, which occupies no thread.

#include <cstdint>
#include <mutex>

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include <ov/contracts.h>

#include "handle_registry.h"
#include "kel_documents.h"
#include "kel_session.h"
#include "net_ios_man.h"

namespace sms {

// What a playback asks for; owns its texts, so a restart repeats it exactly.
struct PlaybackRequest {
    StreamAddress where;
    OV::DevTime start;
    OV::DevTime end;
};

class PlayBackCtx : public boost::enable_shared_from_this<PlayBackCtx> {
public:
    static constexpr int64_t kRetryMs = 10;

    PlayBackCtx(OV::WindowHandle wnd, IoContextPtr work) : wnd_(wnd), work_(std::move(work)) {}

    // One media frame, on a worker thread; a refused frame is offered again
    // every kRetryMs for as long as this context lives.
    void feed(const KelStream& frame, const KelSession::FrameHold& hold);
    boost::shared_ptr<OV::RcdPlayDec> decoder() const;

private:
    // The decoder's InputData result, or -1 when it could not be had (its
    // message is painted then).
    int32_t offer(const KelStream& frame);

    mutable std::mutex mutex_;
    boost::shared_ptr<OV::RcdPlayDec> decoder_;
    const OV::WindowHandle wnd_;
    const IoContextPtr work_;
};

class PlayBackSession;
template <>
struct HandleKindOf<PlayBackSession> : KindIs<HandleKind::PlayBack> {};

// 0 and the handle, the server's code, or -1 (unknown login handle, a start
// date that does not exist, no answer).
int32_t openPlayback(int32_t login, const PlaybackRequest& request, OV::WindowHandle wnd, int32_t* handle);
// The decoder's result, or -1 before the first frame made one.
int32_t playbackSpeed(int32_t handle, float speed);
// The range's start plus what the decoder has played, in whole seconds.
int32_t playbackTime(int32_t handle, OV::DevTime* out);
// Plays the range again from its start on a new connection; when the server
// refuses, the running playback stays and its code is returned.
int32_t restartPlayback(int32_t handle);
int32_t stopPlayback(int32_t handle);

}  // namespace sms

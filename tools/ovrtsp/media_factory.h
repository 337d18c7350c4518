#pragma once

// The RTSP server's media factory for our mounts: each request builds its
// own media (never shared), whose element the mount's source makes from the
// request's URL, query string included. The source ties what feeds the
// media to the media's life: told when the media plays or pauses, and
// closed when the media is unprepared.

#include <cstdint>

#include <gst/rtsp-server/rtsp-server.h>
#include <boost/function.hpp>

namespace ovrtsp {

// What a media's feed wants to hear of the media.
struct MediaHooks {
    boost::function<void(bool playing)> playing;  // may be empty
    boost::function<void()> close;
};

class StreamSource {
public:
    virtual ~StreamSource() = default;
    // For one DESCRIBE (or a SETUP without one): the media's element with
    // its hooks, or null when the stream cannot be served now (the reason
    // is logged). Runs on the client's thread and may wait for the device.
    virtual GstElement* createElement(const GstRTSPUrl* url, MediaHooks* hooks) = 0;
};

// A new factory serving source, which must outlive it.
GstRTSPMediaFactory* NewStreamFactory(StreamSource* source);

}  // namespace ovrtsp

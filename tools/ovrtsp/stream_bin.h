#pragma once

// The GStreamer side of one served stream: an appsrc we push access units
// into and the codec's payloader, named pay0 as the RTSP server looks for
// it. No parser between them: the NAL units go out as the device made them,
// and the payloader takes the parameter sets for the session description
// from the key frames themselves.

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include "codec.h"
#include "es_frame.h"

namespace ovrtsp {

struct StreamBin {
    GstElement* bin = nullptr;    // floating, for the media factory to take
    GstAppSrc* appsrc = nullptr;  // owned by bin
};

// live: a source that runs on the device's clock and is never sought; else
// one whose position the RTSP client sets (Range, Scale).
StreamBin MakeStreamBin(const Codec& codec, bool live, uint64_t maxBytes);

// A buffer over the frame's shared bytes, without copying them.
GstBuffer* WrapFrame(const EsFrame& frame, GstClockTime pts);

}  // namespace ovrtsp

/*
 * Builds the GStreamer elements for one served stream and turns device frames into buffers for it.
 * MakeStreamBin returns an empty StreamBin, with both pointers null, when an element cannot be
 * made or linked, so the caller tests bin before using it. WrapFrame buffers hand the frame's
 * bytes to GStreamer without copying, and a Holder keeps those shared bytes alive until GStreamer
 * frees the memory.
 */
#include "stream_bin.h"

#include <string>

namespace ovrtsp {

namespace {

// Holds one reference to the frame's bytes for as long as the wrapping GstBuffer lives;
// FreeHolder, the buffer's destroy notify, deletes it and so drops that reference.
struct Holder {
    boost::shared_ptr<const std::vector<uint8_t>> bytes;
};

void FreeHolder(gpointer holder) {
    delete static_cast<Holder*>(holder);
}

}  // namespace

StreamBin MakeStreamBin(const Codec& codec, bool live, uint64_t maxBytes) {
    StreamBin out;
    GstElement* bin = gst_bin_new(nullptr);
    GstElement* src = gst_element_factory_make("appsrc", "src");
    GstElement* pay = gst_element_factory_make(codec.payloader, "pay0");
    if (src == nullptr || pay == nullptr) {
        // a missing GStreamer plug-in package: the caller refuses the request
        for (GstElement* e : {src, pay}) {
            if (e != nullptr) {
                // A newly made element is floating, so sinking the reference first lets this
                // single unref free it.
                gst_object_unref(gst_object_ref_sink(e));
            }
        }
        gst_object_unref(gst_object_ref_sink(bin));
        return out;
    }
    GstCaps* caps = gst_caps_from_string(codec.caps);
    // Timestamps come only from WrapFrame (do-timestamp off), a full queue does not block the
    // pusher, and max-bytes bounds what may wait; a live source is a plain stream, any other is
    // seekable so the client can set its position.
    g_object_set(src, "caps", caps, "format", GST_FORMAT_TIME, "is-live", live ? TRUE : FALSE, "do-timestamp", FALSE,
                 "block", FALSE, "max-bytes", static_cast<guint64>(maxBytes), "min-latency", static_cast<gint64>(0),
                 "stream-type", live ? GST_APP_STREAM_TYPE_STREAM : GST_APP_STREAM_TYPE_SEEKABLE, nullptr);
    gst_caps_unref(caps);
    // 96 is the first dynamic RTP payload type.
    g_object_set(pay, "pt", 96, nullptr);
    gst_bin_add_many(GST_BIN(bin), src, pay, nullptr);
    // The bin now owns both elements, so unreffing the bin frees all three.
    if (!gst_element_link(src, pay)) {
        gst_object_unref(gst_object_ref_sink(bin));
        return out;
    }
    out.bin = bin;
    out.appsrc = GST_APP_SRC(src);
    return out;
}

GstBuffer* WrapFrame(const EsFrame& frame, GstClockTime pts) {
    Holder* holder = new Holder{frame.bytes};
    // Read-only because the same bytes may back other buffers; the const_cast only meets the API's
    // non-const pointer.
    GstBuffer* buffer = gst_buffer_new_wrapped_full(GST_MEMORY_FLAG_READONLY, const_cast<uint8_t*>(frame.bytes->data()),
                                                    frame.size(), 0, frame.size(), holder, &FreeHolder);
    GST_BUFFER_PTS(buffer) = pts;
    GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
    // Non-key frames are marked as depending on earlier ones.
    if (!frame.key) {
        GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
    }
    return buffer;
}

}  // namespace ovrtsp

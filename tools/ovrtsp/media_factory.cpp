#include "media_factory.h"

namespace {

struct OvrtspFactory {
    GstRTSPMediaFactory parent;
    ovrtsp::StreamSource* source;
};

struct OvrtspFactoryClass {
    GstRTSPMediaFactoryClass parent_class;
};

G_DEFINE_TYPE(OvrtspFactory, ovrtsp_factory, GST_TYPE_RTSP_MEDIA_FACTORY)

const char* const kHooksKey = "ovrtsp-media-hooks";

void CloseHooks(gpointer data) {
    ovrtsp::MediaHooks* hooks = static_cast<ovrtsp::MediaHooks*>(data);
    // the media went without being unprepared: the feed ends here
    if (hooks->close) {
        hooks->close();
    }
    delete hooks;
}

GstElement* CreateElement(GstRTSPMediaFactory* factory, const GstRTSPUrl* url) {
    OvrtspFactory* self = reinterpret_cast<OvrtspFactory*>(factory);
    ovrtsp::MediaHooks* hooks = new ovrtsp::MediaHooks();
    GstElement* element = self->source->createElement(url, hooks);
    if (element == nullptr) {
        delete hooks;
        return nullptr;
    }
    g_object_set_data_full(G_OBJECT(element), kHooksKey, hooks, &CloseHooks);
    return element;
}

void OnUnprepared(GstRTSPMedia*, gpointer data) {
    ovrtsp::MediaHooks* hooks = static_cast<ovrtsp::MediaHooks*>(data);
    if (hooks->close) {
        hooks->close();
    }
}

void OnNewState(GstRTSPMedia*, gint state, gpointer data) {
    ovrtsp::MediaHooks* hooks = static_cast<ovrtsp::MediaHooks*>(data);
    if (hooks->playing && (state == GST_STATE_PLAYING || state == GST_STATE_PAUSED)) {
        hooks->playing(state == GST_STATE_PLAYING);
    }
}

void Configure(GstRTSPMediaFactory* factory, GstRTSPMedia* media) {
    GST_RTSP_MEDIA_FACTORY_CLASS(ovrtsp_factory_parent_class)->configure(factory, media);
    GstElement* element = gst_rtsp_media_get_element(media);
    gpointer hooks = g_object_get_data(G_OBJECT(element), kHooksKey);
    gst_object_unref(element);
    if (hooks != nullptr) {
        // the hooks live with the element, which the media holds while it
        // can emit these
        g_signal_connect(media, "unprepared", G_CALLBACK(OnUnprepared), hooks);
        g_signal_connect(media, "new-state", G_CALLBACK(OnNewState), hooks);
    }
}

void ovrtsp_factory_class_init(OvrtspFactoryClass* klass) {
    GstRTSPMediaFactoryClass* factoryClass = GST_RTSP_MEDIA_FACTORY_CLASS(klass);
    factoryClass->create_element = &CreateElement;
    factoryClass->configure = &Configure;
}

void ovrtsp_factory_init(OvrtspFactory* self) {
    self->source = nullptr;
}

}  // namespace

namespace ovrtsp {

GstRTSPMediaFactory* NewStreamFactory(StreamSource* source) {
    OvrtspFactory* factory = static_cast<OvrtspFactory*>(g_object_new(ovrtsp_factory_get_type(), nullptr));
    factory->source = source;
    GstRTSPMediaFactory* base = GST_RTSP_MEDIA_FACTORY(factory);
    // every request its own media: a live viewer gets its own queue, a
    // recording its own playback and position
    gst_rtsp_media_factory_set_shared(base, FALSE);
    return base;
}

}  // namespace ovrtsp

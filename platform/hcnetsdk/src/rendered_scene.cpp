/*
 * Makes the callback a live-rendered channel asks at each picture for what to draw. The head is
 * looked up once, when the callback is made. The overlay record and the recorder clock are read
 * afresh at every call, so configuration changes show up on the next picture.
 */
#include "rendered_scene.h"

#include <chrono>
#include <cstring>

#include <ov/text/gbk.h>

#include "device_ops.h"

namespace hiksim {

vendorsim::LiveCamera::SceneSource renderedScene(const std::string& device, int32_t channel, int width, int height) {
    std::shared_ptr<vendorsim::PtzHead> head = DeviceOps::get().head(device, channel);
    return [device, channel, head, width, height] {
        vendorsim::CameraScene scene;
        scene.head = head->position(vendorsim::PtzHead::Clock::now());
        const HcPicConfig config = DeviceOps::get().picConfig(device, channel);
        if (config.showChannelName != 0) {
            const char* name = reinterpret_cast<const char*>(config.channelName);
            // The name is read up to the field's size, since it need not end in a zero byte, and
            // then converted from GBK to UTF-8.
            scene.name = ovtext::gbkToUtf8(std::string(name, strnlen(name, sizeof config.channelName)));
            // Grid to picture scale: nameX 352 on a 1920-wide picture gives 352 * 1920 / 704 =
            // 960.
            scene.nameX = int(config.nameX) * width / kOverlayGridWidth;
            scene.nameY = int(config.nameY) * height / kOverlayGridHeight;
        }
        scene.clockMs = DeviceOps::get().clockMs(device);
        return scene;
    };
}

}  // namespace hiksim

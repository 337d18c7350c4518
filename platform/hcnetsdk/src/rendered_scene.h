#pragma once

#include <cstdint>
#include <string>

#include <ov/vendorsim/live_camera.h>

namespace hiksim {

// Overlay positions are set on the recorder's 704 by 576 picture grid
// whatever size the camera sends; they are scaled to the picture drawn.
constexpr int kOverlayGridWidth = 704;
constexpr int kOverlayGridHeight = 576;

// What a live-rendered channel of a recorder (host:port) shows now: its head
// as the PTZ calls left it, its overlay record's name and the recorder's clock.
vendorsim::LiveCamera::SceneSource renderedScene(const std::string& device, int32_t channel, int width, int height);

}  // namespace hiksim

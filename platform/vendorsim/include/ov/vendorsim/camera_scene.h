#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "head_view.h"
#include "text_overlay.h"

namespace vendorsim {

// What a live-rendered camera shows at one moment.
struct CameraScene {
    HeadPosition head;
    std::string name;  // UTF-8; empty: no name shown
    int nameX = 16;    // top-left of the name, picture pixels
    int nameY = 16;
    // The device's clock (its own local time, as it shows it), ms since
    // 1970-01-01 00:00:00; drawn at the bottom-left as cameras do.
    int64_t clockMs = 0;
};

// Draws a camera's pictures: the view where its head points, with the name
// and the device's clock over it. Used by one thread at a time.
class CameraPainter {
public:
    CameraPainter(std::shared_ptr<const Panorama> panorama, int width, int height);

    // Valid until the next paint.
    const YuvImage& paint(const CameraScene& scene);

    // "YYYY-MM-DD hh:mm:ss" of a clock reading.
    static std::string clockText(int64_t clockMs);

private:
    std::shared_ptr<const Panorama> panorama_;
    YuvImage picture_;
    TextOverlay text_;
};

}  // namespace vendorsim

#include <ov/vendorsim/camera_scene.h>

#include <cstdio>
#include <ctime>

namespace vendorsim {
namespace {

constexpr int kClockMarginPx = 8;
constexpr int kFontPx = 16;
constexpr int kClockLineHeightPx = 24;  // a 16-pixel line box with its outline

}  // namespace

CameraPainter::CameraPainter(std::shared_ptr<const Panorama> panorama, int width, int height)
    : panorama_(std::move(panorama)), picture_(YuvImage::blank(width, height)), text_(kFontPx) {}

const YuvImage& CameraPainter::paint(const CameraScene& scene) {
    cutView(*panorama_, scene.head, picture_);
    text_.draw(picture_, scene.name, scene.nameX, scene.nameY);
    text_.draw(picture_, clockText(scene.clockMs), kClockMarginPx, picture_.height - kClockLineHeightPx);
    return picture_;
}

std::string CameraPainter::clockText(int64_t clockMs) {
    // the device keeps local time without a zone, so it reads as UTC here
    const std::time_t seconds = std::time_t(clockMs >= 0 ? clockMs / 1000 : (clockMs - 999) / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

}  // namespace vendorsim

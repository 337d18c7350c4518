// Where a feature of the panorama shows in the view as the head turns, tilts and zooms.
#include <cmath>
#include <utility>

#include <gtest/gtest.h>

#include <ov/vendorsim/head_view.h>

namespace {

constexpr int kPanoramaWidth = 720;  // 2 pixels a degree round the turn
constexpr int kPanoramaHeight = 360;
constexpr int kViewWidth = 320;
constexpr int kViewHeight = 240;

// A grey panorama with one dark square centred at (pan, tilt).
vendorsim::Panorama markedPanorama(double pan, double tilt) {
    vendorsim::YuvImage picture = vendorsim::YuvImage::blank(kPanoramaWidth, kPanoramaHeight);
    std::fill(picture.y.begin(), picture.y.end(), 128);
    const int cx = int(pan * kPanoramaWidth / 360);
    const int cy = int((90 - tilt) * kPanoramaHeight / 180);
    for (int y = cy - 4; y < cy + 4; ++y) {
        for (int x = cx - 4; x < cx + 4; ++x) {
            picture.y[std::size_t(y) * kPanoramaWidth + (x + kPanoramaWidth) % kPanoramaWidth] = 16;
        }
    }
    return vendorsim::Panorama(std::move(picture));
}

// Centre of the dark pixels of a view; (-1, -1) when there are none.
std::pair<double, double> darkCentre(const vendorsim::YuvImage& view) {
    double sx = 0, sy = 0, n = 0;
    for (int y = 0; y < view.height; ++y) {
        for (int x = 0; x < view.width; ++x) {
            if (view.y[std::size_t(y) * view.width + x] < 64) {
                sx += x + 0.5;
                sy += y + 0.5;
                ++n;
            }
        }
    }
    return n == 0 ? std::make_pair(-1.0, -1.0) : std::make_pair(sx / n, sy / n);
}

}  // namespace

TEST(HeadViewTest, TheFeatureMovesAgainstTheHeadAndAwayFromTheCentreWithZoom) {
    const vendorsim::Panorama scene = markedPanorama(20, 10);
    const struct {
        vendorsim::HeadPosition head;
        double x, y;  // where the square's centre shows
    } cases[] = {
        // view pixels a degree: 320 / (60 / zoom)
        {{20, 10, 1}, 160, 120},
        {{10, 10, 1}, 160 + 10 * 320 / 60.0, 120},  // the head is left of it: it shows right
        {{30, 10, 1}, 160 - 10 * 320 / 60.0, 120},  // turned right: it moves left
        {{20, 0, 1}, 160, 120 - 10 * 320 / 60.0},   // looking lower: it shows higher
        {{20, 15, 1}, 160, 120 + 5 * 320 / 60.0},
        {{15, 10, 2}, 160 + 5 * 640 / 60.0, 120},  // zoomed in twice: twice the shift
        {{20, 10, 4}, 160, 120},
    };
    for (const auto& c : cases) {
        vendorsim::YuvImage view = vendorsim::YuvImage::blank(kViewWidth, kViewHeight);
        vendorsim::cutView(scene, c.head, view);
        const auto centre = darkCentre(view);
        EXPECT_NEAR(c.x, centre.first, 3) << "pan " << c.head.pan << " tilt " << c.head.tilt << " zoom " << c.head.zoom;
        EXPECT_NEAR(c.y, centre.second, 3)
            << "pan " << c.head.pan << " tilt " << c.head.tilt << " zoom " << c.head.zoom;
    }
}

TEST(HeadViewTest, PanWrapsRoundTheTurn) {
    const vendorsim::Panorama scene = markedPanorama(2, 0);
    vendorsim::YuvImage view = vendorsim::YuvImage::blank(kViewWidth, kViewHeight);
    vendorsim::cutView(scene, vendorsim::HeadPosition{352, 0, 1}, view);
    EXPECT_NEAR(160 + 10 * 320 / 60.0, darkCentre(view).first, 3) << "seen across pan 0";
    vendorsim::cutView(scene, vendorsim::HeadPosition{2 + 360 - 1e-9, 0, 1}, view);
    EXPECT_NEAR(160, darkCentre(view).first, 3);
}

TEST(HeadViewTest, AViewBeyondThePanoramaIsHeldInsideIt) {
    // looking straight up or down shows the panorama's top or bottom edge, not memory beyond it
    const vendorsim::Panorama scene = markedPanorama(0, 88);
    vendorsim::YuvImage view = vendorsim::YuvImage::blank(kViewWidth, kViewHeight);
    vendorsim::cutView(scene, vendorsim::HeadPosition{0, 90, 1}, view);
    const auto top = darkCentre(view);
    EXPECT_NEAR(160, top.first, 3);
    EXPECT_LT(top.second, 40) << "the square near the top edge shows near the view's top";
    vendorsim::cutView(scene, vendorsim::HeadPosition{0, -90, 1}, view);
    EXPECT_EQ(-1, darkCentre(view).first);
    // a view taller than the whole panorama is fitted to its height
    const vendorsim::Panorama narrow(vendorsim::YuvImage::blank(720, 4));
    vendorsim::cutView(narrow, vendorsim::HeadPosition{0, 0, 1}, view);
    EXPECT_EQ(16, view.y[0]);
}

TEST(HeadViewTest, GeneratedPanoramaLooksDifferentInEveryDirection) {
    const vendorsim::Panorama scene = vendorsim::Panorama::generated();
    vendorsim::YuvImage a = vendorsim::YuvImage::blank(kViewWidth, kViewHeight);
    vendorsim::YuvImage b = a;
    vendorsim::cutView(scene, vendorsim::HeadPosition{0, 0, 1}, a);
    vendorsim::cutView(scene, vendorsim::HeadPosition{90, 0, 1}, b);
    EXPECT_NE(a.u, b.u) << "another band of colour a quarter turn on";
}

// The on-screen text of a simulated camera: where it lands and what it leaves alone.
#include <algorithm>

#include <gtest/gtest.h>

#include <ov/vendorsim/text_overlay.h>

namespace {

// Fills only the luma plane of a 320 by 240 picture with 128, so every pixel the overlay changes
// differs from 128 and changed() can find it.
vendorsim::YuvImage greyPicture() {
    vendorsim::YuvImage picture = vendorsim::YuvImage::blank(320, 240);
    std::fill(picture.y.begin(), picture.y.end(), 128);
    return picture;
}

struct Box {
    // Start values lie past any coordinate, so the first changed pixel sets all four edges; a
    // picture with nothing changed keeps right at -1, which the empty-text check relies on.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

// The box of the pixels changed from grey.
Box changed(const vendorsim::YuvImage& picture) {
    Box box;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // Luma is stored row by row, so pixel (x, y) sits at y * width + x; the row is widened
            // to size_t before multiplying.
            if (picture.y[std::size_t(y) * picture.width + x] != 128) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
        }
    }
    return box;
}

}  // namespace

TEST(TextOverlayTest, TheLineLandsAtItsPlaceWhiteOutlinedInDark) {
    vendorsim::TextOverlay overlay(16);
    vendorsim::YuvImage picture = greyPicture();
    overlay.draw(picture, "Camera 1", 40, 100);
    const Box box = changed(picture);
    EXPECT_NEAR(40, box.left, 3);
    EXPECT_NEAR(100, box.top, 4);
    EXPECT_GT(box.right - box.left, 40) << "eight letters";
    EXPECT_LT(box.bottom - box.top, 30) << "one line of 16 pixels";
    // A white body with a dark outline needs a luma under 40 and one over 220 somewhere in the
    // picture.
    const auto [dark, light] = std::minmax_element(picture.y.begin(), picture.y.end());
    EXPECT_LT(*dark, 40);
    EXPECT_GT(*light, 220);
}

TEST(TextOverlayTest, TextsDifferInPlaceAndWidthAndTheSameTextDrawsTheSame) {
    vendorsim::TextOverlay overlay(16);
    vendorsim::YuvImage first = greyPicture();
    overlay.draw(first, "\xe9\x97\xa8\xe5\x8f\xa3", 10, 10);  // UTF-8 "门口"
    vendorsim::YuvImage other = greyPicture();
    overlay.draw(other, "Camera 1", 10, 10);
    vendorsim::YuvImage again = greyPicture();
    overlay.draw(again, "\xe9\x97\xa8\xe5\x8f\xa3", 10, 10);
    // Drawing the same text at the same place twice must give identical luma planes.
    EXPECT_EQ(first.y, again.y);
    EXPECT_NE(first.y, other.y);
    EXPECT_LT(changed(first).right, changed(other).right) << "two characters are narrower than eight";
}

TEST(TextOverlayTest, TextReachingPastTheEdgesIsCutAndEmptyTextDrawsNothing) {
    vendorsim::TextOverlay overlay(16);
    for (const auto& at : {std::make_pair(-30, -8), std::make_pair(300, 230), std::make_pair(1000, 1000)}) {
        vendorsim::YuvImage picture = greyPicture();
        // The places start partly off the top-left, near the bottom-right corner so the text runs
        // past it, and wholly outside; each time the picture must keep its 320 * 240 luma bytes.
        overlay.draw(picture, "Camera 12", at.first, at.second);  // sanitizers watch the edges
        EXPECT_EQ(std::size_t(320 * 240), picture.y.size());
    }
    vendorsim::YuvImage picture = greyPicture();
    overlay.draw(picture, "", 10, 10);
    EXPECT_EQ(-1, changed(picture).right);
}

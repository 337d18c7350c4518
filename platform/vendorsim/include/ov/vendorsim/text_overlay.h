#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "yuv_image.h"

namespace vendorsim {

// Lines of text drawn into pictures the way a camera's on-screen display
// shows them: white letters with a dark outline, readable on any scene. A
// line is laid out once and kept while it is drawn again (a name stays the
// same for hours, a clock for a second), so drawing costs a blend.
class TextOverlay {
public:
    explicit TextOverlay(int fontPx = 16) : fontPx_(fontPx) {}

    // `utf8` with the top-left of its line box at (x, y); what falls outside
    // the picture is cut off. Empty text draws nothing.
    void draw(YuvImage& picture, const std::string& utf8, int x, int y);

private:
    // A laid-out line: coverage and brightness (0 dark outline, 255 white) per pixel.
    struct Line {
        std::string text;
        int width = 0;
        int height = 0;
        std::vector<uint8_t> alpha;
        std::vector<uint8_t> light;
    };
    const Line& line(const std::string& utf8);

    // A camera draws a name and a clock; a few more lines cover a change.
    static constexpr std::size_t kKeptLines = 4;
    int fontPx_;
    std::list<Line> lines_;  // most recently drawn first
};

}  // namespace vendorsim

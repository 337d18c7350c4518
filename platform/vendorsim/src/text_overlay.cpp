/*
 * Burns text lines into YUV pictures. Each distinct line is rendered once with pango and cairo, as
 * white text with a dark outline, then stored as per-pixel alpha and lightness. The lines live in
 * a most-recently-used list of at most kKeptLines. draw blends a stored line into the luma plane
 * and pulls chroma towards neutral under it. Rendering runs under one process-wide lock, but the
 * list itself has no lock.
 */
#include <ov/vendorsim/text_overlay.h>

#include <pango/pangocairo.h>

#include <algorithm>
#include <mutex>

namespace vendorsim {
namespace {

constexpr const char* kFontFamily = "WenQuanYi Zen Hei, sans";
constexpr double kOutlinePx = 3;
constexpr int kMargin = 2;  // room for the outline around the line box

// Pango's font caches are shared by the process; lines are laid out rarely,
// so one lock keeps them out of every camera's thread at once.
std::mutex& layoutMutex() {
    static std::mutex* mutex = new std::mutex;  // never destroyed: a camera may draw while the process ends
    return *mutex;
}

}  // namespace

const TextOverlay::Line& TextOverlay::line(const std::string& utf8) {
    // The search is linear by text. splice moves a hit to the front without copying, so references
    // to it stay valid.
    auto kept = std::find_if(lines_.begin(), lines_.end(), [&utf8](const Line& l) { return l.text == utf8; });
    if (kept != lines_.end()) {
        lines_.splice(lines_.begin(), lines_, kept);
        return lines_.front();
    }
    Line made;
    made.text = utf8;
    {
        std::lock_guard<std::mutex> lock(layoutMutex());
        // A 1x1 surface exists only to get a cairo context for measuring the layout.
        cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t* cr = cairo_create(probe);
        PangoLayout* layout = pango_cairo_create_layout(cr);
        PangoFontDescription* font = pango_font_description_from_string(kFontFamily);
        // fontPx_ is in pixels. PANGO_SCALE turns it into pango units.
        pango_font_description_set_absolute_size(font, fontPx_ * PANGO_SCALE);
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
        pango_layout_set_text(layout, utf8.data(), int(utf8.size()));
        int textWidth = 0;
        int textHeight = 0;
        pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
        // The outline is 3 px wide, so it reaches 1.5 px past the glyph edges; the 2 px margin on
        // each side holds it.
        made.width = textWidth + 2 * kMargin;
        made.height = textHeight + 2 * kMargin;

        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, made.width, made.height);
        cairo_t* draw = cairo_create(surface);
        cairo_move_to(draw, kMargin, kMargin);
        // The layout was made on the probe's context and must be updated to this context before
        // its path is taken.
        pango_cairo_update_layout(draw, layout);
        pango_cairo_layout_path(draw, layout);
        cairo_set_line_width(draw, kOutlinePx);
        cairo_set_line_join(draw, CAIRO_LINE_JOIN_ROUND);
        cairo_set_source_rgb(draw, 0.05, 0.05, 0.05);
        // The stroke is drawn first and the path is kept, then the white fill covers the stroke's
        // inner half, so only the outer part of the outline shows.
        cairo_stroke_preserve(draw);
        cairo_set_source_rgb(draw, 1, 1, 1);
        cairo_fill(draw);
        cairo_surface_flush(surface);

        const uint8_t* pixels = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        made.alpha.resize(std::size_t(made.width) * made.height);
        made.light.resize(made.alpha.size());
        for (int y = 0; y < made.height; ++y) {
            // ARGB32 is premultiplied, in native byte order: B G R A on little-endian machines
            const uint32_t* row = reinterpret_cast<const uint32_t*>(pixels + std::ptrdiff_t(y) * stride);
            for (int x = 0; x < made.width; ++x) {
                const uint32_t a = row[x] >> 24;
                // The text is grey, so one channel gives lightness. Dividing by alpha undoes the
                // premultiplication: a half-covered white pixel with a=128 and g=128 gives a
                // lightness of 255.
                const uint32_t g = (row[x] >> 8) & 0xFF;
                const std::size_t i = std::size_t(y) * made.width + x;
                made.alpha[i] = uint8_t(a);
                // min keeps rounding from going past 255, and zero alpha avoids a division by
                // zero.
                made.light[i] = a == 0 ? 0 : uint8_t(std::min<uint32_t>(255, g * 255 / a));
            }
        }
        cairo_destroy(draw);
        cairo_surface_destroy(surface);
        g_object_unref(layout);
        cairo_destroy(cr);
        cairo_surface_destroy(probe);
    }
    lines_.push_front(std::move(made));
    if (lines_.size() > kKeptLines) {
        // The least recently used line is dropped from the back. The reference returned stays
        // valid until that line is evicted.
        lines_.pop_back();
    }
    return lines_.front();
}

void TextOverlay::draw(YuvImage& picture, const std::string& utf8, int x, int y) {
    // Empty text draws nothing and is never cached.
    if (utf8.empty()) {
        return;
    }
    const Line& text = line(utf8);
    for (int row = 0; row < text.height; ++row) {
        // Subtracting the margin puts the margin outside (x, y), so the line box starts at x, y.
        const int py = y - kMargin + row;
        if (py < 0 || py >= picture.height) {
            continue;
        }
        for (int col = 0; col < text.width; ++col) {
            const int px = x - kMargin + col;
            const std::size_t i = std::size_t(row) * text.width + col;
            const uint32_t a = text.alpha[i];
            if (px < 0 || px >= picture.width || a == 0) {
                continue;
            }
            // white and the outline's near black are grey: the colour fades towards neutral
            uint8_t& luma = picture.y[std::size_t(py) * picture.width + px];
            // Maps lightness 0..255 onto video-range luma 16..235: white gives 235 and the
            // outline's black gives 16.
            const uint32_t ink = 16 + text.light[i] * 219 / 255;
            // Alpha blend: a=255 writes the ink, and a=128 gives roughly half the old luma and
            // half the ink.
            luma = uint8_t((luma * (255 - a) + ink * a) / 255);
            // In 4:2:0 there is one chroma sample per 2x2 block. Only even pixels touch it, so
            // each sample is blended once, with that pixel's alpha.
            if (px % 2 == 0 && py % 2 == 0) {
                const std::size_t c = std::size_t(py / 2) * picture.chromaWidth() + px / 2;
                picture.u[c] = uint8_t((picture.u[c] * (255 - a) + 128 * a) / 255);
                picture.v[c] = uint8_t((picture.v[c] * (255 - a) + 128 * a) / 255);
            }
        }
    }
}

}  // namespace vendorsim

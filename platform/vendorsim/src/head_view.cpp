/*
 * Supplies the pictures a simulated camera shows. A Panorama is either the first picture of a
 * video file that fits the size limit or a generated pattern of colour bands with a grid. cutView
 * crops and scales a view of it for a head position by nearest-sample lookup, pan wrapping round
 * the panorama's width and tilt kept inside its height. YuvImage::blank is defined here too.
 */
#include <ov/vendorsim/head_view.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include <ov/avc/file_dec.h>

namespace vendorsim {
namespace {

// A panorama beyond this each way is refused: it would hold hundreds of
// megabytes for one camera.
constexpr int kMaxPanoramaSide = 16384;

// The decoder's stride may exceed the width; only width bytes are copied per row, so the rows come
// out without padding.
void copyPlane(const uint8_t* from, int stride, int width, int height, std::vector<uint8_t>& to) {
    to.resize(std::size_t(width) * height);
    for (int row = 0; row < height; ++row) {
        std::memcpy(to.data() + std::size_t(row) * width, from + std::ptrdiff_t(row) * stride, width);
    }
}

// Full-range RGB to video-range BT.601, as an encoder expects by default.
void rgbToYuv(int r, int g, int b, uint8_t& y, uint8_t& u, uint8_t& v) {
    // White (255, 255, 255) gives y = 16 + 56228 / 256 = 235 and u = v = 128, the top of video
    // range with neutral chroma.
    y = uint8_t(16 + (66 * r + 129 * g + 25 * b + 128) / 256);
    u = uint8_t(128 + (-38 * r - 74 * g + 112 * b + 128) / 256);
    v = uint8_t(128 + (112 * r - 94 * g - 18 * b + 128) / 256);
}

// Source coordinate of an output sample: `centre` plus the sample's offset
// from the middle of `count` samples, each `step` source samples wide.
double sourceAt(double centre, int index, int count, double step) {
    // Offsets are symmetric about the centre: with count 4, index 0 lies at -1.5 steps and index 3
    // at +1.5.
    return centre + (index + 0.5 - count / 2.0) * step;
}

int wrap(double at, int size) {
    // % keeps the sign of a negative dividend, so -1 with size 100 gives -1, which becomes 99;
    // this lets pan cross the 0/360 seam.
    const int i = int(std::floor(at)) % size;
    return i < 0 ? i + size : i;
}

int clampTo(double at, int size) {
    // Rows are clamped, not wrapped, because tilt does not go round.
    return std::clamp(int(std::floor(at)), 0, size - 1);
}

void samplePlane(const std::vector<uint8_t>& from, int fromWidth, int fromHeight, double cx, double cy, double step,
                 std::vector<uint8_t>& to, int width, int height) {
    to.resize(std::size_t(width) * height);
    // Every row uses the same columns, so they are worked out once per plane.
    std::vector<int> columns(width);
    for (int x = 0; x < width; ++x) {
        columns[x] = wrap(sourceAt(cx, x, width, step), fromWidth);
    }
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = from.data() + std::size_t(clampTo(sourceAt(cy, y, height, step), fromHeight)) * fromWidth;
        uint8_t* out = to.data() + std::size_t(y) * width;
        for (int x = 0; x < width; ++x) {
            out[x] = row[columns[x]];
        }
    }
}

}  // namespace

YuvImage YuvImage::blank(int width, int height) {
    YuvImage image;
    image.width = width;
    image.height = height;
    // 16 is black in video range and 128 neutral chroma.
    image.y.assign(std::size_t(width) * height, 16);
    image.u.assign(std::size_t(image.chromaWidth()) * image.chromaHeight(), 128);
    image.v.assign(image.u.size(), 128);
    return image;
}

Panorama::Panorama(YuvImage picture) : picture_(std::move(picture)) {
    if (picture_.width < 2 || picture_.height < 2) {
        throw std::runtime_error("a panorama needs at least 2 by 2 pixels");
    }
}

Panorama Panorama::load(const std::string& path) {
    std::string whyNot;
    boost::shared_ptr<AVC::FileDec> decoder = AVC::CreateFileDec(path.c_str(), AVC::FileDecOptions(), &whyNot);
    if (!decoder) {
        throw std::runtime_error(path + ": " + whyNot);
    }
    YuvImage picture;
    decoder->Start([&picture](AVC::DecFrame* frame) {
        // Only the first frame within the limits is kept; a larger one is skipped and later frames
        // are still tried.
        if (picture.width != 0 || frame->width > kMaxPanoramaSide || frame->height > kMaxPanoramaSide) {
            return;
        }
        picture.width = frame->width;
        picture.height = frame->height;
        copyPlane(frame->data[0], frame->linesize[0], picture.width, picture.height, picture.y);
        copyPlane(frame->data[1], frame->linesize[1], picture.chromaWidth(), picture.chromaHeight(), picture.u);
        copyPlane(frame->data[2], frame->linesize[2], picture.chromaWidth(), picture.chromaHeight(), picture.v);
    });
    // A negative Step result ends the search, which then fails below.
    while (picture.width == 0 && decoder->Step() >= 0) {
    }
    if (picture.width == 0) {
        throw std::runtime_error(path + ": no picture of at most " + std::to_string(kMaxPanoramaSide) +
                                 " pixels each way");
    }
    return Panorama(std::move(picture));
}

Panorama Panorama::generated(int width, int height) {
    YuvImage picture = YuvImage::blank(width, height);
    // eight bands of colour round the turn, lighter towards the sky, with a
    // dark line every 15 degrees of pan and tilt
    static const uint8_t kBands[8][3] = {{200, 40, 40},  {200, 140, 30}, {190, 190, 40}, {50, 170, 60},
                                         {40, 160, 170}, {50, 80, 200},  {130, 60, 190}, {180, 60, 130}};
    // width / 24 is 15 of 360 degrees of pan and height / 12 is 15 of 180 degrees of tilt; max(1,
    // ...) keeps the % below from dividing by zero on a tiny picture.
    const int gridX = std::max(1, width / 24);
    const int gridY = std::max(1, height / 12);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* band = kBands[x * 8 / width];
            // Light runs from 200 on the top row to just above 60 at the bottom (height 100, row
            // 99: 60 + 140 / 100 = 61), and light / 200 scales the band colour.
            const int light = 60 + 140 * (height - y) / height;
            const bool line = x % gridX < 2 || y % gridY < 2;
            const int r = line ? 20 : band[0] * light / 200;
            const int g = line ? 20 : band[1] * light / 200;
            const int b = line ? 20 : band[2] * light / 200;
            uint8_t yy, uu, vv;
            rgbToYuv(r, g, b, yy, uu, vv);
            picture.y[std::size_t(y) * width + x] = yy;
            // Each chroma sample takes the colour of the top-left pixel of its 2 by 2 block.
            if (x % 2 == 0 && y % 2 == 0) {
                const std::size_t c = std::size_t(y / 2) * picture.chromaWidth() + x / 2;
                picture.u[c] = uu;
                picture.v[c] = vv;
            }
        }
    }
    return Panorama(std::move(picture));
}

void cutView(const Panorama& scene, const HeadPosition& position, YuvImage& view) {
    const YuvImage& from = scene.picture();
    const double zoom = std::max(position.zoom, PtzHead::kMinZoom);
    // source pixels per view pixel; a view taller than the panorama is fitted to it
    double step = kWideFieldOfView / zoom * from.width / 360.0 / view.width;
    step = std::min(step, double(from.height) / view.height);
    const double halfHeight = step * view.height / 2;
    const double cx = position.pan / 360.0 * from.width;
    // Tilt 90 maps to the top row and -90 to the bottom (tilt 0 on a 1800-row panorama: row 900);
    // the clamp keeps the whole view window inside the picture.
    const double cy = std::clamp((90.0 - position.tilt) / 180.0 * from.height, halfHeight, from.height - halfHeight);
    samplePlane(from.y, from.width, from.height, cx, cy, step, view.y, view.width, view.height);
    // chroma samples stand for two luma samples each way
    samplePlane(from.u, from.chromaWidth(), from.chromaHeight(), cx / 2, cy / 2, step, view.u, view.chromaWidth(),
                view.chromaHeight());
    // The same step serves chroma because source and view chroma planes are both halved each way.
    samplePlane(from.v, from.chromaWidth(), from.chromaHeight(), cx / 2, cy / 2, step, view.v, view.chromaWidth(),
                view.chromaHeight());
}

}  // namespace vendorsim

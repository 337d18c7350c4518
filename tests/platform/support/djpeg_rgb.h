#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace ovtest {

// djpeg: the JPEG decoder of libjpeg-turbo's command-line tools. The RGB of a
// binary PPM ("P6 w h 255"). -nosmooth takes each chroma sample for its 2x2
// block, as FFmpeg's scaler does by default; djpeg's smoothing instead blurs
// the test pattern's sharp colour edges by a few dB.
inline std::vector<uint8_t> djpegRgb(const std::vector<uint8_t>& jpeg, int* width, int* height) {
    // tests run side by side: each process its own files
    const std::string stem = ::testing::TempDir() + "djpeg_rgb_" + std::to_string(::getpid());
    const std::string in = stem + ".jpg";
    const std::string out = stem + ".ppm";
    std::FILE* f = std::fopen(in.c_str(), "wb");
    std::fwrite(jpeg.data(), 1, jpeg.size(), f);
    std::fclose(f);
    std::vector<uint8_t> rgb;
    if (std::system(("djpeg -nosmooth -pnm -outfile " + out + " " + in).c_str()) == 0) {
        std::FILE* p = std::fopen(out.c_str(), "rb");
        int maxValue = 0;
        if (p && std::fscanf(p, "P6 %d %d %d", width, height, &maxValue) == 3 && maxValue == 255) {
            std::fgetc(p);
            rgb.resize(std::size_t(*width) * std::size_t(*height) * 3);
            rgb.resize(std::fread(rgb.data(), 1, rgb.size(), p));
        }
        if (p) {
            std::fclose(p);
        }
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    return rgb;
}

}  // namespace ovtest

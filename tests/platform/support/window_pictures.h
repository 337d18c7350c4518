#pragma once

// Comparing what a window shows with the pictures of a stream file.

#include <cstdint>
#include <string>
#include <vector>

namespace windowtest {

const int kWindowWidth = 320;
const int kWindowHeight = 240;

// Every picture of the stream file as FFmpeg decodes it, RGB of the window's size.
std::vector<std::vector<uint8_t>> FfmpegPictures(const std::string& path);

// The mean difference of two RGB pictures, per byte.
double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// The index of the picture closest to `shot`.
std::size_t ClosestPicture(const std::vector<uint8_t>& shot, const std::vector<std::vector<uint8_t>>& pictures);

}  // namespace windowtest

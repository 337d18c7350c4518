/*
 * Decodes every picture of a stream file into 320x240 RGB through the ffmpeg command, then finds
 * which of those pictures a window capture resembles most, using the mean absolute byte
 * difference.
 */
#include "window_pictures.h"

#include <cstdio>
#include <cstdlib>

namespace windowtest {

std::vector<std::vector<uint8_t>> FfmpegPictures(const std::string& path) {
    const std::string command =
        "ffmpeg -nostdin -v error -i " + path + " -map 0:v:0 -fps_mode passthrough -f rawvideo -pix_fmt rgb24 -";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::vector<std::vector<uint8_t>> pictures;
    if (pipe == nullptr) {
        return pictures;
    }
    std::vector<uint8_t> picture(std::size_t(kWindowWidth) * kWindowHeight * 3);
    // -fps_mode passthrough keeps one output per decoded picture. The loop stops at the first
    // short read, so a partial last picture is dropped, and the output is not scaled.
    while (std::fread(picture.data(), 1, picture.size(), pipe) == picture.size()) {
        pictures.push_back(picture);
    }
    pclose(pipe);
    return pictures;
}

double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) {
        // 255 is the largest possible per-byte mean, so a picture of the wrong size never wins
        // ClosestPicture.
        return 255;
    }
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sum += std::abs(int(a[i]) - int(b[i]));
    }
    return sum / double(a.size());
}

std::size_t ClosestPicture(const std::vector<uint8_t>& shot, const std::vector<std::vector<uint8_t>>& pictures) {
    // The earlier index wins a tie, and an empty list returns 0.
    std::size_t best = 0;
    for (std::size_t i = 1; i < pictures.size(); ++i) {
        if (MeanDifference(shot, pictures[i]) < MeanDifference(shot, pictures[best])) {
            best = i;
        }
    }
    return best;
}

}  // namespace windowtest

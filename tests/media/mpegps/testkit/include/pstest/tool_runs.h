#pragma once

// The ffmpeg, ffprobe and GStreamer commands as outside judges of the program
// streams we write and of the access units we hand out.

#include <cstdint>
#include <string>
#include <vector>

namespace pstest {

// Standard output of a shell command; false when it could not run or exited
// non-zero.
bool RunCommand(const std::string& command, std::vector<uint8_t>* out);

// The H.265 elementary stream FFmpeg extracts from a file ("-c copy -f hevc").
std::vector<uint8_t> FfmpegHevcOf(const std::string& path);

// The sizes of the access units FFmpeg's parser finds in a raw H.265 stream.
std::vector<size_t> FfprobeHevcUnitSizes(const std::string& path);

// The H.265 elementary stream GStreamer's program-stream demuxer takes out of
// a file; empty when gst-launch-1.0 or its elements are missing.
std::vector<uint8_t> GstreamerHevcOf(const std::string& path);

}  // namespace pstest

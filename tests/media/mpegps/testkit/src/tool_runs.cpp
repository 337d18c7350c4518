/*
 * Runs ffmpeg, ffprobe and gst-launch-1.0 through the shell and collects their standard output,
 * quoting each path in single quotes. FfprobeHevcUnitSizes and GstreamerHevcOf return nothing when
 * their command fails; FfmpegHevcOf returns whatever was printed.
 */
#include <pstest/tool_runs.h>

#include <cstdio>
#include <sstream>

#include <pstest/stream_files.h>

namespace pstest {

bool RunCommand(const std::string& command, std::vector<uint8_t>* out) {
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return false;
    }
    uint8_t buffer[65536];
    for (;;) {
        // Reads until fread returns nothing, at end of output or on error.
        const size_t got = std::fread(buffer, 1, sizeof buffer, pipe);
        if (got == 0) {
            break;
        }
        out->insert(out->end(), buffer, buffer + got);
    }
    // pclose gives the wait status, zero only for a normal exit with code zero.
    return pclose(pipe) == 0;
}

std::vector<uint8_t> FfmpegHevcOf(const std::string& path) {
    std::vector<uint8_t> out;
    RunCommand("ffmpeg -nostdin -v error -i '" + path + "' -map 0:v:0 -c copy -f hevc -", &out);
    return out;
}

std::vector<size_t> FfprobeHevcUnitSizes(const std::string& path) {
    std::vector<uint8_t> text;
    std::vector<size_t> sizes;
    if (!RunCommand("ffprobe -v error -f hevc -show_entries packet=size -of csv=p=0 '" + path + "'", &text)) {
        return sizes;
    }
    std::istringstream in(std::string(text.begin(), text.end()));
    // csv=p=0 prints one size per line; reading stops at the first token that is not a number.
    for (size_t size = 0; in >> size;) {
        sizes.push_back(size);
    }
    return sizes;
}

std::vector<uint8_t> GstreamerHevcOf(const std::string& path) {
    const std::string into = TempDir() + "/gstreamer.hevc";
    std::vector<uint8_t> ignored;
    // Output goes to one fixed file in the temporary folder, overwritten on each call, and is read
    // back.
    if (!RunCommand("gst-launch-1.0 -q filesrc location='" + path +
                        "' ! mpegpsdemux ! video/x-h265 ! filesink location='" + into + "' >/dev/null 2>&1",
                    &ignored)) {
        return {};
    }
    return ReadFile(into);
}

}  // namespace pstest

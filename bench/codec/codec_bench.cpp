// Decode, encode and JPEG speed of the codec library, each next to the
// command-line tool doing the same work with the same settings in the same
// run. Prints time per picture and the ratio ours / reference (target: at most
// 1.1).
//
//   codec_bench [clip] [--reps N]
//
// Sources: the test clip looped three times and scaled to 720p and 1080p by
// ffmpeg (veryfast, no B-frames, key frame every 50: a camera-like stream).

#include <ov/avc/file_dec.h>
#include <ov/avc/h264_enc.h>
#include <ov/avc/jpeg_buf.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change to the wall clock during a run cannot shift a measured time.
double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs a shell command; its wall time in ms, < 0 on failure.
double runTimed(const std::string& command) {
    auto start = Clock::now();
    // std::system returns 0 only when the shell and the command both succeed, and the measured
    // time includes starting the shell.
    int rc = std::system(command.c_str());
    double ms = msSince(start);
    return rc == 0 ? ms : -1.0;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// ffmpeg -benchmark prints "bench: utime=..s stime=..s rtime=..s": rtime is the
// transcoding alone, without start-up and probing. Falls back to wall time.
double ffmpegTime(const std::string& args, const std::string& errFile) {
    // Both stdout and stderr go to errFile, which is overwritten on each call, so the search below
    // sees only this run's output.
    double wall = runTimed("ffmpeg -hide_banner -nostdin -v error -benchmark " + args + " > " + errFile + " 2>&1");
    if (wall < 0) {
        return -1;
    }
    std::string out = readFile(errFile);
    // rfind takes the last "rtime=" in the output, and atof reads the seconds after its six
    // characters and stops at the trailing 's': "rtime=1.234s" gives 1234 ms.
    size_t at = out.rfind("rtime=");
    if (at == std::string::npos) {
        return wall;
    }
    return std::atof(out.c_str() + at + 6) * 1000.0;
}

// One picture with its three planes back to back and no row padding: luma is width*height, then
// each chroma plane is ceil(width/2)*ceil(height/2).
struct Yuv {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;  // packed Y, U, V
};

AVC::DecFrame frameOf(const Yuv& yuv, int64_t pts) {
    AVC::DecFrame f{};
    f.pts = pts;
    f.width = yuv.width;
    f.height = yuv.height;
    // Chroma sizes round up, so an odd width of 1281 gives 641 chroma columns and keeps the last
    // column.
    const int cw = (yuv.width + 1) / 2;
    const int ch = (yuv.height + 1) / 2;
    // The frame points into yuv.bytes without copying, so it is valid only while that Yuv lives
    // and is not resized; each linesize equals its plane width because the rows are packed.
    f.data[0] = yuv.bytes.data();
    f.data[1] = f.data[0] + static_cast<size_t>(yuv.width) * yuv.height;
    f.data[2] = f.data[1] + static_cast<size_t>(cw) * ch;
    f.linesize[0] = yuv.width;
    f.linesize[1] = f.linesize[2] = cw;
    return f;
}

// Copies row by row, dropping any padding past the width in the decoder's linesize, into the
// layout frameOf expects; 1920x1080 gives 2073600 + 2*960*540 = 3110400 bytes.
void pack(const AVC::DecFrame* f, Yuv* out) {
    out->width = f->width;
    out->height = f->height;
    const int cw = (f->width + 1) / 2;
    const int ch = (f->height + 1) / 2;
    out->bytes.resize(static_cast<size_t>(f->width) * f->height + 2 * static_cast<size_t>(cw) * ch);
    uint8_t* dst = out->bytes.data();
    const int widths[3] = {f->width, cw, cw};
    const int heights[3] = {f->height, ch, ch};
    for (int p = 0; p < 3; ++p) {
        for (int row = 0; row < heights[p]; ++row) {
            std::memcpy(dst, f->data[p] + static_cast<size_t>(row) * f->linesize[p], static_cast<size_t>(widths[p]));
            dst += widths[p];
        }
    }
}

struct DecodeRun {
    double ms = -1;
    int frames = 0;
};

// The callback counts every picture and packs copies of the first keepCount into keep. The clock
// starts only after creation and Start, and Step is called until it returns a negative value. When
// the decoder cannot be created, ms stays -1 and frames stays 0.
DecodeRun decodeFile(const std::string& path, std::vector<Yuv>* keep, size_t keepCount) {
    DecodeRun run;
    auto dec = AVC::CreateFileDec(path.c_str());
    if (!dec) {
        return run;
    }
    dec->Start([&](AVC::DecFrame* f) {
        ++run.frames;
        if (keep && keep->size() < keepCount) {
            keep->emplace_back();
            pack(f, &keep->back());
        }
    });
    auto start = Clock::now();
    while (dec->Step() >= 0) {
    }
    run.ms = msSince(start);
    return run;
}

// frames must not be empty because frames[0] sets the size. Packet sizes are summed into *bytes,
// which is reset on every call, so it holds the last run's stream size. Pictures repeat by index
// modulo: with 50 kept, i = 137 encodes frames[37], with pts 40 apart.
double encodeFrames(const std::vector<Yuv>& frames, int total, size_t* bytes) {
    auto enc = AVC::CreateH264Enc(frames[0].width, frames[0].height);
    if (!enc) {
        return -1;
    }
    *bytes = 0;
    enc->SetOutput([bytes](AVC::Packet* p) { *bytes += static_cast<size_t>(p->size); });
    auto start = Clock::now();
    for (int i = 0; i < total; ++i) {
        AVC::DecFrame f = frameOf(frames[static_cast<size_t>(i) % frames.size()], int64_t{i} * 40);
        enc->Encode(&f);
    }
    return msSince(start);
}

// Prints per-picture times, the ratio and the rates; ours = 500 ms over 250 frames prints 2.000 ms
// and 500 per s. A negative time or zero frames prints "failed" instead.
void row(const char* what, double ours, double theirs, int frames) {
    if (ours < 0 || theirs < 0 || frames <= 0) {
        std::printf("%-34s  failed\n", what);
        return;
    }
    std::printf("%-34s  ours %8.3f ms  reference %8.3f ms  ratio %.2f  (%.0f vs %.0f per s)\n", what, ours / frames,
                theirs / frames, ours / theirs, 1000.0 * frames / ours, 1000.0 * frames / theirs);
}

}  // namespace

int main(int argc, char** argv) {
    // Any argument other than --reps replaces the clip, so the last one wins, and a --reps with no
    // value after it is taken as the clip. A non-numeric count gives atoi 0, which is raised to 1.
    std::string clip = OV_BENCH_CLIP;
    int reps = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--reps") == 0 && i + 1 < argc) {
            reps = std::max(1, std::atoi(argv[++i]));
        } else {
            clip = argv[i];
        }
    }
    // mkdtemp fills in the XXXXXX in place, so dirTemplate then holds the created folder's path.
    char dirTemplate[] = "/tmp/codec_bench.XXXXXX";
    if (!mkdtemp(dirTemplate)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = dirTemplate;
    const std::string err = dir + "/ffmpeg.err";
    std::printf("codec_bench: best of %d runs, one thread everywhere; ratio = ours / reference\n", reps);
    std::printf("encoder: libx264 ultrafast, zerolatency, crf 23, IDR every 2 s; JPEG quality %d\n\n",
                AVC::kJpegQuality);

    double decode720 = -1;
    double encode720 = -1;
    const struct {
        int width;
        int height;
        const char* name;
    } sizes[] = {{1280, 720, "720p"}, {1920, 1080, "1080p"}};
    for (const auto& size : sizes) {
        const std::string src = dir + "/src_" + size.name + ".mp4";
        char scale[64];
        std::snprintf(scale, sizeof scale, "scale=%d:%d", size.width, size.height);
        // -stream_loop 2 reads the clip three times.
        if (runTimed("ffmpeg -hide_banner -nostdin -v error -y -stream_loop 2 -i '" + clip + "' -vf " + scale +
                     " -c:v libx264 -preset veryfast -bf 0 -g 50 -crf 23 -pix_fmt yuv420p '" + src + "'") < 0) {
            std::fprintf(stderr, "cannot make the %s source with ffmpeg\n", size.name);
            return 1;
        }

        // decode: FileDec over the whole file against ffmpeg decoding to nothing
        std::vector<Yuv> frames;
        // Minimums start huge; a failed run returns -1, which wins the min so that row prints
        // "failed".
        double ours = 1e300;
        double theirs = 1e300;
        int count = 0;
        for (int r = 0; r < reps; ++r) {
            // Only the first rep keeps up to 50 pictures, so only its time includes the packing
            // copies.
            DecodeRun run = decodeFile(src, r == 0 ? &frames : nullptr, 50);
            // count comes from the last rep and is the divisor for the per-picture times.
            count = run.frames;
            ours = std::min(ours, run.ms);
            theirs = std::min(theirs, ffmpegTime("-threads 1 -i '" + src + "' -f null -", err));
        }
        row((std::string("decode H.264 ") + size.name).c_str(), ours, theirs, count);
        if (frames.empty()) {
            std::fprintf(stderr, "our decoder gave no picture of the %s source\n", size.name);
            return 1;
        }
        if (size.width == 1280) {
            // The 720p per-picture decode time is kept for the channel estimate at the end.
            decode720 = ours / count;
        }

        // encode: the same 50 pictures, looped to 250, from memory against ffmpeg from a raw file
        const std::string raw = dir + "/frames_" + size.name + ".yuv";
        {
            // Writes the kept pictures as one raw yuv420p file for ffmpeg; the inner block closes
            // the stream so the file is flushed before ffmpeg reads it.
            std::ofstream out(raw, std::ios::binary);
            for (const Yuv& f : frames) {
                out.write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
            }
        }
        const int loops = 5;
        // Five passes over the kept pictures, matching ffmpeg's -stream_loop 4 below, which reads
        // the raw file five times.
        const int total = static_cast<int>(frames.size()) * loops;
        char rawArgs[160];
        std::snprintf(rawArgs, sizeof rawArgs, "-f rawvideo -pix_fmt yuv420p -s %dx%d -r 25 -stream_loop %d -i ",
                      size.width, size.height, loops - 1);
        ours = theirs = 1e300;
        size_t bytes = 0;
        for (int r = 0; r < reps; ++r) {
            ours = std::min(ours, encodeFrames(frames, total, &bytes));
            theirs = std::min(theirs, ffmpegTime(std::string(rawArgs) + "'" + raw +
                                                     "' -c:v libx264 -preset ultrafast -tune zerolatency -crf 23 "
                                                     "-threads 1 -g 50 -forced-idr 1 -f null -",
                                                 err));
        }
        row((std::string("encode H.264 ") + size.name).c_str(), ours, theirs, total);
        // Bitrate as if played at 25 per second: 1,250,000 bytes over 250 pictures (10 s) gives
        // 1000 kbit/s.
        std::printf("%-34s  %.0f kbit/s at 25 per s\n", "  our stream", bytes * 8.0 / 1000.0 / (total / 25.0));
        if (size.width == 1280) {
            encode720 = ours / total;
        }

        if (size.width == 1920 && !frames.empty()) {
            // JPEG of one 1080p picture against cjpeg at the same quality; cjpeg
            // reads a PPM and converts RGB to YCbCr itself, our call starts from
            // the decoder's YCbCr planes.
            const Yuv& picture = frames[frames.size() / 2];
            const std::string one = dir + "/one.yuv";
            const std::string ppm = dir + "/one.ppm";
            // The temporary ofstream is written and closed within this statement.
            std::ofstream(one, std::ios::binary)
                .write(reinterpret_cast<const char*>(picture.bytes.data()),
                       static_cast<std::streamsize>(picture.bytes.size()));
            char convert[512];
            std::snprintf(convert, sizeof convert,
                          "ffmpeg -hide_banner -nostdin -v error -y -f rawvideo -pix_fmt yuv420p -s %dx%d -i '%s' "
                          "-frames:v 1 '%s'",
                          picture.width, picture.height, one.c_str(), ppm.c_str());
            if (runTimed(convert) < 0) {
                std::fprintf(stderr, "cannot make the PPM for cjpeg\n");
                return 1;
            }
            constexpr int kJpegs = 20;
            double oursJpeg = 1e300;
            double cjpeg = 1e300;
            int32_t jpegSize = 0;
            for (int r = 0; r < reps; ++r) {
                auto start = Clock::now();
                for (int i = 0; i < kJpegs; ++i) {
                    auto jpeg = AVC::yuv420p_to_jpeg(picture.bytes.data(), picture.width, picture.height);
                    // jpegSize keeps the last result's size, or -1 when the call returned nothing.
                    jpegSize = jpeg ? jpeg->Size() : -1;
                }
                oursJpeg = std::min(oursJpeg, msSince(start));
                // The shell loop runs cjpeg kJpegs times, and the first failure exits non-zero so
                // runTimed returns -1; each pass includes a process start.
                std::string cmd = "for i in $(seq " + std::to_string(kJpegs) + "); do cjpeg -quality " +
                                  std::to_string(AVC::kJpegQuality) + " -outfile '" + dir + "/one.jpg' '" + ppm +
                                  "' || exit 1; done";
                cjpeg = std::min(cjpeg, runTimed(cmd));
            }
            row("JPEG 1080p (cjpeg, process incl.)", oursJpeg, cjpeg, kJpegs);
            // The cost of bringing a picture to JFIF's levels and matrix, against
            // the same call on the same picture stretched to full range
            // beforehand (JFIF already, so encoded straight from its planes:
            // a JPEG of the same content without any conversion). Target: at
            // most 1.1.
            const AVC::ColourInfo jfif{AVC::COLOUR_RANGE_FULL, AVC::COLOUR_MATRIX_BT470BG, 0, 0};
            const AVC::ColourInfo video601{AVC::COLOUR_RANGE_VIDEO, AVC::COLOUR_MATRIX_BT470BG, 0, 0};
            const AVC::ColourInfo video709{AVC::COLOUR_RANGE_VIDEO, AVC::COLOUR_MATRIX_BT709, 0, 0};
            // Stretches limited range to full: luma (Y-16)*255/219 and chroma 128+(C-128)*255/224,
            // so Y 235 becomes 255 and Y 16 becomes 0. Adding 0.5 rounds, and the clamp keeps Y
            // below 16 at 0 and C 240 (256.0) at 255.
            std::vector<uint8_t> stretched(picture.bytes);
            const size_t lumaSize = static_cast<size_t>(picture.width) * picture.height;
            for (size_t i = 0; i < stretched.size(); ++i) {
                const double v =
                    i < lumaSize ? (stretched[i] - 16) * 255.0 / 219 : 128 + (stretched[i] - 128) * 255.0 / 224;
                stretched[i] = static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0));
            }
            // one JPEG at a time, the three kinds taking turns, the best of many
            // kept: the machine is shared, and a slow spell then hits all alike
            const AVC::ColourInfo kinds[3] = {jfif, video601, video709};
            double best[3] = {1e300, 1e300, 1e300};
            // reps*kJpegs rounds, each timing one JPEG of all three kinds in turn.
            for (int r = 0; r < reps * kJpegs; ++r) {
                for (int k = 0; k < 3; ++k) {
                    const uint8_t* input = k == 0 ? stretched.data() : picture.bytes.data();
                    auto start = Clock::now();
                    auto jpeg = AVC::yuv420p_to_jpeg(input, picture.width, picture.height, kinds[k]);
                    // A null result sets -1, and later successes cannot raise it because min keeps
                    // -1, so the row reports "failed".
                    best[k] = jpeg ? std::min(best[k], msSince(start)) : -1.0;
                }
            }
            // With frames 1 the ratio is the time of the converting call over the call on the
            // already-full-range planes.
            row("JPEG 1080p video range (no conv.)", best[1], best[0], 1);
            row("JPEG 1080p BT.709 (no conv.)", best[2], best[0], 1);
            // The cjpeg size is read from the one.jpg that its last pass wrote.
            std::printf("%-34s  ours %d bytes, cjpeg %zu bytes\n", "  picture size", jpegSize,
                        readFile(dir + "/one.jpg").size());
        }
    }
    // Printed only when both 720p figures came out positive.
    if (decode720 > 0 && encode720 > 0) {
        const double perFrame = decode720 + encode720;
        // perFrame*25 is ms of work per second, so /10 gives a percentage of one core: 4 ms per
        // picture is 10%, and 8 channels need 0.80 cores.
        std::printf(
            "\n720p25 file channel (decode + encode): %.2f ms per picture = %.0f%% of one core; "
            "8 channels need %.2f cores\n",
            perFrame, perFrame * 25 / 10.0, perFrame * 25 * 8 / 1000.0);
    }
    // Removes the temporary folder with every file written into it.
    std::system(("rm -rf '" + dir + "'").c_str());
    return 0;
}

/*
 * Checks output paths before a run and afterwards reports what landed in them: the size of a
 * recording, the packs of an H.264 recording, and a snapshot's dimensions as libjpeg-turbo reads
 * them. The report functions print a line to standard output on success and an error to standard
 * error otherwise. They return 0 or 1, so callers can OR the results into one exit code.
 */
#include "run_outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include <mpegps/pack_scanner.h>
#include <turbojpeg.h>

#include "device_slot.h"

namespace ovctl {
namespace {

long long fileSize(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// "640x360 JPEG, 23456 bytes", as libjpeg-turbo reads the picture's header.
std::string describeJpeg(const uint8_t* data, size_t size) {
    std::string text = "not a JPEG";
    tjhandle reader = tjInitDecompress();
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourspace = 0;
    // Only a header that libjpeg-turbo reads successfully replaces the default text; the byte
    // count is appended either way.
    if (reader != nullptr && tjDecompressHeader3(reader, data, static_cast<unsigned long>(size), &width, &height,
                                                 &subsampling, &colourspace) == 0) {
        text = std::to_string(width) + "x" + std::to_string(height) + " JPEG";
    }
    if (reader != nullptr) {
        tjDestroy(reader);
    }
    return text + ", " + std::to_string(size) + " bytes";
}

// The packs of a program stream file, -1 when it cannot be read.
long long countPacks(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        return -1;
    }
    // Only the count is wanted, so each pack's details are dropped; end() is called after the last
    // feed and before the count is read.
    mpegps::PackScanner scanner([](const mpegps::PackInfo&) {});
    std::vector<uint8_t> buffer(1 << 20);
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) {
        scanner.feed(buffer.data(), n);
    }
    scanner.end();
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    return failed ? -1 : static_cast<long long>(scanner.packs());
}

}  // namespace

void checkWritable(const std::string& path, const char* option, bool regularOnly) {
    struct stat st;
    const bool existed = ::stat(path.c_str(), &st) == 0;
    // Opening without O_TRUNC leaves an existing file's contents untouched, while O_CREAT proves
    // that a new file can be made.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw std::runtime_error(std::string(option) + ": cannot write \"" + path + "\": " + std::strerror(errno));
    }
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    // A file created only for the check is removed again, so the check leaves no trace.
    if (!existed) {
        ::unlink(path.c_str());
    }
    if (regularOnly && !regular) {
        throw std::runtime_error(std::string(option) + ": \"" + path +
                                 "\" is not a regular file; a recording goes to a file whose length can be checked");
    }
}

std::string recordingShortfall(const std::string& path, int32_t streamType, long long bytes, long long frames) {
    const long long size = fileSize(path);
    if (size < 0) {
        // The errno left by stat names why the file is missing.
        return std::strerror(errno);
    }
    // For H.264 the file is judged by packs, one per frame: 120 frames handed over and 118 packs
    // found gives "it holds 118 of the 120 frames". Other stream types are judged by bytes.
    if (streamType == OV::STREAM_H264) {
        const long long packs = countPacks(path);
        if (packs < 0) {
            return std::string("cannot read it back: ") + std::strerror(errno);
        }
        if (packs < frames) {
            return "it holds " + std::to_string(packs) + " of the " + std::to_string(frames) + " frames";
        }
        return "";
    }
    if (size < bytes) {
        return "it holds " + std::to_string(size) + " bytes of a stream of " + std::to_string(bytes);
    }
    return "";
}

int writeSnapshot(const char* command, const std::string& path, const boost::shared_ptr<OV::JpegData>& jpeg) {
    // A null or empty picture means that nothing was decoded; no file is created then.
    if (!jpeg || jpeg->Size() <= 0) {
        std::fprintf(stderr, "ovctl %s: no picture to capture into \"%s\": none was decoded\n", command, path.c_str());
        return 1;
    }
    const size_t size = static_cast<size_t>(jpeg->Size());
    std::FILE* out = std::fopen(path.c_str(), "wb");
    const bool written = out != nullptr && std::fwrite(jpeg->Data(), 1, size, out) == size;
    // errno is taken before fclose, which could change it.
    const int error = errno;
    if (out == nullptr || std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "ovctl %s: cannot write \"%s\": %s\n", command, path.c_str(), std::strerror(error));
        return 1;
    }
    std::printf("  snapshot: %s (%s)\n", path.c_str(), describeJpeg(jpeg->Data(), size).c_str());
    return 0;
}

int reportSnapshotFile(const char* command, const std::string& path, int32_t answer) {
    if (answer != 0) {
        std::fprintf(stderr, "ovctl %s: no picture to capture into \"%s\": device answered %s\n", command, path.c_str(),
                     resultText(answer).c_str());
        return 1;
    }
    // A file that cannot be opened reads as no bytes and is reported as empty.
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.empty()) {
        std::fprintf(stderr, "ovctl %s: the snapshot \"%s\" is empty\n", command, path.c_str());
        return 1;
    }
    std::printf("  snapshot: %s (%s)\n", path.c_str(), describeJpeg(bytes.data(), bytes.size()).c_str());
    return 0;
}

int reportRecordingFile(const char* command, const std::string& path, bool started, const std::string& notStarted) {
    if (!started) {
        std::fprintf(stderr, "ovctl %s: nothing recorded into \"%s\": %s\n", command, path.c_str(), notStarted.c_str());
        return 1;
    }
    const long long size = fileSize(path);
    // A size of -1 from a failed stat reads as missing, and 0 reads as empty.
    if (size <= 0) {
        std::fprintf(stderr, "ovctl %s: the recording \"%s\" is %s\n", command, path.c_str(),
                     size < 0 ? "missing" : "empty");
        return 1;
    }
    std::printf("  recording: %s (%lld bytes)\n", path.c_str(), size);
    return 0;
}

}  // namespace ovctl

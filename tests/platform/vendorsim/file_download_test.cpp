// A download written into a local file on its own thread: every block in
// order, its progress, a transfer broken off on purpose, and a stop.
#include <ov/vendorsim/file_download.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_size_limit.h"

using vendorsim::FileDownload;

namespace {

// `count` blocks of `size` bytes, block i filled with i.
FileDownload::NextBlock blocks(int count, std::size_t size) {
    std::vector<uint8_t> block;
    int next = 0;
    return [count, size, block, next](const uint8_t*& data, std::size_t& n) mutable {
        if (next == count) {
            return false;
        }
        block.assign(size, uint8_t(next++));
        data = block.data();
        n = block.size();
        return true;
    };
}

std::string tempPath(const char* name) {
    return ::testing::TempDir() + "file_download_" + name + "_" + std::to_string(::getpid());
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Waits for the job's thread to end without a deadline of its own: stop joins it.
void finish(FileDownload& job) {
    while (!job.complete() && !job.failed()) {
        ::usleep(1000);
    }
    job.stop();
}

}  // namespace

TEST(FileDownloadTest, EveryBlockReachesTheFileInOrder) {
    const std::string path = tempPath("whole");
    // more than one burst, so that the rests between bursts are passed too
    FileDownload job(blocks(70, 4096), 70 * 4096, path);
    EXPECT_EQ(70u * 4096, job.total());
    EXPECT_FALSE(job.complete());
    job.start();
    finish(job);
    EXPECT_TRUE(job.complete());
    EXPECT_FALSE(job.failed());
    EXPECT_EQ(70u * 4096, job.written());
    const std::vector<uint8_t> bytes = readFile(path);
    ASSERT_EQ(70u * 4096, bytes.size());
    for (std::size_t i = 0; i < bytes.size(); i += 4096) {
        ASSERT_EQ(uint8_t(i / 4096), bytes[i]) << i;
    }
    std::remove(path.c_str());
}

TEST(FileDownloadTest, ACursorsBlocksAreHandedOutInOrder) {
    // a make's cursor: three blocks "ab", "c", "def"
    struct Cursor {
        struct Block {
            const uint8_t* data;
            std::size_t size;
        };
        std::vector<std::string> parts{"ab", "c", "def"};
        std::size_t next_ = 0;
        bool next(Block& block) {
            if (next_ == parts.size()) {
                return false;
            }
            const std::string& p = parts[next_++];
            block = Block{reinterpret_cast<const uint8_t*>(p.data()), p.size()};
            return true;
        }
    };
    FileDownload::NextBlock next = vendorsim::CursorBlocks(Cursor());
    std::string all;
    const uint8_t* data = nullptr;
    std::size_t size = 0;
    while (next(data, size)) {
        all.append(reinterpret_cast<const char*>(data), size);
    }
    EXPECT_EQ("abcdef", all);
    EXPECT_FALSE(next(data, size)) << "stays at its end";
}

TEST(FileDownloadTest, ABrokenTransferFailsWithTheBlocksBeforeTheBreak) {
    const std::string path = tempPath("broken");
    FileDownload job(blocks(10, 100), 1000, path, 350);
    job.start();
    finish(job);
    EXPECT_TRUE(job.failed());
    EXPECT_FALSE(job.complete());
    EXPECT_EQ(300u, job.written());
    EXPECT_EQ(300u, readFile(path).size());
    std::remove(path.c_str());
}

TEST(FileDownloadTest, AFileThatCannotBeCreatedIsRefusedAtOnce) {
    EXPECT_THROW(FileDownload(blocks(1, 1), 1, tempPath("missing") + "/folder/file"), std::runtime_error);
}

TEST(FileDownloadTest, AStoppedDownloadIsNeitherCompleteNorFailed) {
    const std::string path = tempPath("stopped");
    {
        FileDownload job(blocks(1000000, 1024), 1024000000, path);
        job.start();
        job.stop();
        EXPECT_FALSE(job.complete());
        EXPECT_FALSE(job.failed());
        EXPECT_LT(job.written(), job.total());
        job.start();  // once only
        EXPECT_FALSE(job.complete());
    }
    std::remove(path.c_str());
}

TEST(FileDownloadTest, AFileThatRefusesBytesEndsTheDownloadAtOnceWhereItStood) {
    struct Case {
        const char* name;
        rlim_t limit;  // bytes the file takes
        uint64_t written;
    } cases[] = {
        {"full", 0, 0},              // /dev/full and a full disk take nothing
        {"part", 150000, 150000},    // a disk that fills up within a block
        {"blocks", 200704, 200704},  // ... or between two blocks
    };
    for (const Case& c : cases) {
        const std::string path = tempPath(c.name);
        std::vector<FileDownload::Report> reports;
        {
            FileSizeLimit limit(c.limit);
            // 4000 blocks of 4 KiB: without the failure this would take 60 rests
            FileDownload job(blocks(4000, 4096), 4000 * 4096, path);
            job.start();
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!job.failed() && std::chrono::steady_clock::now() < deadline) {
                ::usleep(1000);
            }
            ASSERT_TRUE(job.failed()) << c.name;
            EXPECT_EQ(c.written, job.written()) << c.name;
            // told once where it stood, then that it failed
            reports = {job.report(), job.report(), job.report()};
            job.stop();
        }
        EXPECT_EQ(std::vector<FileDownload::Report>(
                      {FileDownload::Report::Running, FileDownload::Report::Failed, FileDownload::Report::Failed}),
                  reports)
            << c.name;
        EXPECT_EQ(c.written, readFile(path).size()) << c.name;
        std::remove(path.c_str());
    }
}

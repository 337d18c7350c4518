#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vendorsim {

// Writes a recorder's blocks into a local file on a thread of its own, a
// little at a time, as a vendor library fetches a download over the network.
// Each make says which blocks (its range of recordings, its framing) and how
// it reports the progress.
class FileDownload {
public:
    // The next block to write; false after the last. Called on the job's
    // thread only; the block stays valid until the next call.
    typedef std::function<bool(const uint8_t*& data, std::size_t& size)> NextBlock;

    // The file is created at once; throws std::runtime_error when it cannot be.
    // total: the bytes next will hand out in all. breakAfter >= 0 makes the
    // transfer break off after that many bytes.
    FileDownload(NextBlock next, uint64_t total, const std::string& path, int64_t breakAfter = -1);
    ~FileDownload();  // stops
    FileDownload(const FileDownload&) = delete;
    FileDownload& operator=(const FileDownload&) = delete;

    // Once only; later calls do nothing.
    void start();
    // Returns once the thread has ended; the file is closed then.
    void stop();

    uint64_t total() const;
    // Bytes the file took so far: a write the file refuses (a full disk)
    // ends the download at once, with the bytes it took before.
    uint64_t written() const;
    // True once every byte is written and the file closed.
    bool complete() const;
    // True after a failed write or a broken transfer (not after a stop).
    bool failed() const;

    // What a position query tells a host. A failed download is told as still
    // running, with the bytes it ended at, once more before it is told as
    // failed: a host that polls learns how far it got, which it would
    // otherwise only know from a query before the failure.
    enum class Report { Running, Complete, Failed };
    Report report();

private:
    struct State;
    std::shared_ptr<State> state_;
};

// The blocks of a make's range cursor (next(Block&), a block having data and
// size) in order, for a download to write.
template <class Cursor>
FileDownload::NextBlock CursorBlocks(Cursor cursor) {
    return [cursor](const uint8_t*& data, std::size_t& size) mutable {
        typename Cursor::Block block;
        if (!cursor.next(block)) {
            return false;
        }
        data = block.data;
        size = block.size;
        return true;
    };
}

}  // namespace vendorsim

/*
 * Keeps a bounded, mutex-guarded list of text lines that can also be appended to a file as they
 * arrive, plus per-function queues of planned error codes and two small helpers. Journal::add
 * writes to the mirror file before trimming memory, so the file keeps every line added while
 * mirrored, but memory holds at most kMaxEntries. FaultPlan::take hands out queued errors in the
 * order failNext queued them, one per call. ControlMessage gives each thread its own string.
 */
#include <ov/vendorsim/journal.h>

#include <ov/vendorsim/control_call.h>

namespace vendorsim {

Journal::~Journal() {
    if (mirror_ != nullptr) {
        std::fclose(mirror_);
    }
}

void Journal::mirrorTo(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (mirror_ != nullptr) {
        std::fclose(mirror_);
    }
    // If fopen fails, mirror_ stays null and later add calls skip the file. Mode "a" keeps what
    // the file already holds.
    mirror_ = std::fopen(path.c_str(), "a");
}

void Journal::add(std::string line) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (mirror_ != nullptr) {
        // flushed at once: the process may end without running destructors
        std::fprintf(mirror_, "%s\n", line.c_str());
        std::fflush(mirror_);
    }
    // The check runs before the push, so the size never goes past kMaxEntries and the oldest line
    // is dropped first.
    if (lines_.size() == kMaxEntries) {
        lines_.pop_front();
    }
    lines_.push_back(std::move(line));
}

std::vector<std::string> Journal::entries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::vector<std::string>(lines_.begin(), lines_.end());
}

std::size_t Journal::count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_.size();
}

bool Journal::entry(std::size_t index, std::string& line) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Indexes count from the oldest line still kept, so the same index names a different line once
    // lines are dropped.
    if (index >= lines_.size()) {
        return false;
    }
    line = lines_[index];
    return true;
}

int32_t Journal::countCalls(const std::string& function) const {
    // With the parenthesis added, "Open" becomes "Open(", which does not match a line that starts
    // with "OpenEx(".
    const std::string prefix = function + "(";
    std::lock_guard<std::mutex> lock(mutex_);
    int32_t n = 0;
    for (const std::string& line : lines_) {
        n += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    }
    return n;
}

void Journal::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
}

void FaultPlan::failNext(const std::string& function, uint32_t error) {
    std::lock_guard<std::mutex> lock(mutex_);
    // operator[] creates an empty queue for a function that has not been seen before.
    pending_[function].push_back(error);
}

bool FaultPlan::take(const std::string& function, uint32_t& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = pending_.find(function);
    // A queue that has been drained stays in the map and reads like one that was never planned.
    if (it == pending_.end() || it->second.empty()) {
        return false;
    }
    error = it->second.front();
    it->second.pop_front();
    return true;
}

void FaultPlan::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.clear();
}

std::string& ControlMessage() {
    thread_local std::string message;
    return message;
}

std::string quoted(const char* text) {
    // A null pointer prints a bare NULL, so it cannot be mistaken for a quoted string; the text
    // inside the quotes is not escaped.
    return text == nullptr ? "NULL" : "\"" + std::string(text) + "\"";
}

}  // namespace vendorsim

#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vendorsim {

// What the vendor calls of a simulated vendor library were, one line each,
// and which calls must fail next: shared by our vendor stand-ins.
class Journal {
public:
    static const std::size_t kMaxEntries = 100000;  // the oldest go first

    ~Journal();

    void add(std::string line);
    // Also appends every later line to a file, so that a person or a test in
    // another process can follow the calls of a command-line run.
    void mirrorTo(const std::string& path);
    std::vector<std::string> entries() const;
    std::size_t count() const;
    bool entry(std::size_t index, std::string& line) const;
    int32_t countCalls(const std::string& function) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::deque<std::string> lines_;
    std::FILE* mirror_ = nullptr;
};

class FaultPlan {
public:
    void failNext(const std::string& function, uint32_t error);
    // True (with the error to report) when a failure was queued for function.
    bool take(const std::string& function, uint32_t& error);
    void clear();

private:
    std::mutex mutex_;
    std::map<std::string, std::deque<uint32_t>> pending_;
};

// Quoted text for journal lines; null shows as NULL.
std::string quoted(const char* text);

}  // namespace vendorsim

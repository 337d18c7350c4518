#pragma once

// What every face over the engine keeps: its ports, numbered 0 to Size - 1,
// with the journal of its calls and the failures a test queues for them, and
// the frame of one call on a port. PortFace (port_face.h) instantiates these
// with a face's port record and error codes; linked into each face with
// hidden symbols, every face library keeps its own table.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <ov/vendorsim/journal.h>

namespace ovplay {

// Port: default-constructible, with an atomic<uint32_t> lastError.
template <class Port, int32_t Size>
class PortTable {
public:
    static PortTable& get() {
        // never destroyed: a port thread may still be inside a call at exit
        static PortTable* table = new PortTable;
        return *table;
    }

    vendorsim::Journal& journal() { return journal_; }
    vendorsim::FaultPlan& faults() { return faults_; }

    // The lowest free number, or -1 when all are taken.
    int32_t take() {
        std::shared_ptr<Port> port(new Port);
        std::lock_guard<std::mutex> lock(mutex_);
        for (int32_t i = 0; i < Size; ++i) {
            if (!ports_[i]) {
                ports_[i] = port;
                return i;
            }
        }
        return -1;
    }
    // A call holds its port by a shared pointer, so freeing a port while
    // another thread still uses it ends the engine only when that call
    // returns; the engine joins its thread outside the table's lock.
    bool release(int32_t number) {
        std::shared_ptr<Port> port;
        std::lock_guard<std::mutex> lock(mutex_);
        if (number < 0 || number >= Size || !ports_[number]) {
            return false;
        }
        port.swap(ports_[number]);
        return true;
    }
    std::shared_ptr<Port> find(int32_t number) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return number < 0 || number >= Size ? std::shared_ptr<Port>() : ports_[number];
    }
    int32_t count() const {
        std::lock_guard<std::mutex> lock(mutex_);
        int32_t n = 0;
        for (const std::shared_ptr<Port>& port : ports_) {
            n += port ? 1 : 0;
        }
        return n;
    }
    // Last error of a failure that names no taken port.
    std::atomic<uint32_t>& strayError() { return strayError_; }

private:
    PortTable() = default;

    mutable std::mutex mutex_;
    std::shared_ptr<Port> ports_[Size];
    vendorsim::Journal journal_;
    vendorsim::FaultPlan faults_;
    std::atomic<uint32_t> strayError_{0};
};

// What a face calls its errors.
struct PortCodes {
    uint32_t none;
    uint32_t injected;   // a queued failure without a code of its own (queued as 0)
    uint32_t parameter;  // no such port, or an exception from a call's body
};

// Runs one call on a port: honours a failure queued by the test control,
// finds the port, records the call in the journal with its arguments and
// result, and sets the port's last error (none after success). Nothing
// thrown by the body leaves, not even a failure to journal. The body gets the
// port, returns an error code and may set the result of a success.
template <class Table, class Result, class Body>
Result portCall(Table& table, const PortCodes& codes, const char* function, int32_t number, const std::string& args,
                Result okResult, Result failResult, Body body) noexcept try {
    const auto port = table.find(number);
    uint32_t error = codes.none;
    Result result = okResult;
    if (table.faults().take(function, error)) {
        // the test control queues 0 for a failure without a code of its own,
        // whatever the face calls success
        error = error == 0 ? codes.injected : error;
    } else if (!port) {
        error = codes.parameter;
    } else {
        try {
            error = body(*port, result);
        } catch (...) {
            error = codes.parameter;
        }
    }
    if (error != codes.none) {
        result = failResult;
    }
    (port ? port->lastError : table.strayError()) = error;
    std::string line = std::string(function) + "(" + std::to_string(number) + (args.empty() ? "" : ", ") + args +
                       ") -> " + std::to_string(result);
    if (error != codes.none) {
        line += " (error " + std::to_string(error) + ")";
    }
    table.journal().add(std::move(line));
    return result;
} catch (...) {
    return failResult;
}

}  // namespace ovplay

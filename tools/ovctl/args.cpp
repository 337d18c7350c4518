#include "args.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace ovctl {

bool Args::flag(const std::string& name) {
    auto it = std::find(words_.begin(), words_.end(), name);
    if (it == words_.end()) {
        return false;
    }
    words_.erase(it);
    return true;
}

std::optional<std::string> Args::value(const std::string& name) {
    for (auto it = words_.begin(); it != words_.end(); ++it) {
        if (*it == name) {
            if (it + 1 == words_.end()) {
                throw UsageError(name + " needs a value");
            }
            std::string v = *(it + 1);
            words_.erase(it, it + 2);
            return v;
        }
        if (it->compare(0, name.size() + 1, name + "=") == 0) {
            std::string v = it->substr(name.size() + 1);
            words_.erase(it);
            return v;
        }
    }
    return std::nullopt;
}

std::string Args::require(const std::string& name) {
    auto v = value(name);
    if (!v) {
        throw UsageError(name + " is required");
    }
    return *v;
}

std::optional<long long> Args::number(const std::string& name, long long min, long long max) {
    auto v = value(name);
    if (!v) {
        return std::nullopt;
    }
    long long n = 0;
    const char* const end = v->data() + v->size();
    const std::from_chars_result r = std::from_chars(v->data(), end, n, 10);
    if (v->empty() || r.ptr != end || r.ec != std::errc() || n < min || n > max) {
        throw UsageError(name + " wants a whole decimal number from " + std::to_string(min) + " to " +
                         std::to_string(max) + ", not \"" + *v + "\"");
    }
    return n;
}

void Args::finish() const {
    if (!words_.empty()) {
        throw UsageError("unexpected argument \"" + words_.front() + "\"");
    }
}

}  // namespace ovctl

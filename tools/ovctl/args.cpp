/*
 * Consumes ovctl's command-line words: each lookup removes the words it matched from words_, so
 * options may come in any order, and finish, called last, rejects the first word nothing took.
 * value accepts both "name v" and "name=v", and require, number and windowId add presence, range
 * and id checks on top of it. positional takes the first word not starting with "--", so it should
 * come after the options, or an option's value could be taken.
 */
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
    // Only the first occurrence is removed, so a repeated flag is left for finish to reject.
    words_.erase(it);
    return true;
}

std::optional<std::string> Args::value(const std::string& name) {
    for (auto it = words_.begin(); it != words_.end(); ++it) {
        if (*it == name) {
            // A name as the last word has no value to take and is reported instead of read past
            // the end.
            if (it + 1 == words_.end()) {
                throw UsageError(name + " needs a value");
            }
            std::string v = *(it + 1);
            words_.erase(it, it + 2);
            return v;
        }
        // Matches "name=" as a prefix, so "--port=7000" gives "7000" while "--ports" does not
        // match "--port".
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
    // from_chars must consume the whole text: "12x" stops at the x, "+5" fails because from_chars
    // takes no plus sign, and an overflowing number sets ec.
    if (v->empty() || r.ptr != end || r.ec != std::errc() || n < min || n > max) {
        throw UsageError(name + " wants a whole decimal number from " + std::to_string(min) + " to " +
                         std::to_string(max) + ", not \"" + *v + "\"");
    }
    return n;
}

std::optional<std::string> Args::positional() {
    auto it =
        std::find_if(words_.begin(), words_.end(), [](const std::string& w) { return w.compare(0, 2, "--") != 0; });
    if (it == words_.end()) {
        return std::nullopt;
    }
    std::string v = *it;
    words_.erase(it);
    return v;
}

void Args::finish() const {
    if (!words_.empty()) {
        throw UsageError("unexpected argument \"" + words_.front() + "\"");
    }
}

std::optional<long long> Args::windowId(const std::string& name) {
    const std::optional<std::string> text = value(name);
    if (!text) {
        return std::nullopt;
    }
    constexpr long long kMaxWindowId = 0xFFFFFFFF;  // X resource ids are 32 bits
    long long id = 0;
    // A bare "0x" is parsed as decimal, stops at the x and is rejected; "0x1a00003" is read in
    // base 16 as 27262979.
    const bool hex = text->size() > 2 && (text->compare(0, 2, "0x") == 0 || text->compare(0, 2, "0X") == 0);
    const char* const begin = text->data() + (hex ? 2 : 0);
    const char* const end = text->data() + text->size();
    const std::from_chars_result r = std::from_chars(begin, end, id, hex ? 16 : 10);
    // Ids run from 1 to 0xFFFFFFFF, so "0" and "-5" are rejected as well as anything wider than 32
    // bits.
    if (begin == end || r.ptr != end || r.ec != std::errc() || id <= 0 || id > kMaxWindowId) {
        throw UsageError(name + " wants a window id (decimal, or hexadecimal after \"0x\"), not \"" + *text + "\"");
    }
    return id;
}

}  // namespace ovctl

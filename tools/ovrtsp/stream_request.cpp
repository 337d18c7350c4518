/*
 * Parses request URLs and the device times in them. ParseStreamRequest splits the path into a
 * channel and an optional kind, and for a record request it reads start and end from the query and
 * measures the range with DevTimeSeconds. The helpers convert between "YYYY-MM-DDThh:mm:ss" text,
 * DevTime and seconds since 1970 through OV::calendar. A failure returns NotFound or Bad, with a
 * readable reason in *why.
 */
#include "stream_request.h"

#include <cstdio>
#include <vector>

#include <ov/calendar/civil_days.h>

namespace ovrtsp {

namespace {

// Returns -1 for any character that is not a hex digit.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Percent escapes and '+' undone; false for a broken escape.
bool Unescape(const std::string& text, std::string* out) {
    out->clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            // An escape needs two characters after '%': "a%4" fails, while "a%41" gives "aA".
            if (i + 2 >= text.size()) {
                return false;
            }
            const int hi = HexValue(text[i + 1]);
            const int lo = HexValue(text[i + 2]);
            if (hi < 0 || lo < 0) {
                return false;
            }
            out->push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            // '+' means a space, as in form encoding, so a literal plus must be sent as %2B.
            out->push_back(text[i] == '+' ? ' ' : text[i]);
        }
    }
    return true;
}

// Always returns at least one part: "" gives {""}, "a//b" gives {"a","","b"}, and a trailing
// separator leaves a trailing empty part.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(sep, from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) {
            return parts;
        }
        from = at + 1;
    }
}

// The caller must ensure that from + count is within text; ParseDevTime checks the length of 19
// first.
bool Digits(const std::string& text, std::size_t from, std::size_t count, int32_t* value) {
    *value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        *value = *value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

bool IsChannelName(const std::string& name) {
    // "." and ".." consist only of allowed characters but are refused by name.
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

bool ParseDevTime(const std::string& text, OV::DevTime* out) {
    // 2024-05-01T10:00:00
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != ' ') ||
        text[13] != ':' || text[16] != ':') {
        return false;
    }
    OV::DevTime t{};
    if (!Digits(text, 0, 4, &t.year) || !Digits(text, 5, 2, &t.month) || !Digits(text, 8, 2, &t.day) ||
        !Digits(text, 11, 2, &t.hour) || !Digits(text, 14, 2, &t.minute) || !Digits(text, 17, 2, &t.second)) {
        return false;
    }
    // The day is checked against DaysInMonth for that year and month, and years before 1970 are
    // refused.
    if (t.year < 1970 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > OV::calendar::DaysInMonth(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second > 59) {
        return false;
    }
    *out = t;
    return true;
}

std::string FormatDevTime(const OV::DevTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

int64_t DevTimeSeconds(const OV::DevTime& t) {
    return OV::calendar::DaysFromCivil(t.year, t.month, t.day) * OV::calendar::kDaySeconds + t.hour * 3600 +
           t.minute * 60 + t.second;
}

// Inverse of DevTimeSeconds: SplitDays yields a day count and the second within that day, and that
// second is then split into hours, minutes and seconds.
OV::DevTime DevTimeAt(int64_t seconds) {
    int64_t days = 0;
    int64_t second = 0;
    OV::calendar::SplitDays(seconds, days, second);
    const OV::calendar::CivilDate date = OV::calendar::CivilFromDays(days);
    return OV::DevTime{int32_t(date.year),     int32_t(date.month),       int32_t(date.day),
                       int32_t(second / 3600), int32_t(second / 60 % 60), int32_t(second % 60)};
}

RequestCheck ParseStreamRequest(const std::string& path, const std::string& query, StreamRequest* out,
                                std::string* why) {
    // An empty path or "/" alone names no channel.
    if (path.size() < 2 || path[0] != '/') {
        *why = "no channel named";
        return RequestCheck::NotFound;
    }
    std::vector<std::string> segments = Split(path.substr(1), '/');
    // Only one empty segment is dropped: "/cam1/sub/" becomes {"cam1","sub"}, but "/cam1//" leaves
    // {"cam1",""}, which is NotFound.
    if (!segments.empty() && segments.back().empty()) {
        segments.pop_back();  // a trailing slash names the same stream
    }
    if (segments.empty() || segments.size() > 2 || !IsChannelName(segments[0])) {
        *why = "no stream at " + path;
        return RequestCheck::NotFound;
    }
    StreamRequest request;
    request.channel = segments[0];
    if (segments.size() == 2) {
        if (segments[1] == "sub") {
            request.kind = StreamKind::Sub;
        } else if (segments[1] == "record") {
            request.kind = StreamKind::Record;
        } else {
            *why = "no stream at " + path;
            return RequestCheck::NotFound;
        }
    }
    *out = request;
    if (request.kind != StreamKind::Record) {
        return RequestCheck::Ok;
    }

    bool haveStart = false;
    bool haveEnd = false;
    // A repeated key is parsed again and overwrites the earlier value.
    for (const std::string& pair : Split(query, '&')) {
        if (pair.empty()) {
            continue;
        }
        const std::size_t eq = pair.find('=');
        std::string key;
        std::string value;
        if (eq == std::string::npos || !Unescape(pair.substr(0, eq), &key) || !Unescape(pair.substr(eq + 1), &value)) {
            *why = "malformed query \"" + pair + "\"";
            return RequestCheck::Bad;
        }
        if (key != "start" && key != "end") {
            *why = "unknown query parameter \"" + key + "\" (start and end are known)";
            return RequestCheck::Bad;
        }
        OV::DevTime& t = key == "start" ? request.start : request.end;
        (key == "start" ? haveStart : haveEnd) = true;
        if (!ParseDevTime(value, &t)) {
            *why = key + " \"" + value + "\" is not a date and time like 2024-05-01T10:00:00";
            return RequestCheck::Bad;
        }
    }
    if (!haveStart || !haveEnd) {
        *why = "a recording needs ?start=YYYY-MM-DDThh:mm:ss&end=YYYY-MM-DDThh:mm:ss";
        return RequestCheck::Bad;
    }
    // For example, start 2024-05-01T10:00:00 and end 2024-05-01T11:30:00 give 5400 seconds.
    request.seconds = DevTimeSeconds(request.end) - DevTimeSeconds(request.start);
    if (request.seconds <= 0) {
        *why = "end " + FormatDevTime(request.end) + " is not after start " + FormatDevTime(request.start);
        return RequestCheck::Bad;
    }
    // Seven days is 604800 seconds; 604801 is refused.
    if (request.seconds > kMaxRangeSeconds) {
        *why = "a range of " + std::to_string(request.seconds) + " s is longer than the " +
               std::to_string(kMaxRangeSeconds) + " s allowed";
        return RequestCheck::Bad;
    }
    *out = request;
    return RequestCheck::Ok;
}

}  // namespace ovrtsp

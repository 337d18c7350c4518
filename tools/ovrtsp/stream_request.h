#pragma once

// What a request URL asks for: /NAME (the main stream), /NAME/sub, or
// /NAME/record?start=...&end=... (a time range of recordings, in the
// device's local time, as the device layer takes it).

#include <cstdint>
#include <string>

#include <ov/contracts.h>

namespace ovrtsp {

enum class StreamKind { Main, Sub, Record };

struct StreamRequest {
    std::string channel;
    StreamKind kind = StreamKind::Main;
    OV::DevTime start{};  // Record only
    OV::DevTime end{};
    int64_t seconds = 0;  // end - start
};

enum class RequestCheck {
    Ok,
    NotFound,  // a path we serve nothing at
    Bad,       // a path we serve, asked for in a way we cannot answer
};

// Longest range a record request may ask for; anything longer is taken for a
// mistake rather than started as a playback nobody will sit through.
constexpr int64_t kMaxRangeSeconds = 7 * 86400;

// path: the URL's absolute path; query: what follows '?', without it. A
// path we serve fills the channel and kind of *out even when the query is Bad.
RequestCheck ParseStreamRequest(const std::string& path, const std::string& query, StreamRequest* out,
                                std::string* why);

// "YYYY-MM-DDThh:mm:ss" (or with a space for the T); false when not a real
// date and time of that form.
bool ParseDevTime(const std::string& text, OV::DevTime* out);
std::string FormatDevTime(const OV::DevTime& t);

// Seconds since 1970-01-01 00:00:00 of a device time, read without a time zone.
int64_t DevTimeSeconds(const OV::DevTime& t);
OV::DevTime DevTimeAt(int64_t seconds);

// A channel name is one path segment of letters, digits, '.', '_' and '-'.
bool IsChannelName(const std::string& name);

}  // namespace ovrtsp

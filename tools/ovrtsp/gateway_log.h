#pragma once

// The gateway's log: one line per event, whole, on standard output. Lines of
// many threads (clients, media, device channels) never interleave.

#include <string>

namespace ovrtsp {

void LogLine(const std::string& line);

// The device layer's failure as a person reads it: its code, and its text
// turned from GBK into UTF-8.
std::string DeviceErrorText(int32_t code, const char* gbkMessage);

}  // namespace ovrtsp

/*
 * Serialises log lines through a single function-local mutex, flushing each at once, and formats
 * device failures.
 */
#include "gateway_log.h"

#include <cstdint>
#include <cstdio>
#include <mutex>

#include <ov/text/gbk.h>

namespace ovrtsp {

void LogLine(const std::string& line) {
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    std::fprintf(stdout, "ovrtsp: %s\n", line.c_str());
    std::fflush(stdout);
}

// The text is appended only when non-null and non-empty: code 7 without text gives "error 7".
std::string DeviceErrorText(int32_t code, const char* gbkMessage) {
    std::string text = "error " + std::to_string(code);
    if (gbkMessage != nullptr && *gbkMessage != '\0') {
        text += ": " + ovtext::gbkToUtf8(gbkMessage);
    }
    return text;
}

}  // namespace ovrtsp

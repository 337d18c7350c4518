/*
 * Silences FFmpeg's logging once per process, however many callers run this.
 */
#include "ffmpeg_setup.h"

#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace AVC {

void ffmpegSetup() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

}  // namespace AVC

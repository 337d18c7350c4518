/*
 * Holds the tool's one table of commands, each entry pairing a command name with its one-line
 * summary, its --help usage text and the function that runs it. The table is built on the first
 * call to commands() and lives until the program ends, so the reference it hands out stays valid.
 * The usage strings and run functions it points at are declared in commands.h.
 */
#include "commands.h"

namespace ovctl {

const std::vector<Command>& commands() {
    // A function-local static is initialised once, on the first call, and C++11 makes that
    // initialisation thread-safe; adding a command means adding a line here.
    static const std::vector<Command> all = {
        {"types", "list device types and which type decodes each stream type", kTypesUsage, runTypes},
        {"live", "open a live channel: show, record, capture and count its stream", kLiveUsage, runLive},
        {"play-file", "play a local recording: position, speed, seek and capture", kPlayFileUsage, runPlayFile},
        {"find", "list a channel's recordings in a time range", kFindUsage, runFind},
        {"playback", "play a time range of a channel into a window or a file, under control", kPlaybackUsage,
         runPlayback},
        {"download", "download a time range of a channel into a file", kDownloadUsage, runDownload},
        {"ptz", "steer a channel's pan/tilt/zoom head, or set and call its presets", kPtzUsage, runPtz},
        {"set-time", "set a device's clock to this machine's time", kSetTimeUsage, runSetTime},
        {"chans", "list a device's channels", kChansUsage, runChans},
        {"osd", "read or change a channel's name overlay", kOsdUsage, runOsd},
        {"plan", "read or change a channel's weekly record plan", kPlanUsage, runPlan},
        {"talk", "hold a voice talk with a channel", kTalkUsage, runTalk},
        {"decoder", "control a decoder device: its channels, dynamic and loop decoding", kDecoderUsage, runDecoder},
        {"sms-login", "log in to a management server", kSmsLoginUsage, runSmsLogin},
        {"sms-db", "print a management server's database information", kSmsDbUsage, runSmsDb},
        {"sms-find", "search recordings through a management server", kSmsFindUsage, runSmsFind},
        {"sms-ptz", "send a pan-tilt-zoom command through a management server", kSmsPtzUsage, runSmsPtz},
        {"sms-live", "watch a live channel through a management server", kSmsLiveUsage, runSmsLive},
        {"sms-playback", "play a recorded range through a management server", kSmsPlaybackUsage, runSmsPlayback},
    };
    return all;
}

}  // namespace ovctl

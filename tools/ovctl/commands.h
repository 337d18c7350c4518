/*
 * Declares the command record and, for each command, its run function and usage text, which
 * commands.cpp gathers into the table that the tool lists under --help.
 */
#pragma once

#include "args.h"

namespace ovctl {

// One entry of the table; name, summary and usage are plain character pointers, so an entry owns
// nothing.
struct Command {
    const char* name;
    const char* summary;
    const char* usage;  // printed by --help: options and what the command does
    // Takes the parsed arguments by non-const reference, so a command can call the non-const
    // members such as require and value on them.
    int (*run)(Args& args);
};

// Every command of the tool, in the order --help lists them.
const std::vector<Command>& commands();

int runTypes(Args& args);
extern const char* const kTypesUsage;

int runSmsLogin(Args& args);
int runSmsDb(Args& args);
int runSmsFind(Args& args);
int runSmsPtz(Args& args);
extern const char* const kSmsLoginUsage;
extern const char* const kSmsDbUsage;
extern const char* const kSmsFindUsage;
extern const char* const kSmsPtzUsage;
int runSmsLive(Args& args);
int runSmsPlayback(Args& args);
extern const char* const kSmsLiveUsage;
extern const char* const kSmsPlaybackUsage;
int runLive(Args& args);
extern const char* const kLiveUsage;
int runPlayFile(Args& args);
extern const char* const kPlayFileUsage;
int runFind(Args& args);
extern const char* const kFindUsage;
int runDownload(Args& args);
extern const char* const kDownloadUsage;
int runPlayback(Args& args);
extern const char* const kPlaybackUsage;
int runPtz(Args& args);
extern const char* const kPtzUsage;
int runSetTime(Args& args);
int runChans(Args& args);
int runOsd(Args& args);
int runPlan(Args& args);
extern const char* const kSetTimeUsage;
extern const char* const kChansUsage;
extern const char* const kOsdUsage;
extern const char* const kPlanUsage;
int runTalk(Args& args);
int runDecoder(Args& args);
extern const char* const kTalkUsage;
extern const char* const kDecoderUsage;

}  // namespace ovctl

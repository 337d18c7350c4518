// ovctl ptz: steers a channel's pan/tilt/zoom head (slot 4, or slot 9's
// control record when a speed or a preset is asked for).

#include <chrono>
#include <climits>
#include <cstdio>
#include <string>
#include <thread>

#include "commands.h"
#include "core_session.h"
#include "device_channel.h"
#include "device_slot.h"

namespace ovctl {

// Steers a channel's pan/tilt/zoom head. A move sends a start command, waits the given seconds and
// sends the matching stop. A preset sends a single command. Without --speed a move goes through
// the device's PTZ channel using the name's ptzChan code. With --speed, or for a preset, it goes
// through a live play's Ptz call using the name's livePlay code. A name without a code for the
// chosen route is a usage error. Each command's result is printed through report, or as a line
// saying it was sent.
const char* const kPtzUsage =
    "usage: ovctl ptz --type T [--addr A] [--user U] [--pass P] --chan C\n"
    "                 (--cmd NAME [--speed N] [--for S] | --preset set|goto N)\n"
    "\n"
    "Moves the head of channel C for S seconds (default 1), then stops it. NAME:\n"
    "right, up-right, up, up-left, left, down-left, down, down-right, zoom-in,\n"
    "zoom-out, focus-near, focus-far, iris-open, iris-close, light, auto. With\n"
    "--speed (1 to 7) or --preset the command goes through a live play of the\n"
    "channel; without, through its PTZ channel at the device's own speed. Prints\n"
    "each command sent and the device's answer where there is one: a live play\n"
    "passes commands on without telling whether the device took them, so a\n"
    "preset the device does not have shows only when the play itself refuses.\n";

namespace {

struct PtzName {
    const char* name;
    int32_t ptzChan;   // PtzCommand; 99: none
    int32_t livePlay;  // command of the live play's control record; 99: none
};

const int32_t kNone = 99;

// Names without a live-play code (zoom-out, focus-far, the iris and light) work only without
// --speed. auto has no PTZ-channel code and works only with it.
const PtzName kNames[] = {
    {"right", OV::PTZ_RIGHT, 0},
    {"up-right", OV::PTZ_UP_RIGHT, 1},
    {"up", OV::PTZ_UP, 2},
    {"up-left", OV::PTZ_UP_LEFT, 3},
    {"left", OV::PTZ_LEFT, 4},
    {"down-left", OV::PTZ_DOWN_LEFT, 5},
    {"down", OV::PTZ_DOWN, 6},
    {"down-right", OV::PTZ_DOWN_RIGHT, 7},
    {"auto", kNone, 8},
    {"zoom-in", OV::PTZ_ZOOM_IN, 11},
    {"zoom-out", OV::PTZ_ZOOM_OUT, kNone},
    {"focus-near", OV::PTZ_FOCUS_NEAR, 12},
    {"focus-far", OV::PTZ_FOCUS_FAR, kNone},
    {"iris-open", OV::PTZ_IRIS_OPEN, kNone},
    {"iris-close", OV::PTZ_IRIS_CLOSE, kNone},
    {"light", OV::PTZ_LIGHT_ON, kNone},
};

// A linear search by exact, case-sensitive name. An unknown name is a usage error.
const PtzName& lookup(const std::string& name) {
    for (const PtzName& n : kNames) {
        if (name == n.name) {
            return n;
        }
    }
    throw UsageError("unknown --cmd " + name);
}

void pause(long long seconds) {
    // Blocks for whole seconds. With --for 0 the stop follows the start at once.
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

int throughPtzChan(const DeviceChannel& d, const PtzName& name, long long seconds) {
    if (name.ptzChan == kNone) {
        throw UsageError(std::string("--cmd ") + name.name + " needs --speed");
    }
    requireSlot(deviceSdk(d.type)->GetPtzChan, d.type, "PTZ channels");
    OV::ChanOpt opt{d.type.c_str(), d.addr.c_str(), d.user.c_str(), d.pass.c_str(), d.chan.c_str()};
    boost::shared_ptr<OV::PtzChan> ptz = OV::GetPtzChan(&opt);
    if (!ptz) {
        throw OV::ovnexception_imp(OV::OVN_VENDOR_FAILURE, "the device gave no PTZ channel for \"" + d.chan + "\"");
    }
    const std::string command = " (command " + std::to_string(name.ptzChan) + ")";
    // The second value is 1 to start the action and 0 to stop it. If the start is refused, the
    // stop is never sent and the run exits with 1.
    OV::PtzAction start{name.ptzChan, 1};
    if (report(name.name + std::string(" started") + command, ptz->Control(&start)) != 0) {
        return 1;
    }
    pause(seconds);
    OV::PtzAction stop{name.ptzChan, 0};
    return report(name.name + std::string(" stopped after ") + std::to_string(seconds) + " s" + command,
                  ptz->Control(&stop));
}

RealChan openLivePlay(const DeviceChannel& d) {
    boost::shared_ptr<VideoDevSDK> sdk = deviceSdk(d.type);
    OvSmsRealPlayOpt opt{d.type.c_str(), d.addr.c_str(), d.user.c_str(), d.pass.c_str(), d.chan.c_str(), 0, 0};
    RealChan chan;
    const int32_t result =
        requireSlot(sdk->RealPlay, d.type, "a live play (which --speed and --preset go through)")(&opt, chan);
    if (result != 0) {
        throw OV::ovnexception_imp(result, "the live play was refused");
    }
    // Required before the RealChan is returned, since every caller sends its command through
    // chan.Ptz.
    requireSlot(chan.Ptz, d.type, "PTZ commands through its live play");
    return chan;
}

// A command through the live play: its result says only whether the play
// took it, never what the device answered, so a 0 is reported as sent.
int sendThroughLivePlay(RealChan& chan, const std::string& what, int32_t command, int32_t param) {
    OvSmsPtzOpt opt{0, command, param};
    // Any nonzero result is handed to report, which decides the exit status.
    const int32_t result = chan.Ptz(&opt);
    if (result != 0) {
        return report(what + " (command " + std::to_string(command) + ") refused", result);
    }
    std::printf("%s (command %d): sent; the live play reports no answer of the device\n", what.c_str(), int(command));
    return 0;
}

int throughLivePlay(const DeviceChannel& d, const PtzName& name, long long speed, long long seconds) {
    if (name.livePlay == kNone) {
        throw UsageError(std::string("--cmd ") + name.name + " takes no --speed");
    }
    RealChan chan = openLivePlay(d);
    const std::string started = std::string(name.name) + " started at speed " + std::to_string(speed);
    // The speed goes in the start command's parameter. The stop sends the same command with
    // parameter 0.
    if (sendThroughLivePlay(chan, started, name.livePlay, int32_t(speed)) != 0) {
        return 1;
    }
    pause(seconds);
    return sendThroughLivePlay(chan, std::string(name.name) + " stopped after " + std::to_string(seconds) + " s",
                               name.livePlay, 0);
}

int preset(const DeviceChannel& d, const std::string& action, int32_t number) {
    // The two preset actions are two live-play commands, and the preset number travels as their
    // parameter.
    int32_t command = 0;
    if (action == "goto") {
        command = 13;
    } else if (action == "set") {
        command = 14;
    } else {
        throw UsageError("--preset takes set or goto");
    }
    RealChan chan = openLivePlay(d);
    return sendThroughLivePlay(chan, "preset " + action + " " + std::to_string(number), command, int32_t(number));
}

}  // namespace

int runPtz(Args& args) {
    const DeviceChannel d = parseDeviceChannel(args);
    const std::optional<std::string> cmd = args.value("--cmd");
    const std::optional<long long> speed = args.number("--speed", 1, 7);
    // The duration defaults to 1 s and is limited to 0..3600.
    const long long seconds = args.number("--for", 0, 3600).value_or(1);
    const std::optional<std::string> presetAction = args.value("--preset");
    std::optional<long long> presetNumber;
    if (presetAction) {
        // the number follows the action word: read it as the action's value
        std::optional<std::string> word = args.positional();
        if (!word) {
            throw UsageError("--preset takes set or goto and a number");
        }
        // A second Args holding just "--preset" and the word reuses number() for its range check
        // and message: "--preset goto 5" gives 5.
        Args number({"--preset", *word});
        presetNumber = number.number("--preset", 0, INT32_MAX);
    }
    // finish runs only after the preset number's word has been taken as a positional.
    args.finish();

    CoreSession core;
    if (presetAction) {
        // Options are checked against each other after CoreSession is set up. With --preset,
        // --speed and --for are read but not used.
        if (cmd) {
            throw UsageError("--preset takes set or goto and a number, without --cmd");
        }
        return preset(d, *presetAction, int32_t(*presetNumber));
    }
    if (!cmd) {
        throw UsageError("--cmd or --preset is required");
    }
    const PtzName& name = lookup(*cmd);
    return speed ? throughLivePlay(d, name, *speed, seconds) : throughPtzChan(d, name, seconds);
}

}  // namespace ovctl

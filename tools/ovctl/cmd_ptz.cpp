// ovctl ptz: steers a channel's pan/tilt/zoom head (slot 4, or slot 9's
// control record when a speed or a preset is asked for).

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "commands.h"
#include "core_session.h"
#include "device_channel.h"
#include "device_slot.h"

namespace ovctl {

const char* const kPtzUsage =
    "usage: ovctl ptz --type T [--addr A] [--user U] [--pass P] --chan C\n"
    "                 (--cmd NAME [--speed N] [--for S] | --preset set|goto N)\n"
    "\n"
    "Moves the head of channel C for S seconds (default 1), then stops it. NAME:\n"
    "right, up-right, up, up-left, left, down-left, down, down-right, zoom-in,\n"
    "zoom-out, focus-near, focus-far, iris-open, iris-close, light, auto. With\n"
    "--speed (1 to 7) or --preset the command goes through a live play of the\n"
    "channel; without, through its PTZ channel at the device's own speed. Prints\n"
    "each command sent and the device's answer.\n";

namespace {

struct PtzName {
    const char* name;
    int32_t ptzChan;   // PtzCommand; 99: none
    int32_t livePlay;  // command of the live play's control record; 99: none
};

const int32_t kNone = 99;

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

const PtzName& lookup(const std::string& name) {
    for (const PtzName& n : kNames) {
        if (name == n.name) {
            return n;
        }
    }
    throw UsageError("unknown --cmd " + name);
}

void pause(long long seconds) {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

int throughPtzChan(const DeviceChannel& d, const PtzName& name, long long seconds) {
    if (name.ptzChan == kNone) {
        throw UsageError(std::string("--cmd ") + name.name + " needs --speed");
    }
    OV::ChanOpt opt{d.type.c_str(), d.addr.c_str(), d.user.c_str(), d.pass.c_str(), d.chan.c_str()};
    boost::shared_ptr<OV::PtzChan> ptz = OV::GetPtzChan(&opt);
    if (!ptz) {
        throw OV::ovnexception_imp(-1, "the device gave no PTZ channel");
    }
    OV::PtzAction start{name.ptzChan, 1};
    const int32_t started = ptz->Control(&start);
    std::printf("%s started (command %d): device answered %d\n", name.name, int(name.ptzChan), int(started));
    if (started != 0) {
        return 1;
    }
    pause(seconds);
    OV::PtzAction stop{name.ptzChan, 0};
    return report((std::string(name.name) + " stopped after " + std::to_string(seconds) + " s").c_str(),
                  ptz->Control(&stop));
}

RealChan openLivePlay(const DeviceChannel& d) {
    boost::shared_ptr<VideoDevSDK> sdk = deviceSdk(d.type);
    OvSmsRealPlayOpt opt{d.type.c_str(), d.addr.c_str(), d.user.c_str(), d.pass.c_str(), d.chan.c_str(), 0, 0};
    RealChan chan;
    const int32_t result = requireSlot(sdk->RealPlay, d.type, "live play")(&opt, chan);
    if (result != 0) {
        throw OV::ovnexception_imp(result, "the live play was refused");
    }
    return chan;
}

int throughLivePlay(const DeviceChannel& d, const PtzName& name, long long speed, long long seconds) {
    if (name.livePlay == kNone) {
        throw UsageError(std::string("--cmd ") + name.name + " takes no --speed");
    }
    RealChan chan = openLivePlay(d);
    OvSmsPtzOpt start{0, name.livePlay, int32_t(speed)};
    const int32_t started = chan.Ptz(&start);
    std::printf("%s started at speed %lld (command %d): device answered %d\n", name.name, speed, int(name.livePlay),
                int(started));
    pause(seconds);
    OvSmsPtzOpt stop{0, name.livePlay, 0};
    return report((std::string(name.name) + " stopped after " + std::to_string(seconds) + " s").c_str(),
                  chan.Ptz(&stop));
}

int preset(const DeviceChannel& d, const std::string& action, long long number) {
    int32_t command = 0;
    if (action == "goto") {
        command = 13;
    } else if (action == "set") {
        command = 14;
    } else {
        throw UsageError("--preset takes set or goto");
    }
    RealChan chan = openLivePlay(d);
    OvSmsPtzOpt opt{0, command, int32_t(number)};
    return report(("preset " + action + " " + std::to_string(number)).c_str(), chan.Ptz(&opt));
}

}  // namespace

int runPtz(Args& args) {
    const DeviceChannel d = parseDeviceChannel(args);
    const std::optional<std::string> cmd = args.value("--cmd");
    const std::optional<long long> speed = args.number("--speed", 1, 7);
    const long long seconds = args.number("--for", 0, 3600).value_or(1);
    const std::optional<std::string> presetAction = args.value("--preset");
    std::optional<std::string> presetNumber;
    if (presetAction) {
        presetNumber = args.positional();
    }
    args.finish();

    CoreSession core;
    if (presetAction) {
        if (cmd || !presetNumber) {
            throw UsageError("--preset takes set or goto and a number, without --cmd");
        }
        long long number = 0;
        try {
            number = std::stoll(*presetNumber);
        } catch (const std::exception&) {
            throw UsageError("--preset number: " + *presetNumber);
        }
        return preset(d, *presetAction, number);
    }
    if (!cmd) {
        throw UsageError("--cmd or --preset is required");
    }
    const PtzName& name = lookup(*cmd);
    return speed ? throughLivePlay(d, name, *speed, seconds) : throughPtzChan(d, name, seconds);
}

}  // namespace ovctl

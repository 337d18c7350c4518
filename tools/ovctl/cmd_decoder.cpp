// ovctl talk and decoder: voice talk with a channel (slot 18) and control of a
// decoder device's channels (slots 19 to 23 and 28).

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "commands.h"
#include "core_session.h"
#include "device_channel.h"
#include "device_slot.h"

namespace ovctl {

const char* const kTalkUsage =
    "usage: ovctl talk --type T [--addr A] [--user U] [--pass P] --chan C [--seconds N]\n"
    "\n"
    "Holds a voice talk with channel C for N seconds (default 5), then ends it.\n";

const char* const kDecoderUsage =
    "usage: ovctl decoder chans --type T [--addr A] [--user U] [--pass P]\n"
    "       ovctl decoder start|stop|enable|disable ... --chan DEC\n"
    "       ovctl decoder loop ... --chan DEC [--interval S] --source SRC [--source SRC ...]\n"
    "  start also takes --source SRC [--stream 0|1]\n"
    "\n"
    "Controls decoder channel DEC of the decoder device at A: lists its decoder\n"
    "channels, starts or stops decoding one source, or sets (loop), enables and\n"
    "disables a list of sources it shows in turn every S seconds (default 10).\n"
    "SRC is type,host[:port],user,password,channel (a type the decoder device\n"
    "reaches itself).\n";

namespace {

// One --source split into the five fields of a source the decoder device reaches itself.
struct Source {
    std::string type, addr, user, pass, chan;
};

Source parseSource(const std::string& text) {
    Source s;
    std::string* parts[] = {&s.type, &s.addr, &s.user, &s.pass, &s.chan};
    std::size_t at = 0;
    // Exactly five fields are required: a comma must follow each of the first four and none may
    // follow the fifth. "t,h,u,p" fails at the fourth field and "t,h,u,p,c,x" at the fifth. Empty
    // fields such as "t,,,,c" pass, and no field can hold a comma.
    for (int i = 0; i < 5; ++i) {
        const std::size_t comma = text.find(',', at);
        if ((comma == std::string::npos) != (i == 4)) {
            throw UsageError("--source " + text + ": type,host[:port],user,password,channel");
        }
        *parts[i] = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        // After the fifth field comma is npos and at wraps to 0, but the loop ends there.
        at = comma + 1;
    }
    return s;
}

}  // namespace

int runTalk(Args& args) {
    const DeviceChannel d = parseDeviceChannel(args);
    // Defaults to 5 s; 0 opens the talk and closes it at once.
    const long long seconds = args.number("--seconds", 0, 3600).value_or(5);
    args.finish();
    CoreSession core;
    boost::shared_ptr<VideoDevSDK> sdk = deviceSdk(d.type);
    OvSmsTalkOpt opt{d.type.c_str(), d.addr.c_str(), d.user.c_str(), d.pass.c_str(), d.chan.c_str()};
    TalkChan talk;
    const int32_t result = requireSlot(sdk->Talk, d.type, "voice talk")(&opt, talk);
    if (result != 0) {
        return report("talk with channel " + d.chan + " not opened", result);
    }
    std::printf("talk open on channel %s: device answered 0\n", d.chan.c_str());
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    // Assigning an empty TalkChan drops the open handle before the closing message.
    talk = TalkChan();
    std::printf("talk closed after %lld s\n", seconds);
    return 0;
}

int runDecoder(Args& args) {
    // Every option is read before positional(), so an option's value cannot pass for the action
    // word; --interval and --stream get their defaults whether or not the action uses them.
    const std::string type = args.require("--type");
    const std::string addr = args.value("--addr").value_or("");
    const std::string user = args.value("--user").value_or("");
    const std::string pass = args.value("--pass").value_or("");
    const std::optional<std::string> chan = args.value("--chan");
    const long long interval = args.number("--interval", 0, 86400).value_or(10);
    const long long stream = args.number("--stream", 0, 255).value_or(0);
    std::vector<Source> sources;
    // value() consumes each --source it returns, so the loop collects every repeat in command-line
    // order and stops when none is left.
    while (const std::optional<std::string> s = args.value("--source")) {
        sources.push_back(parseSource(*s));
    }
    const std::optional<std::string> what = args.positional();
    args.finish();
    if (!what) {
        throw UsageError("say chans, start, stop, loop, enable or disable");
    }
    // Only chans works without --chan; for it decChan stays an empty string.
    if (*what != "chans" && !chan) {
        throw UsageError("--chan is required");
    }
    const std::string decChan = chan.value_or("");

    CoreSession core;
    boost::shared_ptr<VideoDevSDK> sdk = deviceSdk(type);
    // dec serves stop, enable and disable, which name only the decoder channel.
    OvSmsDecChan dec{type.c_str(), addr.c_str(), user.c_str(), pass.c_str(), decChan.c_str()};
    if (*what == "chans") {
        // The struct is value-initialized on the heap and owned by opt; the loop below reads count
        // and chans back from it.
        std::unique_ptr<OvSmsGetDecChansOpt> opt(new OvSmsGetDecChansOpt());
        *opt = OvSmsGetDecChansOpt{type.c_str(), addr.c_str(), user.c_str(), pass.c_str(), 0, {}};
        const int32_t result = requireSlot(sdk->GetDecChans, type, "decoder channel list")(opt.get());
        // count is read only after a result of 0; on failure nothing is listed and report gets the
        // error.
        for (int32_t i = 0; result == 0 && i < opt->count; ++i) {
            std::printf("decoder channel %s\n", opt->chans[i]);
        }
        return report("decoder channels listed", result);
    }
    if (*what == "start") {
        // start needs exactly one source; stop, enable and disable ignore any --source given.
        if (sources.size() != 1) {
            throw UsageError("decoder start takes one --source");
        }
        const Source& s = sources[0];
        // The decoder device's login comes first, then the source's five fields, then --stream (0
        // when absent).
        OvSmsDnyDecOpt opt{type.c_str(),    addr.c_str(),   user.c_str(),    pass.c_str(),
                           decChan.c_str(), s.type.c_str(), s.addr.c_str(),  s.user.c_str(),
                           s.pass.c_str(),  s.chan.c_str(), uint32_t(stream)};
        return report(
            ("decoder channel " + decChan + " decodes " + s.type + " " + s.addr + " channel " + s.chan).c_str(),
            requireSlot(sdk->StartDynamicDec, type, "dynamic decoding")(&opt));
    }
    if (*what == "stop") {
        return report(("decoder channel " + decChan + " stopped").c_str(),
                      requireSlot(sdk->StopDynamicDec, type, "dynamic decoding")(&dec));
    }
    if (*what == "enable" || *what == "disable") {
        // slot refers to one of the two members, and the message's verb is the action plus "d":
        // "enabled" or "disabled".
        auto& slot = *what == "enable" ? sdk->EnableLoopDec : sdk->DisableLoopDec;
        return report(("loop decoding of channel " + decChan + " " + *what + "d").c_str(),
                      requireSlot(slot, type, "loop decoding")(&dec));
    }
    if (*what == "loop") {
        if (sources.empty()) {
            throw UsageError("decoder loop takes one or more --source");
        }
        // Checked before the copy loop, so every index i fits the option struct's sources array.
        if (sources.size() > OVSMS_MAX_LOOP_SOURCES) {
            throw UsageError("decoder loop takes up to 64 sources");
        }
        // Every source shares the same --stream value, and the list turns over every --interval
        // seconds (10 by default).
        std::unique_ptr<OvSmsLoopDecOpt> opt(new OvSmsLoopDecOpt());
        *opt = OvSmsLoopDecOpt{type.c_str(),
                               addr.c_str(),
                               user.c_str(),
                               pass.c_str(),
                               decChan.c_str(),
                               uint32_t(interval),
                               int32_t(sources.size()),
                               {}};
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const Source& s = sources[i];
            opt->sources[i] = OvSmsLoopDecSource{s.type.c_str(), s.addr.c_str(), s.user.c_str(),
                                                 s.pass.c_str(), s.chan.c_str(), uint32_t(stream)};
        }
        return report(("decoder channel " + decChan + " loops over " + std::to_string(sources.size()) +
                       " sources every " + std::to_string(interval) + " s")
                          .c_str(),
                      requireSlot(sdk->SetLoopDec, type, "loop decoding")(opt.get()));
    }
    throw UsageError("unknown decoder action " + *what);
}

}  // namespace ovctl

#pragma once

// What the sms-* commands share: the options that name the server and the
// channel, the library and the login held for one command, and the client's
// results as errors a user can act on.

#include <climits>
#include <cstdint>
#include <string>

#include <ov/servclient.h>

#include "args.h"

#define OVCTL_SMS_LOGIN_OPTIONS                                                \
    "  --addr HOST[:PORT]   the server (numeric address; default port 6888)\n" \
    "  --user NAME          user name (default admin)\n"                       \
    "  --password TEXT      password (default empty)\n"

#define OVCTL_SMS_CHANNEL_OPTIONS                                             \
    "the channel, either by the server's id:\n"                               \
    "  --id ID\n"                                                             \
    "or as a channel of a device the server reaches:\n"                       \
    "  --dev-type TYPE --dev-addr ADDR [--dev-user NAME] [--dev-pass TEXT]\n" \
    "  --chan NAME\n"

#define OVCTL_SMS_SHOW_OPTIONS                                                                \
    "  --window             shows the stream in a new X11 window (closing it ends the run)\n" \
    "  --wid ID             shows the stream in the existing X11 window ID\n"                 \
    "  --seconds N          ends the run after N seconds (default: until Ctrl-C)\n"

namespace ovctl {

// A client result other than 0, as the command's error: "<what> failed:
// error <code>", with what -1, the client's own failure, may mean.
void check(int32_t code, const char* what);

// The library started for one command.
class SmsLibrary {
public:
    SmsLibrary() { check(KelSms_Init(1, 0, 0), "starting the client"); }
    ~SmsLibrary() { KelSms_Cleanup(); }
    SmsLibrary(const SmsLibrary&) = delete;
    SmsLibrary& operator=(const SmsLibrary&) = delete;
};

class SmsLogin {
public:
    explicit SmsLogin(Args& args)
        : addr_(args.require("--addr")),
          user_(args.value("--user").value_or("admin")),
          passw_(args.value("--password").value_or("")) {}
    ~SmsLogin() { close(); }
    SmsLogin(const SmsLogin&) = delete;
    SmsLogin& operator=(const SmsLogin&) = delete;

    // A failure says why, as far as ovctl can find out.
    void open();
    // Logs out; the streams and playbacks opened through it go on.
    void close();
    int32_t handle() const { return handle_; }
    const std::string& addr() const { return addr_; }

private:
    std::string addr_;
    std::string user_;
    std::string passw_;
    int32_t handle_ = 0;
};

struct Channel {
    std::string id;
    std::string type, addr, user, passw, chan;
    bool byId() const { return !id.empty(); }
};

Channel channelOf(Args& args);

int32_t numberOf(Args& args, const std::string& name, bool required);

// --seconds of a streaming command: how long it runs at the most.
long long runSeconds(Args& args);

}  // namespace ovctl

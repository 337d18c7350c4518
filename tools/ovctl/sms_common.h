#pragma once

// What the sms-* commands share: the options that name the server and the
// channel, the library and the login held for one command, and the parsing
// of times and numbers.

#include <climits>
#include <cstdio>
#include <stdexcept>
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

namespace ovctl {

// A client result other than 0, as the command's error.
inline void check(int32_t code, const char* what) {
    if (code != 0) {
        throw std::runtime_error(std::string(what) + " failed: error " + std::to_string(code));
    }
}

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

    void open() {
        KelSmsLoginOpt opt{addr_.c_str(), user_.c_str(), passw_.c_str()};
        check(KelSms_Login(&opt, &handle_), "login");
    }
    ~SmsLogin() {
        if (handle_ != 0) {
            KelSms_Logout(handle_);
        }
    }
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

inline Channel channelOf(Args& args) {
    Channel c;
    c.id = args.value("--id").value_or("");
    c.type = args.value("--dev-type").value_or("");
    c.addr = args.value("--dev-addr").value_or("");
    c.user = args.value("--dev-user").value_or("");
    c.passw = args.value("--dev-pass").value_or("");
    c.chan = args.value("--chan").value_or("");
    const bool device = !c.type.empty() || !c.addr.empty() || !c.chan.empty();
    if (c.byId() == device) {
        throw UsageError("name the channel either with --id or with --dev-type, --dev-addr and --chan");
    }
    return c;
}

struct Time {
    int32_t f[6];
};

inline Time timeOf(Args& args, const std::string& name) {
    const std::string text = args.require(name);
    Time t{};
    char rest = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &t.f[0], &t.f[1], &t.f[2], &t.f[3], &t.f[4], &t.f[5], &rest) !=
        6) {
        throw UsageError(name + " wants \"YYYY-MM-DD hh:mm:ss\", not \"" + text + "\"");
    }
    return t;
}

inline int32_t numberOf(Args& args, const std::string& name, bool required) {
    const auto n = args.number(name, INT32_MIN, INT32_MAX);
    if (!n) {
        if (required) {
            throw UsageError(name + " is required");
        }
        return 0;
    }
    return static_cast<int32_t>(*n);
}

}  // namespace ovctl

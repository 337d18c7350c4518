/*
 * Turns a channel's options into the RTSP URL that FFmpeg is given and the URL that people are
 * shown. The address goes through the plug-in kit's login parsing, with the default port filled
 * in. The channel text is then split, in this order, into its "#" options, its main or sub path,
 * and the path without leading slashes. The user and password are percent-encoded into the URL,
 * and only the user goes into the shown one. Each malformed input ends in Refuse, which throws
 * instead of returning a target.
 */
#include "rtsp_target.h"

#include <cctype>
#include <cstdio>

#include <ov/ovnexception.h>
#include <ov/pluginkit/login_key.h>

namespace rtsp {

const char* const kDefaultPort = "554";

namespace {

// Every rejection leaves through this exception, so RtspTargetOf never returns a partly filled
// target.
[[noreturn]] void Refuse(const std::string& text) {
    throw OV::ovnexception_imp(OV::OVN_VENDOR_FAILURE, text);
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Reads the options after "#" of the channel text into target.
void TakeOptions(const std::string& chan, const std::string& options, RtspTarget& target) {
    std::size_t begin = 0;
    // The loop runs up to and including options.size(), so an empty option is also read: "cam#" or
    // "cam#udp," ends in Refuse with the option "", not in a silent default. With "tcp,udp" the
    // last option wins, so udp is used.
    while (begin <= options.size()) {
        std::size_t end = options.find(',', begin);
        if (end == std::string::npos) {
            end = options.size();
        }
        const std::string option = options.substr(begin, end - begin);
        if (option == "udp") {
            target.udp = true;
        } else if (option == "tcp") {
            target.udp = false;
        } else {
            Refuse("unknown option \"" + option + "\" after \"#\" in the channel \"" + chan +
                   "\": the options are tcp (the default) and udp");
        }
        begin = end + 1;
    }
}

}  // namespace

std::string PercentEncoded(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Only RFC 3986's unreserved bytes pass unchanged; every other byte, UTF-8 bytes included,
        // becomes %XX. For example, "p@ss w" becomes "p%40ss%20w".
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            // The array holds "%", two hex digits and the terminating NUL.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            out += escaped;
        }
    }
    return out;
}

RtspTarget RtspTargetOf(const OV::ChanOpt& opt, bool sub) {
    std::string addr = OV::pluginkit::TextOf(opt.addr);
    // an IPv6 address in brackets ends in a colon's group, not in a port
    if (!addr.empty() && addr[0] == '[' && addr.back() == ']') {
        addr += std::string(":") + kDefaultPort;
    }
    const OV::pluginkit::LoginTarget login =
        OV::pluginkit::LoginTargetOf(addr.c_str(), opt.user, opt.passw, kDefaultPort);
    if (login.host.empty()) {
        Refuse("no camera address: give the camera's host, and its port when it is not 554 (host:port)");
    }
    // PortNumber answering 0 is taken as a port outside 1 to 65535.
    if (OV::pluginkit::PortNumber(login.port) == 0) {
        Refuse("the port \"" + login.port + "\" of the address \"" + OV::pluginkit::TextOf(opt.addr) +
               "\" is not a number from 1 to 65535");
    }
    std::string chan = OV::pluginkit::TextOf(opt.chan);
    if (StartsWith(chan, "rtsp://") || StartsWith(chan, "rtsps://")) {
        Refuse(
            "the channel is the path of the camera's URL, without \"rtsp://\" and the host (for "
            "rtsp://host:554/stream1 give the address host:554 and the channel stream1; the user and "
            "password have fields of their own)");
    }

    RtspTarget target;
    // The options are cut off before the "|" split, so they apply to both paths: "a|b#udp" gives
    // udp for the main path "a" and for the sub path "b".
    const std::size_t hash = chan.find('#');
    if (hash != std::string::npos) {
        TakeOptions(chan, chan.substr(hash + 1), target);
        chan.erase(hash);
    }
    std::string path = chan;
    const std::size_t bar = chan.find('|');
    if (bar != std::string::npos) {
        path = sub ? chan.substr(bar + 1) : chan.substr(0, bar);
    }
    // Leading slashes are stripped because one "/" is put between the address and the path below;
    // "/stream1" and "stream1" give the same URL.
    while (!path.empty() && path[0] == '/') {
        path.erase(0, 1);
    }

    target.address = login.host + ":" + login.port;
    target.user = login.user;
    std::string userinfo;
    std::string shownUserinfo;
    // With only a password, the URL gets ":secret@" and the shown URL gets just "@". With neither
    // a user nor a password, both URLs have no userinfo at all.
    if (!login.user.empty() || !login.passw.empty()) {
        userinfo = PercentEncoded(login.user);
        shownUserinfo = userinfo;
        if (!login.passw.empty()) {
            userinfo += ":" + PercentEncoded(login.passw);
        }
        userinfo += "@";
        shownUserinfo += "@";
    }
    target.url = "rtsp://" + userinfo + target.address + "/" + path;
    target.shown = "rtsp://" + shownUserinfo + target.address + "/" + path;
    return target;
}

}  // namespace rtsp

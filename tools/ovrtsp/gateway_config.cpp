/*
 * Builds a GatewayConfig in three layers: the defaults, then each --config JSON file, then the
 * other command-line options. A bad value throws a UsageError that names the option or member at
 * fault. The JSON reader and the option parser check numbers against the same ranges, through
 * JsonNumber and NumberOf. Channels from either source are merged into the map by name, while a
 * "users" list, or the first --user, replaces the users gathered so far. Parsing ends by requiring
 * at least one channel.
 */
#include "gateway_config.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include <json/json.h>

#include "stream_request.h"

namespace ovrtsp {

// The defaults this text quotes are GatewayConfig's initialisers (queueBytes 8u << 20 is 8388608);
// the accepted ranges are those passed to NumberOf and JsonNumber below.
const char* const kGatewayUsage =
    "usage: ovrtsp [options]\n"
    "\n"
    "Serves device channels opened through libdevcore and its plug-ins as RTSP\n"
    "streams (RTP over TCP or UDP), H.264 frames as they come from the device:\n"
    "  rtsp://HOST:PORT/NAME       the channel's main stream, live\n"
    "  rtsp://HOST:PORT/NAME/sub   its sub stream, live\n"
    "  rtsp://HOST:PORT/NAME/record?start=2024-05-01T10:00:00&end=2024-05-01T10:10:00\n"
    "                              its recordings of that range (device local time),\n"
    "                              with seeks (Range), speed (Scale) and pause\n"
    "A live device channel is opened for its first viewer, shared by all, and\n"
    "closed --linger-ms after the last one leaves; one that goes silent is opened\n"
    "again while viewers wait. Each recording request plays through a playback of\n"
    "its own. Prints the URLs on start and a line per session; stops on Ctrl-C.\n"
    "\n"
    "options (applied after --config, in this order):\n"
    "  --config FILE          JSON configuration, see below\n"
    "  --port N               port (default 8554; 0: a free one, printed)\n"
    "  --bind ADDR            address to listen on (default 0.0.0.0)\n"
    "  --channel NAME=TYPE,ADDR,USER,PASSWORD,CHAN\n"
    "                         a channel to serve; repeatable; TYPE is a device type\n"
    "                         of the core (hik, dahua, file, ...); for \"file\" CHAN is\n"
    "                         the media file\n"
    "  --user NAME:PASSWORD   an RTSP user; repeatable; with any user, digest\n"
    "                         authentication is required\n"
    "  --linger-ms MS         keep a live device channel this long after its last\n"
    "                         viewer (default 5000)\n"
    "  --stall-ms MS          a live channel silent this long is opened again\n"
    "                         (default 3000)\n"
    "  --open-timeout-ms MS   how long a request waits for the device's first\n"
    "                         picture before it is refused (default 10000)\n"
    "  --queue-frames N       live frames a viewer may have waiting (default 256)\n"
    "  --queue-bytes N        and their bytes (default 8388608); a viewer further\n"
    "                         behind loses frames up to the next key frame\n"
    "  --help                 this text\n"
    "\n"
    "JSON configuration (every member optional):\n"
    "  {\"port\": 8554, \"bind\": \"0.0.0.0\",\n"
    "   \"channels\": {\"cam1\": {\"type\": \"hik\", \"addr\": \"192.168.1.64:8000\",\n"
    "                           \"user\": \"admin\", \"password\": \"12345\", \"chan\": \"1\"}},\n"
    "   \"users\": [{\"username\": \"viewer\", \"password\": \"secret\"}],\n"
    "   \"lingerMs\": 5000, \"stallMs\": 3000, \"openTimeoutMs\": 10000,\n"
    "   \"queueFrames\": 256, \"queueBytes\": 8388608}\n";

// Builds a log label from every field but the password and leaves out an empty address or user:
// type "file", no address or user, chan "a.mp4" gives: file channel "a.mp4".
std::string ChannelSpec::describe() const {
    std::string text = type;
    if (!addr.empty()) {
        text += " " + addr;
    }
    if (!user.empty()) {
        text += " user \"" + user + "\"";
    }
    return text + " channel \"" + chan + "\"";
}

namespace {

// Throws unless all of text is a base-10 number within min..max. The empty check is needed because
// strtoll on "" returns 0 with end on the terminator, which would otherwise pass. errno is cleared
// first because strtoll only sets it, to ERANGE, on overflow. "12x" leaves end on 'x' and is
// refused; leading blanks and a sign pass as strtoll takes them.
long long NumberOf(const std::string& text, const std::string& what, long long min, long long max) {
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || n < min || n > max) {
        throw UsageError(what + " wants a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                         ", not \"" + text + "\"");
    }
    return n;
}

void CheckChannelName(const std::string& name) {
    if (!IsChannelName(name)) {
        throw UsageError("channel name \"" + name + "\": use letters, digits, '.', '_' and '-' only");
    }
}

// Called only for a member known to be present; a text such as "8554" or a fraction such as 1.5 is
// not integral and is refused before the range check.
long long JsonNumber(const Json::Value& root, const char* member, long long min, long long max) {
    const Json::Value& v = root[member];
    if (!v.isIntegral()) {
        throw UsageError(std::string("\"") + member + "\" must be a whole number");
    }
    const long long n = v.asInt64();
    if (n < min || n > max) {
        throw UsageError(std::string("\"") + member + "\" must be from " + std::to_string(min) + " to " +
                         std::to_string(max));
    }
    return n;
}

// An absent or null member reads as the empty string, so optional channel fields may be left out;
// any other non-text value is refused, prefixed with context.
std::string JsonText(const Json::Value& object, const char* member, const std::string& context) {
    const Json::Value& v = object[member];
    if (v.isNull()) {
        return std::string();
    }
    if (!v.isString()) {
        throw UsageError(context + "\"" + member + "\" must be a text");
    }
    return v.asString();
}

}  // namespace

// Splits at the first '=' into the name, then at no more than four commas into five fields; the
// loop stops after four, so the last field, the channel, keeps any further commas.
// "cam=file,,,,/a,b.mp4" gives type "file", three empty fields and chan "/a,b.mp4"; "cam=hik,x"
// yields two fields and is refused, as is an empty type.
std::pair<std::string, ChannelSpec> ParseChannelOption(const std::string& text) {
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos) {
        throw UsageError("--channel wants NAME=TYPE,ADDR,USER,PASSWORD,CHAN");
    }
    const std::string name = text.substr(0, eq);
    CheckChannelName(name);
    std::vector<std::string> fields;
    std::size_t from = eq + 1;
    for (std::size_t comma; fields.size() < 4 && (comma = text.find(',', from)) != std::string::npos;
         from = comma + 1) {
        fields.push_back(text.substr(from, comma - from));
    }
    // Whatever follows the last comma consumed, or all of the text after '=' when there is none,
    // becomes the final field.
    fields.push_back(text.substr(from));
    if (fields.size() != 5 || fields[0].empty()) {
        throw UsageError("--channel wants NAME=TYPE,ADDR,USER,PASSWORD,CHAN");
    }
    return {name, ChannelSpec{fields[0], fields[1], fields[2], fields[3], fields[4]}};
}

GatewayConfig ParseGatewayConfigJson(const std::string& json, GatewayConfig base) {
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(json.data(), json.data() + json.size(), &root, &errors)) {
        throw UsageError("not JSON: " + errors);
    }
    if (!root.isObject()) {
        throw UsageError("the configuration must be a JSON object");
    }
    // Starting from base means members the file leaves out keep their earlier values; each member
    // present is checked and then overrides.
    GatewayConfig config = std::move(base);
    if (root.isMember("port")) {
        config.port = static_cast<uint16_t>(JsonNumber(root, "port", 0, 65535));
    }
    if (root.isMember("bind")) {
        config.bind = JsonText(root, "bind", "");
    }
    if (root.isMember("channels")) {
        const Json::Value& channels = root["channels"];
        if (!channels.isObject()) {
            throw UsageError("\"channels\" must map names to channels");
        }
        // Channels are merged: each name here adds or replaces that entry, and base's other
        // channels stay. The name is checked first, then that the entry is an object, then that
        // "type" is not empty.
        for (const std::string& name : channels.getMemberNames()) {
            CheckChannelName(name);
            const Json::Value& c = channels[name];
            const std::string context = "channel \"" + name + "\": ";
            if (!c.isObject()) {
                throw UsageError(context + "must be an object");
            }
            ChannelSpec spec{JsonText(c, "type", context), JsonText(c, "addr", context), JsonText(c, "user", context),
                             JsonText(c, "password", context), JsonText(c, "chan", context)};
            if (spec.type.empty()) {
                throw UsageError(context + "\"type\" is missing");
            }
            config.channels[name] = spec;
        }
    }
    if (root.isMember("users")) {
        const Json::Value& users = root["users"];
        if (!users.isArray()) {
            throw UsageError("\"users\" must be a list of {\"username\", \"password\"}");
        }
        // A present "users" list replaces base's users entirely; an empty list leaves none.
        config.users.clear();
        for (const Json::Value& u : users) {
            // Each entry needs both members as text and a non-empty username; an empty password is
            // accepted.
            if (!u.isObject() || !u["username"].isString() || !u["password"].isString() ||
                u["username"].asString().empty()) {
                throw UsageError("every user needs a \"username\" and a \"password\"");
            }
            config.users.push_back(RtspUser{u["username"].asString(), u["password"].asString()});
        }
    }
    // These ranges match the ones ParseGatewayArgs gives NumberOf, so a value valid in a file is
    // valid on the command line and back.
    if (root.isMember("lingerMs")) {
        config.lingerMs = static_cast<int>(JsonNumber(root, "lingerMs", 0, 3600000));
    }
    if (root.isMember("stallMs")) {
        config.stallMs = static_cast<int>(JsonNumber(root, "stallMs", 100, 3600000));
    }
    if (root.isMember("openTimeoutMs")) {
        config.openTimeoutMs = static_cast<int>(JsonNumber(root, "openTimeoutMs", 100, 600000));
    }
    if (root.isMember("queueFrames")) {
        config.queueFrames = static_cast<std::size_t>(JsonNumber(root, "queueFrames", 1, 1 << 20));
    }
    if (root.isMember("queueBytes")) {
        config.queueBytes = static_cast<std::size_t>(JsonNumber(root, "queueBytes", 1, 1ll << 32));
    }
    return config;
}

// Reads the whole file, then parses it; an error is rethrown with the path in front, e.g. "PATH:
// not JSON: ...". A file that cannot be opened is refused before parsing.
GatewayConfig LoadGatewayConfigFile(const std::string& path, GatewayConfig base) {
    std::ifstream in(path);
    if (!in) {
        throw UsageError("cannot read " + path);
    }
    std::ostringstream text;
    text << in.rdbuf();
    try {
        return ParseGatewayConfigJson(text.str(), std::move(base));
    } catch (const UsageError& e) {
        throw UsageError(path + ": " + e.what());
    }
}

// First pass: every --config is applied in argument order, each file over the result of the one
// before, ahead of all other options, so option values override file values wherever they appear.
GatewayConfig ParseGatewayArgs(const std::vector<std::string>& args) {
    GatewayConfig config;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--config") {
            // A trailing --config without a file is refused here, before the second pass sees it.
            if (i + 1 >= args.size()) {
                throw UsageError("--config needs a file");
            }
            config = LoadGatewayConfigFile(args[i + 1], config);
        }
    }
    bool usersGiven = false;
    // Second pass: every option takes the next argument as its value, so the index advances by
    // two; an option in last place with nothing after it is refused before its name is looked at.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& opt = args[i];
        if (i + 1 >= args.size()) {
            throw UsageError("unknown option or missing value: " + opt);
        }
        const std::string& value = args[++i];
        if (opt == "--config") {
            // Already applied in the first pass; only its value is skipped here.
            continue;
        } else if (opt == "--port") {
            config.port = static_cast<uint16_t>(NumberOf(value, opt, 0, 65535));
        } else if (opt == "--bind") {
            config.bind = value;
        } else if (opt == "--channel") {
            const auto channel = ParseChannelOption(value);
            // A name already present, from a file or an earlier --channel, is replaced.
            config.channels[channel.first] = channel.second;
        } else if (opt == "--user") {
            const std::size_t colon = value.find(':');
            // Only the first ':' splits, so a password may hold colons; an empty name is refused,
            // an empty password is not.
            if (colon == std::string::npos || colon == 0) {
                throw UsageError("--user wants NAME:PASSWORD");
            }
            // The first --user discards the users read from files and later ones append, so the
            // command line either leaves the file's users alone or gives the whole list.
            if (!usersGiven) {
                config.users.clear();
                usersGiven = true;
            }
            config.users.push_back(RtspUser{value.substr(0, colon), value.substr(colon + 1)});
        } else if (opt == "--linger-ms") {
            config.lingerMs = static_cast<int>(NumberOf(value, opt, 0, 3600000));
        } else if (opt == "--stall-ms") {
            config.stallMs = static_cast<int>(NumberOf(value, opt, 100, 3600000));
        } else if (opt == "--open-timeout-ms") {
            config.openTimeoutMs = static_cast<int>(NumberOf(value, opt, 100, 600000));
        } else if (opt == "--queue-frames") {
            config.queueFrames = static_cast<std::size_t>(NumberOf(value, opt, 1, 1 << 20));
        } else if (opt == "--queue-bytes") {
            config.queueBytes = static_cast<std::size_t>(NumberOf(value, opt, 1, 1ll << 32));
        } else {
            throw UsageError("unknown option " + opt);
        }
    }
    // Whatever the files and options gave, a gateway with nothing to serve is refused.
    if (config.channels.empty()) {
        throw UsageError("no channel to serve: give --channel or \"channels\" in --config");
    }
    return config;
}

}  // namespace ovrtsp

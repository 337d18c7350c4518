/*
 * Parses a JSON configuration text over a base SimConfig that the caller supplies. Only the keys
 * that are present change anything. The text, number and flag helpers return the fallback when a
 * key is absent and throw through need when the type is wrong. A present "users" or "records"
 * array replaces the whole list. "answers" and "channels" merge into their maps by key.
 * loadSimConfig only reads the file into a string and hands it to parseSimConfig, so both report
 * failures the same way, as std::runtime_error.
 */
#include "sim_config.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <json/json.h>

namespace smssim {
namespace {

// Every validation failure ends here, so every parse or type error comes out as one
// std::runtime_error whose text starts with "configuration: ".
void need(bool ok, const std::string& what) {
    if (!ok) {
        throw std::runtime_error("configuration: " + what);
    }
}

// An absent key yields the fallback. A present key of any other type, null included, throws
// instead of falling back.
std::string text(const Json::Value& v, const char* key, const std::string& fallback) {
    if (!v.isMember(key)) {
        return fallback;
    }
    need(v[key].isString(), std::string("\"") + key + "\" must be a string");
    return v[key].asString();
}

// Same contract as text, for integers read as int64; each caller range-checks or narrows the
// result itself.
int64_t number(const Json::Value& v, const char* key, int64_t fallback) {
    if (!v.isMember(key)) {
        return fallback;
    }
    need(v[key].isIntegral(), std::string("\"") + key + "\" must be an integer");
    return v[key].asInt64();
}

bool flag(const Json::Value& v, const char* key, bool fallback) {
    if (!v.isMember(key)) {
        return fallback;
    }
    need(v[key].isBool(), std::string("\"") + key + "\" must be true or false");
    return v[key].asBool();
}

// Maps the "retcodeFault" text to the enum. Any other name, the empty one included, throws with
// the accepted names.
RetcodeFault faultOf(const std::string& name) {
    if (name == "none") {
        return RetcodeFault::None;
    }
    if (name == "missing") {
        return RetcodeFault::Missing;
    }
    need(name == "wrongType", "\"retcodeFault\" is one of none, missing, wrongType");
    return RetcodeFault::WrongType;
}

}  // namespace

// The base comes in by value and is returned changed. Example: the document {"port": 8080} leaves
// every other field as the base had it.
SimConfig parseSimConfig(const std::string& json, SimConfig config) {
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    Json::Value root;
    std::string errors;
    std::istringstream in(json);
    // The parser's own error text becomes the reason of the exception.
    need(Json::parseFromStream(builder, in, &root, &errors), errors);
    need(root.isObject(), "the top level must be an object");

    config.bind = text(root, "bind", config.bind);
    // The port is read as int64 first so a value such as 70000 is rejected here, before the cast
    // to uint16_t would wrap it to 4464.
    const int64_t port = number(root, "port", config.port);
    need(port >= 0 && port <= 65535, "\"port\" must be 0 to 65535");
    config.port = static_cast<uint16_t>(port);
    config.badLoginCode = static_cast<int32_t>(number(root, "badLoginCode", config.badLoginCode));
    config.refuseLogin = static_cast<int32_t>(number(root, "refuseLogin", config.refuseLogin));
    config.heartbeatAnswers = flag(root, "heartbeat", config.heartbeatAnswers);
    // A present "users" key replaces the default list, even with an empty array, which leaves no
    // login that can succeed.
    if (root.isMember("users")) {
        need(root["users"].isArray(), "\"users\" must be an array");
        config.users.clear();
        for (const Json::Value& u : root["users"]) {
            need(u.isObject(), "each user is an object");
            // A user without "username" or "password" gets an empty string for it.
            config.users.push_back(SimUser{text(u, "username", ""), text(u, "password", "")});
        }
    }
    if (root.isMember("db")) {
        const Json::Value& db = root["db"];
        need(db.isObject(), "\"db\" must be an object");
        config.db.addr = text(db, "dbaddr", config.db.addr);
        config.db.name = text(db, "dbname", config.db.name);
        config.db.user = text(db, "dbusername", config.db.user);
        config.db.password = text(db, "dbpassword", config.db.password);
        // An integer "dbport" is kept as its decimal text and flagged so the server sends it back
        // as int32. A string keeps the text form, and any other type throws inside text().
        if (db.isMember("dbport") && db["dbport"].isIntegral()) {
            config.db.port = std::to_string(db["dbport"].asInt64());
            config.db.portAsInt32 = true;
        } else {
            config.db.port = text(db, "dbport", config.db.port);
        }
    }
    // A present "records" array replaces the base records in their given order.
    if (root.isMember("records")) {
        need(root["records"].isArray(), "\"records\" must be an array");
        config.records.clear();
        for (const Json::Value& r : root["records"]) {
            need(r.isObject(), "each record is an object");
            SimRecord record;
            record.st = text(r, "st", "");
            record.et = text(r, "et", "");
            record.size = number(r, "size", 0);
            record.sizeAsInt32 = flag(r, "sizeAsInt32", false);
            config.records.push_back(record);
        }
    }
    // Only the fcodes named here change. A named script keeps its earlier delayMs and retcode
    // unless the entry gives new ones.
    if (root.isMember("answers")) {
        const Json::Value& answers = root["answers"];
        need(answers.isObject(), "\"answers\" must be an object keyed by fcode");
        for (const std::string& key : answers.getMemberNames()) {
            const Json::Value& a = answers[key];
            need(a.isObject(), "each answer script is an object");
            int32_t fcode = 0;
            try {
                // The key must be a number in text. Both invalid_argument and out_of_range from
                // std::stoi become a configuration error.
                fcode = std::stoi(key);
            } catch (const std::exception&) {
                need(false, "answer keys are function codes, not \"" + key + "\"");
            }
            // operator[] creates a default script for an fcode seen for the first time.
            AnswerScript& script = config.answers[fcode];
            script.delayMs = static_cast<int>(number(a, "delayMs", script.delayMs));
            // retcodeSet turns on only when "retcode" is present. An entry without it leaves an
            // earlier scripted retcode in force.
            if (a.isMember("retcode")) {
                script.retcodeSet = true;
                script.retcode = static_cast<int32_t>(number(a, "retcode", 0));
            }
            // Unlike delayMs, the fault falls back to None whenever "retcodeFault" is absent.
            script.fault = faultOf(text(a, "retcodeFault", "none"));
        }
    }
    // A named channel is rebuilt from scratch and replaces any earlier one with that id. Fields it
    // omits become empty, and playbackType keeps SimChannel's default.
    if (root.isMember("channels")) {
        const Json::Value& channels = root["channels"];
        need(channels.isObject(), "\"channels\" must be an object keyed by channel id");
        for (const std::string& id : channels.getMemberNames()) {
            const Json::Value& c = channels[id];
            need(c.isObject(), "each channel is an object");
            SimChannel channel;
            channel.devtype = text(c, "devtype", "");
            // devtype is the one channel field that must be present and non-empty.
            need(!channel.devtype.empty(), "channel \"" + id + "\" needs a \"devtype\"");
            channel.addr = text(c, "addr", "");
            channel.user = text(c, "user", "");
            channel.password = text(c, "password", "");
            channel.chan = text(c, "chan", "");
            channel.playbackFile = text(c, "playbackFile", "");
            channel.playbackType = static_cast<int32_t>(number(c, "playbackType", channel.playbackType));
            config.channels[id] = channel;
        }
    }
    if (root.isMember("relay")) {
        const Json::Value& relay = root["relay"];
        need(relay.isObject(), "\"relay\" must be an object");
        // Both limits default to the current relay values. Zero or negative values are rejected
        // before the cast to size_t, where -1 would turn into a huge limit.
        const int64_t frames = number(relay, "queueFrames", static_cast<int64_t>(config.relay.queueFrames));
        const int64_t bytes = number(relay, "queueBytes", static_cast<int64_t>(config.relay.queueBytes));
        need(frames >= 1 && bytes >= 1, "the relay queue needs room for a frame");
        config.relay.queueFrames = static_cast<std::size_t>(frames);
        config.relay.queueBytes = static_cast<std::size_t>(bytes);
    }
    // Omitted frame counts reset to 0 (off) rather than keeping the base values, while stallMs
    // does keep its base value.
    if (root.isMember("streamFaults")) {
        const Json::Value& f = root["streamFaults"];
        need(f.isObject(), "\"streamFaults\" must be an object");
        const int64_t drop = number(f, "dropAfterFrames", 0);
        const int64_t stall = number(f, "stallAfterFrames", 0);
        need(drop >= 0 && stall >= 0, "frame counts of \"streamFaults\" are not negative");
        config.streamFaults.dropAfterFrames = static_cast<uint64_t>(drop);
        config.streamFaults.stallAfterFrames = static_cast<uint64_t>(stall);
        config.streamFaults.stallMs = static_cast<int>(number(f, "stallMs", config.streamFaults.stallMs));
        const int64_t pause = number(f, "restartPauseMs", 0);
        // The upper bound of 600000 ms is ten minutes.
        need(pause >= 0 && pause <= 600000, "\"restartPauseMs\" lies within 0..600000");
        config.streamFaults.restartPauseMs = static_cast<int>(pause);
    }
    return config;
}

// The whole file is read into memory and then parsed. A file that cannot be opened throws
// "configuration: cannot read <path>".
SimConfig loadSimConfig(const std::string& path, SimConfig base) {
    std::ifstream in(path);
    need(static_cast<bool>(in), "cannot read " + path);
    std::ostringstream all;
    all << in.rdbuf();
    return parseSimConfig(all.str(), std::move(base));
}

}  // namespace smssim

#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <json/json.h>

#include <ov/vendorsim/civil_time.h>

namespace vendorsim {

// The parts of a simulated device file that every make shares. Everything
// here throws std::runtime_error with a reason a person can act on.

// JSON with comments allowed.
Json::Value ParseJson(const std::string& text);
std::string ReadTextFile(const std::string& path);
// The folder part of a path ("" for a bare name).
std::string FolderOf(const std::string& path);
// A relative path is taken from baseFolder (when that is not empty).
std::string ResolvePath(const std::string& path, const std::string& baseFolder);
// The folder of the shared library that holds `address`, or "".
std::string LibraryFolderOf(const void* address);

// An optional integer member within [lo, hi]; fallback when absent.
int32_t IntField(const Json::Value& v, const char* name, int32_t fallback, int32_t lo, int32_t hi,
                 const std::string& context);

// What identifies a device and lets a user in, and how it paces its streams.
struct DeviceBasics {
    std::string host;
    int32_t port = 0;
    std::map<std::string, std::string> users;  // name -> password
    bool realTime = true;                      // pace by the stream's clock, else as fast as taken

    std::string key() const { return host + ":" + std::to_string(port); }
    bool admits(const std::string& user, const std::string& password) const;
};

// "host", "port" (defaultPort when absent), "users" and "pacing" of a device object.
DeviceBasics ReadDeviceBasics(const Json::Value& v, int32_t defaultPort);
// The devices of a device file's "devices" array, each read by readDevice
// (a function of one device object).
template <class ReadDevice>
auto ReadDeviceList(const std::string& text, ReadDevice readDevice)
    -> std::vector<decltype(readDevice(Json::Value()))> {
    const Json::Value root = ParseJson(text);
    if (!root.isObject() || !root["devices"].isArray()) {
        throw std::runtime_error("the file needs a \"devices\" array");
    }
    std::vector<decltype(readDevice(Json::Value()))> devices;
    for (const Json::Value& v : root["devices"]) {
        devices.push_back(readDevice(v));
    }
    return devices;
}

// The context prefix of error messages about that device.
std::string DeviceContext(const DeviceBasics& d);

// The number a channel's name in the file stands for; -1 when the name is not
// a whole number.
int32_t ChannelNumber(const std::string& name);

// The optional stream file member `name`, read by Source::load (a make's
// source of its own format); null when absent.
template <class Source>
std::shared_ptr<const Source> ReadStreamField(const Json::Value& v, const char* name, const std::string& baseFolder,
                                              const std::string& context) {
    if (!v.isMember(name)) {
        return nullptr;
    }
    if (!v[name].isString()) {
        throw std::runtime_error(context + "\"" + name + "\" must be a file path");
    }
    return Source::load(ResolvePath(v[name].asString(), baseFolder));
}

// The "recordings" array of a channel object, sorted by begin: each entry's
// "begin" and "end" times (years from firstYear on), its own "stream" or
// else the channel's main one. readMore(entry, recording) reads what a make
// adds to an entry. Recording has begin, end (seconds) and source.
template <class Recording, class Source, class ReadMore>
std::vector<Recording> ReadRecordings(const Json::Value& v, const std::shared_ptr<const Source>& main,
                                      const std::string& baseFolder, const std::string& context, uint32_t firstYear,
                                      ReadMore readMore) {
    std::vector<Recording> recordings;
    if (!v.isMember("recordings")) {
        return recordings;
    }
    if (!v["recordings"].isArray()) {
        throw std::runtime_error(context + "\"recordings\" must be an array");
    }
    for (const Json::Value& item : v["recordings"]) {
        if (!item.isObject() || !item["begin"].isString() || !item["end"].isString()) {
            throw std::runtime_error(context + "a recording needs \"begin\" and \"end\" times");
        }
        Recording r;
        r.begin = ParseTimeText(item["begin"].asString(), firstYear);
        r.end = ParseTimeText(item["end"].asString(), firstYear);
        if (r.end <= r.begin) {
            throw std::runtime_error(context + "a recording must end after it begins");
        }
        r.source = item.isMember("stream") ? ReadStreamField<Source>(item, "stream", baseFolder, context) : main;
        readMore(item, r);
        recordings.push_back(std::move(r));
    }
    std::sort(recordings.begin(), recordings.end(),
              [](const Recording& a, const Recording& b) { return a.begin < b.begin; });
    for (std::size_t i = 1; i < recordings.size(); ++i) {
        if (recordings[i].begin < recordings[i - 1].end) {
            throw std::runtime_error(context + "recordings of a channel must not overlap");
        }
    }
    return recordings;
}

// The device file a library reads at its init: the one the environment
// variable names, else fileName beside the library holding `address` when it
// exists; "" when there is none.
std::string LocateDeviceFile(const char* envName, const std::string& fileName, const void* address);

// At a library's first init: hands the device file LocateDeviceFile finds to
// load. A file that cannot be read is reported on standard error in a line
// "<tag>: <path>: <reason>", the only line a simulation prints: without it a
// person would see nothing but failing logins.
void LoadDeviceFileAtInit(const char* tag, const char* envName, const std::string& fileName, const void* address,
                          const std::function<void(const std::string&)>& load);

}  // namespace vendorsim

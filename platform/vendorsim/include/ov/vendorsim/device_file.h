#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <json/json.h>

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

#include <ov/vendorsim/device_file.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace vendorsim {

Json::Value ParseJson(const std::string& text) {
    Json::CharReaderBuilder builder;
    // Comments are accepted in the file but not kept in the tree.
    builder["allowComments"] = true;
    builder["collectComments"] = false;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) {
        throw std::runtime_error("invalid JSON: " + errors);
    }
    return root;
}

std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open \"" + path + "\"");
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string FolderOf(const std::string& path) {
    const auto sep = path.rfind('/');
    return sep == std::string::npos ? std::string() : path.substr(0, sep);
}

std::string ResolvePath(const std::string& path, const std::string& baseFolder) {
    // Only a relative path is joined to the base: "a.mp4" with "/data" gives "/data/a.mp4"; an
    // absolute path, an empty one or an empty base leaves the path as given.
    return !path.empty() && path[0] != '/' && !baseFolder.empty() ? baseFolder + "/" + path : path;
}

std::string LibraryFolderOf(const void* address) {
    Dl_info info;
    // When the address lies in no loaded object the folder is empty, and LocateDeviceFile then
    // looks for the file at "/" + fileName.
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
        return std::string();
    }
    return FolderOf(info.dli_fname);
}

int32_t IntField(const Json::Value& v, const char* name, int32_t fallback, int32_t lo, int32_t hi,
                 const std::string& context) {
    // A missing field takes the fallback without the lo..hi check; a present one must be an
    // integer in range, or the error names it with its context.
    if (!v.isMember(name)) {
        return fallback;
    }
    const Json::Value& f = v[name];
    if (!f.isInt() || f.asInt() < lo || f.asInt() > hi) {
        throw std::runtime_error(context + "\"" + name + "\" must be an integer from " + std::to_string(lo) + " to " +
                                 std::to_string(hi));
    }
    return f.asInt();
}

bool DeviceBasics::admits(const std::string& user, const std::string& password) const {
    auto u = users.find(user);
    return u != users.end() && u->second == password;
}

std::string DeviceContext(const DeviceBasics& d) {
    return "device \"" + d.key() + "\": ";
}

DeviceBasics ReadDeviceBasics(const Json::Value& v, int32_t defaultPort) {
    // The host is read first so that a bad port's message can name it; the context of later errors
    // is built only once host and port are set.
    if (!v.isObject() || !v["host"].isString() || v["host"].asString().empty()) {
        throw std::runtime_error("a device needs a \"host\" text");
    }
    DeviceBasics d;
    d.host = v["host"].asString();
    d.port = IntField(v, "port", defaultPort, 0, 65535, "device \"" + d.host + "\": ");
    const std::string ctx = DeviceContext(d);
    const Json::Value& users = v["users"];
    if (!users.isObject() || users.empty()) {
        throw std::runtime_error(ctx + "\"users\" must map at least one user name to a password");
    }
    // A single password that is not text rejects the whole device.
    for (const std::string& name : users.getMemberNames()) {
        if (!users[name].isString()) {
            throw std::runtime_error(ctx + "the password of \"" + name + "\" must be a text");
        }
        d.users[name] = users[name].asString();
    }
    // Without "pacing" the realTime value that DeviceBasics starts with stays.
    if (v.isMember("pacing")) {
        const std::string pacing = v["pacing"].asString();
        if (pacing != "realtime" && pacing != "fast") {
            throw std::runtime_error(ctx + "\"pacing\" must be \"realtime\" or \"fast\"");
        }
        d.realTime = pacing == "realtime";
    }
    return d;
}

std::string LocateDeviceFile(const char* envName, const std::string& fileName, const void* address) {
    // A non-empty variable wins even when it names no file; ReadTextFile then throws, and
    // LoadDeviceFileAtInit reports it.
    const char* env = std::getenv(envName);
    if (env != nullptr && *env != '\0') {
        return env;
    }
    const std::string path = LibraryFolderOf(address) + "/" + fileName;
    return std::ifstream(path).good() ? path : std::string();
}

void LoadDeviceFileAtInit(const char* tag, const char* envName, const std::string& fileName, const void* address,
                          const std::function<void(const std::string&)>& load) {
    const std::string path = LocateDeviceFile(envName, fileName, address);
    // Finding no file is not an error: init goes on with no devices from it.
    if (path.empty()) {
        return;
    }
    try {
        load(path);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s: %s\n", tag, path.c_str(), e.what());
    }
}

int32_t ChannelNumber(const std::string& name) {
    std::size_t used = 0;
    int number = -1;
    try {
        number = std::stoi(name, &used);
    } catch (const std::exception&) {
    }
    // The whole name must be used: "12" gives 12, "12a" gives -1. An empty name makes stoi throw
    // with used still 0, equal to its size, so number stays -1; an out-of-range number also ends
    // at -1.
    return used == name.size() ? number : -1;
}

}  // namespace vendorsim

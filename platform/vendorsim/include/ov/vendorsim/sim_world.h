#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <ov/vendorsim/device_file.h>
#include <ov/vendorsim/journal.h>

namespace vendorsim {

// Where a make's stand-in finds what a person or a test hands it.
struct SimNames {
    const char* tag;         // of the line on standard error about an unreadable device file
    const char* journalEnv;  // names a file the journal is mirrored to
    const char* fileEnv;     // names the device file
    const char* fileName;    // the device file looked for beside the library
};

// A login on a simulated device.
template <class Device>
struct SimSession {
    std::shared_ptr<const Device> device;
    std::string user;
};

// What the world of every make's stand-in keeps alike: the devices by
// "host:port", the logins on them, the journal of calls and the failures
// queued for them, and the reading of the device file at the first init. A
// make's world adds its plays and jobs, kept under the same lock.
template <class Device>
class SimWorld {
public:
    // A device file's text to its devices, relative paths taken from baseFolder.
    typedef std::vector<std::shared_ptr<Device>> (*ParseDeviceFile)(const std::string& text,
                                                                    const std::string& baseFolder);

    Journal& journal() { return journal_; }
    FaultPlan& faults() { return faults_; }

    // The library's init: the first one reads the device file.
    void init() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            initialised_ = true;
            if (fileRead_) {
                return;
            }
            fileRead_ = true;
        }
        // a test in another process (ovctl's) reads the calls from this file
        const char* journalFile = std::getenv(names_.journalEnv);
        if (journalFile != nullptr && *journalFile != '\0') {
            journal_.mirrorTo(journalFile);
        }
        LoadDeviceFileAtInit(names_.tag, names_.fileEnv, names_.fileName, here_,
                             [this](const std::string& path) { loadFile(path); });
    }

    bool initialised() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return initialised_;
    }

    int32_t loadFile(const std::string& path) {
        const auto devices = parse_(ReadTextFile(path), FolderOf(path));
        for (const auto& d : devices) {
            addDevice(d);
        }
        return int32_t(devices.size());
    }

    void addDevice(std::shared_ptr<const Device> device) {
        std::lock_guard<std::mutex> lock(mutex_);
        devices_[device->key()] = std::move(device);
    }

    bool removeDevice(const std::string& key) {
        std::lock_guard<std::mutex> lock(mutex_);
        return devices_.erase(key) > 0;
    }

    int32_t activeLogins() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return int32_t(sessions_.size());
    }

protected:
    // here: an address inside the make's library, to find the device file beside it
    SimWorld(SimNames names, ParseDeviceFile parse, const void* here) : names_(names), parse_(parse), here_(here) {}
    ~SimWorld() = default;
    SimWorld(const SimWorld&) = delete;
    SimWorld& operator=(const SimWorld&) = delete;

    // Under the lock: the device listening at host:port, or null.
    std::shared_ptr<const Device> deviceAt(const std::string& host, uint16_t port) const {
        auto it = devices_.find(host + ":" + std::to_string(port));
        return it == devices_.end() ? nullptr : it->second;
    }

    // Under the lock: the device of a login, or null.
    std::shared_ptr<const Device> deviceOf(int32_t loginId) const {
        auto it = sessions_.find(loginId);
        return it == sessions_.end() ? nullptr : it->second.device;
    }

    mutable std::mutex mutex_;
    bool initialised_ = false;
    std::map<std::string, std::shared_ptr<const Device>> devices_;
    std::map<int32_t, SimSession<Device>> sessions_;
    Journal journal_;
    FaultPlan faults_;

private:
    const SimNames names_;
    const ParseDeviceFile parse_;
    const void* const here_;
    bool fileRead_ = false;
};

}  // namespace vendorsim

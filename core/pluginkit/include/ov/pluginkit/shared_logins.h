#pragma once

#include <cstddef>
#include <iterator>
#include <map>
#include <mutex>
#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

namespace OV {
namespace pluginkit {

// The live logins of one plug-in by key (see LoginKey), held weakly: the last
// holder's release still logs out. Entries of ended logins are swept out
// whenever a new login is kept, so the table holds about as many entries as
// there are live logins, however many addresses were tried.
template <class Login>
class SharedLogins {
public:
    // The live login under key, or the one makeLogin returns (which may throw,
    // or be empty when refused). makeLogin runs without the lock, as a login
    // can take seconds; when two callers race for one key, the one that comes
    // back second takes the first one's login and lets its own go, so a key
    // keeps one login.
    template <class MakeLogin>
    boost::shared_ptr<Login> Get(const std::string& key, MakeLogin makeLogin) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = logins_.find(key);
            boost::shared_ptr<Login> live = it != logins_.end() ? it->second.lock() : boost::shared_ptr<Login>();
            if (live) {
                return live;
            }
        }
        boost::shared_ptr<Login> login = makeLogin();
        if (!login) {
            return login;
        }
        boost::shared_ptr<Login> raced;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            boost::weak_ptr<Login>& entry = logins_[key];
            raced = entry.lock();
            if (!raced) {
                entry = login;
                sweepEnded();
            }
        }
        // a login let go here logs out outside the lock
        return raced ? raced : login;
    }

    // entries in the table, live or not yet swept
    std::size_t Entries() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return logins_.size();
    }

private:
    void sweepEnded() {
        for (auto it = logins_.begin(); it != logins_.end();) {
            it = it->second.expired() ? logins_.erase(it) : std::next(it);
        }
    }

    mutable std::mutex mutex_;
    std::map<std::string, boost::weak_ptr<Login>> logins_;
};

}  // namespace pluginkit
}  // namespace OV

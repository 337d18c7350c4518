#pragma once

#include <map>
#include <mutex>
#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

namespace OV {
namespace pluginkit {

// The live logins of one plug-in by key (see LoginKey), held weakly: the last
// holder's release still logs out. Entries are never removed: an ended login
// stays as an expired entry until the next login under its key overwrites it.
template <class Login>
class SharedLogins {
public:
    // The live login under key, or the one makeLogin returns (which may throw,
    // or be empty when refused). makeLogin runs without the lock, as a login
    // can take seconds; two callers racing for one key may both log in, and
    // the later one is kept.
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
        if (login) {
            std::lock_guard<std::mutex> lock(mutex_);
            logins_[key] = login;
        }
        return login;
    }

private:
    std::mutex mutex_;
    std::map<std::string, boost::weak_ptr<Login>> logins_;
};

}  // namespace pluginkit
}  // namespace OV

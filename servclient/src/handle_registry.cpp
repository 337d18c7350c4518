/*
 * Keeps a process-wide map from int handles to type-erased objects, each tagged with a kind.
 * Handle numbers come from an atomic counter, while the map is guarded by a shared mutex: lookups
 * take a shared lock, and changes take an exclusive one.
 */
#include "handle_registry.h"

#include <mutex>

namespace sms {

HandleRegistry& HandleRegistry::instance() {
    // never destroyed: exports may still be called while the process ends
    static HandleRegistry* registry = new HandleRegistry();
    return *registry;
}

int32_t HandleRegistry::addHolder(HandleKind kind, boost::shared_ptr<void> object) {
    // fetch_add returns the old value, so the handle is the old value plus one. Taking the number
    // before locking still gives each caller a distinct number.
    const int32_t handle = counter_.fetch_add(1) + 1;
    std::lock_guard<std::shared_mutex> lock(mutex_);
    holders_[handle] = Holder{kind, std::move(object)};
    return handle;
}

boost::shared_ptr<void> HandleRegistry::findHolder(int32_t handle, HandleKind kind) const {
    std::shared_lock<std::shared_mutex> lock(mutex_);
    auto it = holders_.find(handle);
    // A handle of the wrong kind is treated the same as an unknown one and yields an empty
    // pointer.
    if (it == holders_.end() || it->second.kind != kind) {
        return boost::shared_ptr<void>();
    }
    return it->second.object;
}

boost::shared_ptr<void> HandleRegistry::removeHolder(int32_t handle, HandleKind kind, bool checkKind) {
    std::lock_guard<std::shared_mutex> lock(mutex_);
    auto it = holders_.find(handle);
    // With checkKind false, a handle of any kind is removed.
    if (it == holders_.end() || (checkKind && it->second.kind != kind)) {
        return boost::shared_ptr<void>();
    }
    // The object is handed back, so it is released when the caller drops it, outside this lock.
    boost::shared_ptr<void> object = std::move(it->second.object);
    holders_.erase(it);
    return object;
}

void HandleRegistry::clear() {
    // The map is swapped out under the lock, and gone is destroyed after the lock is released, so
    // the holders' destructors run without the mutex held.
    std::map<int32_t, Holder> gone;
    {
        std::lock_guard<std::shared_mutex> lock(mutex_);
        gone.swap(holders_);
    }
}

std::size_t HandleRegistry::size() const {
    std::lock_guard<std::shared_mutex> lock(mutex_);
    return holders_.size();
}

}  // namespace sms

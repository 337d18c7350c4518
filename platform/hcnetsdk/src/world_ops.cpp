// What the control calls (heads, configuration, talk, decoder channels) ask of
// the recorders and plays.
#include "world.h"

namespace hiksim {

std::shared_ptr<const SimDevice> World::deviceOfUser(int32_t userId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return deviceOf(userId);
}

bool World::playTarget(int32_t handle, PlayTarget& target) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = plays_.find(handle);
    if (it == plays_.end()) {
        return false;
    }
    target.device = deviceOf(it->second->userId);
    target.userId = it->second->userId;
    target.channel = it->second->channel;
    target.streamType = it->second->streamType;
    target.window = it->second->window;
    target.sink = it->second->sink;
    return target.device != nullptr;
}

}  // namespace hiksim

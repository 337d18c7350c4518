#include "port_table.h"

namespace playsim {

PortTable& PortTable::get() {
    // never destroyed: a port thread may still be inside a call at exit
    static PortTable* table = new PortTable;
    return *table;
}

int32_t PortTable::take() {
    std::shared_ptr<Port> port(new Port);
    std::lock_guard<std::mutex> lock(mutex_);
    for (int32_t i = 0; i < PLAYM4_MAX_PORTS; ++i) {
        if (!ports_[i]) {
            ports_[i] = port;
            return i;
        }
    }
    return -1;
}

bool PortTable::release(int32_t number) {
    std::shared_ptr<Port> port;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (number < 0 || number >= PLAYM4_MAX_PORTS || !ports_[number]) {
            return false;
        }
        port.swap(ports_[number]);
    }
    // the engine joins its thread outside the table's lock
    return true;
}

std::shared_ptr<Port> PortTable::find(int32_t number) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (number < 0 || number >= PLAYM4_MAX_PORTS) {
        return {};
    }
    return ports_[number];
}

int32_t PortTable::count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    int32_t n = 0;
    for (const std::shared_ptr<Port>& port : ports_) {
        n += port ? 1 : 0;
    }
    return n;
}

}  // namespace playsim

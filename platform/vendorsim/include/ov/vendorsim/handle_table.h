#pragma once

#include <utility>
#include <vector>

namespace vendorsim {

// Tables of open handles (a map from handle to what it holds), kept under
// their world's lock. What is taken out is stopped outside that lock, so that
// no delivering thread is joined while it holds it.

// Takes the entry of `handle` out of the table; false when there is none.
template <class Table>
bool TakeEntry(Table& table, const typename Table::key_type& handle, typename Table::mapped_type& entry) {
    auto it = table.find(handle);
    if (it == table.end()) {
        return false;
    }
    entry = std::move(it->second);
    table.erase(it);
    return true;
}

// Takes the entries `pick` (a function of an entry) chooses out of the table,
// in handle order.
template <class Table, class Pick>
std::vector<typename Table::mapped_type> TakeEntries(Table& table, Pick pick) {
    std::vector<typename Table::mapped_type> taken;
    for (auto it = table.begin(); it != table.end();) {
        if (pick(it->second)) {
            taken.push_back(std::move(it->second));
            it = table.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

template <class Table>
std::vector<typename Table::mapped_type> TakeAllEntries(Table& table) {
    return TakeEntries(table, [](const typename Table::mapped_type&) { return true; });
}

}  // namespace vendorsim

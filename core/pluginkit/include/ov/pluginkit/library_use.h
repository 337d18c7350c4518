#pragma once

#include <atomic>
#include <cstdint>

namespace OV {
namespace pluginkit {

// One holder of a vendor library: Library::Start() runs when the first holder
// comes to life, Library::Stop() when the last one goes (a make whose library
// must never be cleaned up, as other holders in the process may still use it,
// stops nothing). The plug-in file holds one for as long as it is loaded.
template <class Library>
class LibraryUse {
public:
    LibraryUse() {
        if (users().fetch_add(1) == 0) {
            Library::Start();
        }
    }
    ~LibraryUse() {
        if (users().fetch_sub(1) == 1) {
            Library::Stop();
        }
    }
    LibraryUse(const LibraryUse&) = delete;
    LibraryUse& operator=(const LibraryUse&) = delete;

private:
    static std::atomic<int32_t>& users() {
        static std::atomic<int32_t> count{0};
        return count;
    }
};

}  // namespace pluginkit
}  // namespace OV

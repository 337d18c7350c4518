/*
 * Runs a plug-in connect body; a null body or any exception becomes false, and an exception also
 * writes a note to stderr.
 */
#include <ov/plugin_entry.h>

#include <cstdio>

namespace plugin {

bool guardedConnect(Host& host, ConnectBody body) noexcept {
    try {
        return body != nullptr && body(host);
    } catch (...) {
        std::fputs("Exception leaving plugin_connect.\n", stderr);
        return false;
    }
}

}  // namespace plugin

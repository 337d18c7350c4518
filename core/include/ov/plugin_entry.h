#pragma once

// The entry every device plug-in defines, written once: a plug-in gives the
// body that offers its providers, and the core's guard makes sure that no
// exception leaves plugin_connect (an exception crossing the C export would
// end the host process), reporting it as the framework reports every failure.

#include <ov/export.h>
#include <ov/plugin.h>

namespace plugin {

// Offers the plug-in's providers through host.add; true when it offered what
// it meant to offer.
typedef bool (*ConnectBody)(Host& host);

// Runs `body`. An exception becomes a false result with the line
// "Exception leaving plugin_connect.\n" on standard error; the manager then
// withdraws what was offered and prints its "Self registry failed" line.
OV_CORE_API bool guardedConnect(Host& host, ConnectBody body) noexcept;

}  // namespace plugin

// Defines plugin_connect over `body` (a function of type plugin::ConnectBody).
#define OV_PLUGIN_CONNECT(body)                    \
    OV_PLUGIN_ENTRY {                              \
        return plugin::guardedConnect(host, body); \
    }

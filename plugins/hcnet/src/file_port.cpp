/*
 * Releases a PlayCtrl file port: the file is closed before the port is freed.
 */
#include "file_port.h"

#include <playctrl/play_m4.h>

namespace hik {

FilePort::~FilePort() {
    PlayM4_CloseFile(port_);
    PlayM4_FreePort(port_);
}

}  // namespace hik

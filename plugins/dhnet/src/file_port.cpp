#include "file_port.h"

#include <dhplay/dhplay.h>

namespace dahua {

FilePort::~FilePort() {
    PLAY_Stop(port_);
    PLAY_CloseFile(port_);
    // the port would otherwise stay taken for the life of the process
    PLAY_ReleasePort(port_);
}

}  // namespace dahua

#pragma once

#include <cstdint>

#include <ov/videodevsdk.h>

namespace dahua {

// Slot 13: plays a local recording (DHAV frames from its first byte) into the
// window of `opt` and fills the twelve members of `record`, each holding the
// file's port; the file closes and the port goes back when the host lets go
// of the record. 0, or -2005 (nothing left open) when the path is missing,
// the file does not begin with "DHAV" (the player is not touched then), or
// the player cannot open or play it.
int32_t PlayLocalFile(OvSmsPlayFileOpt* opt, PlayFile& record);

}  // namespace dahua

#pragma once

#include <cstdint>

#include <ov/videodevsdk.h>

namespace hik {

// Slot 13: plays a local recording (the recorder's 40-byte header, then its
// program stream) into the window of `opt` and fills the twelve members of
// `record`, each holding the file's port; the file closes when the host lets
// go of the record. 0, or -2005 (nothing left open) when the path is missing
// or PlayCtrl cannot open or play the file.
int32_t PlayLocalFile(OvSmsPlayFileOpt* opt, PlayFile& record);

}  // namespace hik

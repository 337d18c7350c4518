#pragma once

#include <cstdint>

#include <ov/videodevsdk.h>

namespace sms {

// Record search of a channel named by its server channel id ("ovsms") or
// described in JSON ("ova"). 0 and an iterator over the results; -2002
// without a login, the server interface's result when it refuses the search,
// -1 for an "ova" description that is not one. The iterator returns the
// nonzero result of the server interface after the last entry and leaves the
// caller's record alone then.
int32_t SmsFindFile(OvSmsFindFileOpt* opt, OvSmsFindIter& next);
int32_t OvaFindFile(OvSmsFindFileOpt* opt, OvSmsFindIter& next);

}  // namespace sms

/*
 * Maps a failed vendor call to a result code, raising the vendor's own error first.
 */
#include "hik_results.h"

#include "hik_error_text.h"

namespace hik {

int32_t VendorFailure(int32_t result) {
    RaiseLastHikError();
    return result;
}

}  // namespace hik

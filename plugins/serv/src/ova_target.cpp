/*
 * Parses first and logs in only when the description is valid. On a login failure, target.desc
 * stays filled while target.login is empty.
 */
#include "ova_target.h"

#include <ov/videodevsdk.h>

namespace sms {

int32_t OpenOvaTarget(const char* addr, const char* user, const char* passw, const char* chan, OvaTarget& target) {
    target.desc = ParseOvaChanDesc(chan);
    if (!target.desc) {
        return OV::OVSMS_FAILED;
    }
    target.login = Login(addr, user, passw);
    return target.login ? 0 : OV::OVSMS_NO_LOGIN;
}

}  // namespace sms

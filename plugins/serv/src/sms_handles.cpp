/*
 * Each destructor ends its server resource by its handle, once, when the last holder lets go.
 */
#include "sms_handles.h"

#include <ov/servclient.h>

namespace sms {

RealPlayHD::~RealPlayHD() {
    KelSms_Stoprealstream(handle_);
}

PlayBackHD::~PlayBackHD() {
    KelSms_StopPlayBack(handle_);
}

}  // namespace sms

FindIdHD::~FindIdHD() {
    KelSms_Find_Close(handle_);
}

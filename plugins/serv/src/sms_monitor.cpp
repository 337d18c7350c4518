/*
 * Serves the server's stream-monitor and database entries of the "ovsms" record. Both log in
 * through the shared login first. Each then fills a caller-held function object that keeps what it
 * needs alive by capture: the opened stream handle for GetState, the login for the database
 * iterator. The caller may call these functions until it drops them.
 */
#include "sms_monitor.h"

#include <string>

#include <boost/shared_ptr.hpp>

#include <ov/servclient.h>

#include "sms_handles.h"
#include "sms_real_play.h"

namespace sms {
namespace {

// Only the stream's speed counters are wanted, so each data block is dropped; the user pointer is
// null, and nothing reads it.
void ignoreData(RealData*) {}

}  // namespace

int32_t SmsRealStream(OvSmsRealStreamOpt* opt, StreamMonitor& monitor) {
    const boost::shared_ptr<LoginHD> login = Login(opt->addr, opt->user, opt->passw);
    if (!login) {
        return OV::OVSMS_NO_LOGIN;
    }
    const std::string id = opt->chan == nullptr ? std::string() : std::string(opt->chan);
    KelSmsRealStreamByIdOpt stream = {login->handle(), id.c_str(), DisplayedStreamMode(opt->stream), &ignoreData,
                                      nullptr};
    int32_t handle = -1;
    if (KelSms_GetrealStreamByID(&stream, &handle) != 0) {
        return OV::OVSMS_LIVE_REFUSED;
    }
    // RealPlayHD also holds the login, so the stream stops before that login can log out, whenever
    // the monitor's last copy of GetState goes.
    const boost::shared_ptr<RealPlayHD> hd(new RealPlayHD(handle, login));
    monitor.GetState = [hd](OvSmsRealStreamState* out) -> int32_t {
        // Only rate and total are copied out; a failed query leaves *out untouched.
        OvSmsRealStreamState state = {0, 0};
        if (out == nullptr || KelSms_GetrealStreamSpeed(hd->handle(), &state) != 0) {
            return OV::OVSMS_FAILED;
        }
        out->rate = state.rate;
        out->total = state.total;
        return 0;
    };
    return 0;
}

int32_t SmsGetDB(OvSmsGetDBOpt* opt, OvSmsDBIter& next) {
    const boost::shared_ptr<LoginHD> login = Login(opt->addr, opt->user, opt->passw);
    if (!login) {
        return OV::OVSMS_NO_LOGIN;
    }
    // Each call asks the server for one more record. *out is written only when the server returns
    // 0, and any other result is handed back as it came.
    next = [login](OvSmsDBInfo* out) -> int32_t {
        if (out == nullptr) {
            return OV::OVSMS_FAILED;
        }
        OvSmsDBInfo info = {};
        const int32_t result = KelSms_GetDB(login->handle(), &info);
        if (result == 0) {
            *out = info;
        }
        return result;
    };
    return 0;
}

}  // namespace sms

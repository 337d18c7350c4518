/*
 * Starts a record search on the server, naming the channel by server channel id or by a
 * description that OpenOvaTarget resolves, and turns the search handle into an iterator closure.
 * Both entry points return a nonzero result from the server interface unchanged. On success,
 * bindIter wraps the handle in one FindIdHD that is shared by every copy of the iterator. Each
 * iterator call asks KelSms_Find_Next for one entry.
 */
#include "sms_rcd_search.h"

#include <string>

#include <boost/shared_ptr.hpp>

#include <ov/servclient.h>

#include "ova_target.h"
#include "sms_handles.h"

namespace sms {
namespace {

void bindIter(int32_t handle, OvSmsFindIter& next) {
    const boost::shared_ptr<FindIdHD> search(new FindIdHD(handle));
    next = [search](OvSmsFindData* out) -> int32_t {
        // The call works on a copy of the caller's record, so time fields the server's text does
        // not supply keep the caller's values. A null out still makes the call, using a default
        // record.
        OvSmsFindData data = out == nullptr ? OvSmsFindData() : *out;
        const int32_t result = KelSms_Find_Next(search->handle(), &data);
        // The record is copied back only on 0, so after the last entry (-1) the caller's record is
        // unchanged.
        if (result == 0 && out != nullptr) {
            *out = data;
        }
        return result;
    };
}

}  // namespace

int32_t SmsFindFile(OvSmsFindFileOpt* opt, OvSmsFindIter& next) {
    const boost::shared_ptr<LoginHD> login = Login(opt->addr, opt->user, opt->passw);
    if (!login) {
        return OV::OVSMS_NO_LOGIN;
    }
    // A null chan becomes an empty id. The string stays alive until the server call returns.
    const std::string id = opt->chan == nullptr ? std::string() : std::string(opt->chan);
    const OV::DevTime& s = opt->start;
    const OV::DevTime& e = opt->end;
    KelSmsFindByIdOpt find = {login->handle(), id.c_str(), s.year,  s.month, s.day,  s.hour,   s.minute,
                              s.second,        e.year,     e.month, e.day,   e.hour, e.minute, e.second};
    int32_t handle = -1;
    const int32_t result = KelSms_Find_Rcd_ByID(&find, &handle);
    // Unlike playback and live play, the result is not mapped to a code of its own. Per the server
    // interface, a refusal arrives as -1.
    if (result != 0) {
        return result;
    }
    // next is assigned only on success.
    bindIter(handle, next);
    return 0;
}

int32_t OvaFindFile(OvSmsFindFileOpt* opt, OvSmsFindIter& next) {
    OvaTarget target;
    if (const int32_t opened = OpenOvaTarget(opt->addr, opt->user, opt->passw, opt->chan, target)) {
        return opened;
    }
    const boost::shared_ptr<const OvaChanDesc>& desc = target.desc;
    const boost::shared_ptr<LoginHD>& login = target.login;
    const OV::DevTime& s = opt->start;
    const OV::DevTime& e = opt->end;
    KelSmsFindOpt find = {login->handle(),
                          desc->type.c_str(),
                          desc->addr.c_str(),
                          desc->user.c_str(),
                          desc->passw.c_str(),
                          desc->id.c_str(),
                          s.year,
                          s.month,
                          s.day,
                          s.hour,
                          s.minute,
                          s.second,
                          e.year,
                          e.month,
                          e.day,
                          e.hour,
                          e.minute,
                          e.second};
    int32_t handle = -1;
    const int32_t result = KelSms_Find_Rcd(&find, &handle);
    if (result != 0) {
        return result;
    }
    bindIter(handle, next);
    return 0;
}

}  // namespace sms

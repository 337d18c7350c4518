#include "hik_rcd_search.h"

#include <chrono>
#include <cstring>
#include <thread>

#include <boost/make_shared.hpp>

#include <hcnetsdk/hcnet_sdk.h>

#include <ov/pluginkit/channel_number.h>
#include <ov/pluginkit/find_data.h>

#include "hik_error_text.h"
#include "hik_login.h"
#include "rcd_time.h"

namespace hik {
namespace {

const std::chrono::milliseconds kSearchingPause(200);
// A recorder that keeps saying "still searching" is given up after this many
// answers (half a minute), so that no caller waits forever.
const int kMaxSearchingAnswers = 150;

// The vendor's search handle, or -1 after raising its error.
int32_t OpenSearch(const LoginHD& login, int32_t channel, const OV::DevTime& begin, const OV::DevTime& end) {
    const HcFileCond cond = FileCondition(channel, begin, end);
    const int32_t handle = NET_DVR_FindFile_V40(login.userId(), &cond);
    if (handle == -1) {
        RaiseLastHikError();
    }
    return handle;
}

// The output function of FindFile: the search ends for good after its last
// record, whatever the recorder answers to further questions.
struct FindIter {
    boost::shared_ptr<FindFileHD> search;
    boost::shared_ptr<bool> done;

    int32_t operator()(OvSmsFindData* out) const {
        HcFindData data;
        if (*done || search->Next(data) != HC_FIND_FOUND) {
            *done = true;
            return OV::OVSMS_NO_MORE;
        }
        if (out != nullptr) {
            *out = OV::pluginkit::FindDataOf(ToDevTime(data.begin), ToDevTime(data.end), int64_t(data.fileSize));
        }
        return OV::OVSMS_OK;
    }
};

}  // namespace

FindFileHD::FindFileHD(int32_t handle, boost::shared_ptr<LoginHD> login) : handle_(handle), login_(login) {}

FindFileHD::~FindFileHD() {
    NET_DVR_FindClose_V30(handle_);
}

int32_t FindFileHD::Next(HcFindData& data) {
    std::memset(&data, 0, sizeof data);
    int32_t answer = NET_DVR_FindNextFile_V40(handle_, &data);
    for (int i = 0; answer == HC_FIND_SEARCHING && i < kMaxSearchingAnswers; ++i) {
        std::this_thread::sleep_for(kSearchingPause);
        answer = NET_DVR_FindNextFile_V40(handle_, &data);
    }
    return answer;
}

int32_t QueryRcd(OV::QueryRcdOpt* opt) {
    int32_t channel = 0;
    if (opt == nullptr || !OV::pluginkit::ChannelNumber(opt->chan, &channel)) {
        return OV::OVSMS_FAILED;
    }
    boost::shared_ptr<LoginHD> login = HikLogin(opt->addr, opt->user, opt->passw);
    if (!login) {
        return OV::OVSMS_FAILED;
    }
    const int32_t handle = OpenSearch(*login, channel, opt->start, opt->end);
    if (handle == -1) {
        return OV::OVSMS_FAILED;
    }
    FindFileHD search(handle, login);
    HcFindData data;
    while (search.Next(data) == HC_FIND_FOUND) {
        OV::RcdInfo info = OV::pluginkit::RcdInfoOf(ToDevTime(data.begin), ToDevTime(data.end), data.fileSize);
        // an empty callback raises the function library's error, which the
        // core hands to the host as a missing operation
        opt->callback(&info);
    }
    return OV::OVSMS_OK;
}

int32_t FindFile(OvSmsFindFileOpt* opt, OvSmsFindIter& next) {
    int32_t channel = 0;
    if (opt == nullptr || !OV::pluginkit::ChannelNumber(opt->chan, &channel)) {
        return OV::OVSMS_SEARCH_REFUSED;
    }
    boost::shared_ptr<LoginHD> login = HikLogin(opt->addr, opt->user, opt->passw);
    if (!login) {
        return OV::OVSMS_NO_LOGIN;
    }
    const int32_t handle = OpenSearch(*login, channel, opt->start, opt->end);
    if (handle == -1) {
        return OV::OVSMS_SEARCH_REFUSED;
    }
    next = FindIter{boost::make_shared<FindFileHD>(handle, login), boost::make_shared<bool>(false)};
    return OV::OVSMS_OK;
}

}  // namespace hik

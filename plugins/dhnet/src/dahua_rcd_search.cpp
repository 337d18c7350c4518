#include "dahua_rcd_search.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <list>
#include <set>

#include <boost/make_shared.hpp>

#include <ov/pluginkit/channel_number.h>
#include <ov/pluginkit/find_data.h>

#include "dahua_error_text.h"
#include "dahua_login.h"
#include "dahua_rcd_time.h"

namespace dahua {
namespace {

const uint32_t kSearchWaitMs = 10000;

// The vendor's search handle of one window, or 0.
int32_t OpenSearch(const LoginHD& login, int32_t channel, const std::pair<DhTime, DhTime>& window) {
    return CLIENT_FindFile(login.loginId(), channel, 0, nullptr, &window.first, &window.second, 1, kSearchWaitMs);
}

// The recordings handed to the host so far. A recording that crosses the
// border of two windows is found by the search of each; the host hears of it
// once.
class HandedOut {
public:
    // True the first time a recording (by its begin and end) is named.
    bool First(const DhRecordFile& record) {
        const DhTime& b = record.begin;
        const DhTime& e = record.end;
        return seen_
            .insert({b.year, b.month, b.day, b.hour, b.minute, b.second, e.year, e.month, e.day, e.hour, e.minute,
                     e.second})
            .second;
    }

private:
    std::set<std::array<uint32_t, 12>> seen_;
};

// The output function of FindFile: the open searches, asked in window order.
struct FindIter {
    boost::shared_ptr<std::list<boost::shared_ptr<FindFileHD>>> searches;
    boost::shared_ptr<HandedOut> handedOut;

    int32_t operator()(OvSmsFindData* out) const {
        while (!searches->empty()) {
            DhRecordFile record;
            if (searches->front()->Next(record) != 1) {
                searches->pop_front();
                continue;
            }
            // a record the recorder flags cannot be played back or downloaded
            if (record.flag != 0 || !handedOut->First(record)) {
                continue;
            }
            if (out != nullptr) {
                *out = OV::pluginkit::FindDataOf(ToDevTime(record.begin), ToDevTime(record.end), int64_t(record.size));
            }
            return OV::OVSMS_OK;
        }
        return OV::OVSMS_NO_MORE;
    }
};

}  // namespace

FindFileHD::FindFileHD(int32_t handle, boost::shared_ptr<LoginHD> login) : handle_(handle), login_(login) {}

FindFileHD::~FindFileHD() {
    CLIENT_FindClose(handle_);
}

int32_t FindFileHD::Next(DhRecordFile& record) {
    std::memset(&record, 0, sizeof record);
    return CLIENT_FindNextFile(handle_, &record);
}

std::vector<std::pair<DhTime, DhTime>> SearchWindows(const OV::DevTime& begin, const OV::DevTime& end) {
    const int64_t b = ToSeconds(begin);
    const int64_t e = ToSeconds(end);
    const int64_t step = int64_t(kSearchWindowHours) * 3600;
    std::vector<std::pair<DhTime, DhTime>> windows;
    int64_t current = b;
    do {
        windows.emplace_back(ToDhTime(current), ToDhTime(std::min(current + step, e)));
        current += step;
    } while (current < e);
    return windows;
}

int32_t QueryRcd(OV::QueryRcdOpt* opt) {
    int32_t channel = 0;
    if (opt == nullptr || !OV::pluginkit::ChannelNumber(opt->chan, &channel)) {
        return OV::OVSMS_FAILED;
    }
    boost::shared_ptr<LoginHD> login = DahuaLogin(opt->addr, opt->user, opt->passw);
    if (!login) {
        return OV::OVSMS_FAILED;
    }
    HandedOut handedOut;
    for (const auto& window : SearchWindows(opt->start, opt->end)) {
        const int32_t handle = OpenSearch(*login, channel, window);
        if (handle == 0) {
            // a window the recorder refuses without a reason holds nothing
            RaiseLastDahuaError();
            continue;
        }
        FindFileHD search(handle, login);
        DhRecordFile record;
        while (search.Next(record) == 1) {
            if (handedOut.First(record)) {
                // an empty callback raises the function library's error, which
                // the core hands to the host as a missing operation
                OV::RcdInfo info =
                    OV::pluginkit::RcdInfoOf(ToDevTime(record.begin), ToDevTime(record.end), record.size);
                opt->callback(&info);
            }
        }
    }
    return OV::OVSMS_OK;
}

int32_t FindFile(OvSmsFindFileOpt* opt, OvSmsFindIter& next) {
    int32_t channel = 0;
    if (opt == nullptr || !OV::pluginkit::ChannelNumber(opt->chan, &channel)) {
        return OV::OVSMS_SEARCH_REFUSED;
    }
    boost::shared_ptr<LoginHD> login = DahuaLogin(opt->addr, opt->user, opt->passw);
    if (!login) {
        return OV::OVSMS_NO_LOGIN;
    }
    auto searches = boost::make_shared<std::list<boost::shared_ptr<FindFileHD>>>();
    for (const auto& window : SearchWindows(opt->start, opt->end)) {
        const int32_t handle = OpenSearch(*login, channel, window);
        // a window that cannot be searched is left out; the others still answer
        if (handle != 0) {
            searches->push_back(boost::make_shared<FindFileHD>(handle, login));
        }
    }
    next = FindIter{searches, boost::make_shared<HandedOut>()};
    return OV::OVSMS_OK;
}

}  // namespace dahua

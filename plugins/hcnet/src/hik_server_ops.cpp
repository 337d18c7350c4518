/*
 * Implements three recorder operations: setting the recorder clock, listing its channels and
 * opening voice talk. SetTime and Talk work through a shared login (HikLogin or LoginForChannel),
 * so they only borrow it. FindChan makes a vendor login of its own and ends it before returning,
 * with or without an exception. It copies the channel lists into a Chans that the returned
 * iterator closure shares. Talk wraps the vendor talk handle in a TalkHD that keeps the login
 * alive, and hands its only ownership to the channel's Close function.
 */
#include "hik_server_ops.h"

#include <atomic>
#include <ctime>

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include <hcnetsdk/hcnet_sdk_ops.h>
#include <ov/pluginkit/field_text.h>

#include "channel_login.h"
#include "hik_login.h"
#include "hik_results.h"

namespace hik {

namespace {

// The channels found by FindChan, drained by one or more threads.
struct Chans {
    std::vector<std::string> names;
    std::vector<std::string> ids;
    std::atomic<int32_t> cursor{0};

    // fetch_add gives every caller its own index, so concurrent callers never receive the same
    // entry twice.
    int32_t next(OvSmsChanData* data) {
        if (data == nullptr) {
            return -1;
        }
        // past the end the cursor keeps counting, but never wraps back into the list
        const int32_t i = cursor.fetch_add(1);
        if (i < 0 || std::size_t(i) >= ids.size()) {
            // Pulling the cursor back to the list size keeps repeated calls past the end from
            // counting on toward overflow. The i < 0 test covers a value that did wrap.
            cursor.store(int32_t(ids.size()));
            return kResultNoFurtherEntry;
        }
        OV::pluginkit::CopyFieldText(data->name, sizeof data->name, names[std::size_t(i)].c_str());
        OV::pluginkit::CopyFieldText(data->id, sizeof data->id, ids[std::size_t(i)].c_str());
        return 0;
    }
};

// Destruction stops the voice talk in the destructor body, before the login_ member is destroyed,
// so the stop always runs while the login still exists.
class TalkHD : boost::noncopyable {
public:
    TalkHD(int32_t handle, boost::shared_ptr<LoginHD> login) : handle_(handle), login_(std::move(login)) {}
    ~TalkHD() { NET_DVR_StopVoiceCom(handle_); }

private:
    int32_t handle_;
    boost::shared_ptr<LoginHD> login_;
};

}  // namespace

int32_t SetTime(OvSmsSetTimeOpt* opt) {
    if (opt == nullptr) {
        return -1;
    }
    boost::shared_ptr<LoginHD> login = HikLogin(opt->addr, opt->user, opt->passw);
    if (!login) {
        return kResultNoLogin;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    // localtime_r fills a caller-owned std::tm, so concurrent SetTime calls do not share the
    // static buffer of std::localtime.
    localtime_r(&now, &local);
    HcTime t;
    // std::tm counts years from 1900 and months from 0, so tm_mon 0 is sent as month 1.
    t.year = uint32_t(local.tm_year + 1900);
    t.month = uint32_t(local.tm_mon + 1);
    t.day = uint32_t(local.tm_mday);
    t.hour = uint32_t(local.tm_hour);
    t.minute = uint32_t(local.tm_min);
    t.second = uint32_t(local.tm_sec);
    if (NET_DVR_SetDVRConfig(login->userId(), HC_SET_TIME_CONFIG, 0, &t, sizeof t)) {
        return 0;
    }
    return VendorFailure(kResultClockNotSet);
}

int32_t FindChan(OvSmsFindChanOpt* opt, OvSmsChanIter& next) {
    if (opt == nullptr) {
        return -1;
    }
    std::string host;
    std::string port;
    // A null address is split as empty text. A null user or password is likewise passed as "".
    SplitAddress(opt->addr == nullptr ? std::string() : opt->addr, host, port);
    HcDeviceInfo info = {};
    const int32_t userId = NET_DVR_Login_V30(host.c_str(), PortNumber(port), opt->user == nullptr ? "" : opt->user,
                                             opt->passw == nullptr ? "" : opt->passw, &info);
    if (userId == HC_INVALID_HANDLE) {
        // Without a vendor error code this gives -2002, the same as the shared-login failure in
        // SetTime.
        return VendorFailure(kResultNoLogin);
    }
    boost::shared_ptr<Chans> chans(new Chans());
    // The lists are copied out of the login's result so the iterator does not depend on a login
    // that is ended right after.
    try {
        int32_t firstDigitalChan = 0;
        boost::shared_ptr<ChansImp> found = ListChannels(userId, info, firstDigitalChan);
        chans->names = found->names;
        chans->ids = found->ids;
    } catch (...) {
        // The temporary login is ended before the exception goes on, so a failed listing never
        // leaves it open.
        NET_DVR_Logout(userId);
        throw;
    }
    NET_DVR_Logout(userId);
    // Each copy of the closure shares the Chans, so the lists and cursor live as long as any copy
    // of `next`.
    next = [chans](OvSmsChanData* data) { return chans->next(data); };
    return 0;
}

uint32_t TalkChannel(int32_t channel, int32_t firstDigitalChan, int32_t firstTalkChan) {
    // The arithmetic is done in 64 bits so that channel minus firstDigitalChan plus firstTalkChan
    // cannot overflow int32. For example, channel 35 with first digital channel 33 and first talk
    // channel 1 gives talk channel 3. Channels below the first digital channel pass unchanged.
    int64_t c = channel;
    if (c >= firstDigitalChan) {
        c = c - firstDigitalChan + firstTalkChan;
    }
    return uint32_t(c);
}

int32_t Talk(OvSmsTalkOpt* opt, TalkChan& chan) {
    if (opt == nullptr) {
        return -1;
    }
    const ChannelLogin l = LoginForChannel(opt->addr, opt->user, opt->passw, opt->chan);
    if (!l.login) {
        // The failure code chosen by LoginForChannel is returned as it is.
        return l.failure;
    }
    const uint32_t talkChannel = TalkChannel(l.channel, l.login->firstDigitalChan(), l.login->firstTalkChan());
    const int32_t handle = NET_DVR_StartVoiceCom_V30(l.login->userId(), talkChannel, 1, nullptr, nullptr);
    if (handle == HC_INVALID_HANDLE) {
        return -1;  // the vendor's error is not raised here
    }
    boost::shared_ptr<TalkHD> talk(new TalkHD(handle, l.login));
    // Close does nothing itself. The talk stops when the last copy of this function, the only
    // owner of the TalkHD, is destroyed.
    chan.Close = [talk]() { return 0; };
    return 0;
}

}  // namespace hik

/*
 * Carries out the recorder's management operations: clock, channel list, voice talk, channel-name
 * overlay and weekly record plan. Most of them log in through DahuaLogin and then read or write a
 * fixed-size configuration record with the vendor's get and set config calls, whose sizes are
 * checked against the vendor's structs when the code is built. The overlay and plan writes read
 * the current record first and change only what the option carries, so the rest of the record goes
 * back with the recorder's own values. Channel listing uses a short login of its own, and a talk
 * lives as long as the record's Close closure.
 */
#include "dahua_server_ops.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include <boost/make_shared.hpp>

#include <dhnetsdk/dhnet_sdk.h>

#include <ov/pluginkit/channel_number.h>
#include <ov/pluginkit/field_text.h>

#include "dahua_error_text.h"
#include "dahua_login.h"

namespace dahua {
namespace {

// The wait in milliseconds given to every get and set config call here.
const uint32_t kConfigWaitMs = 500;
const uint32_t kChannelConfigSize = 340;
const uint32_t kRecordPlanSize = 1184;
const uint32_t kClockSize = 24;
// The periods of a record plan start after its 4-byte size field.
const std::size_t kPlanOffset = 4;
// A plan holds 7 days of 6 periods, and a period counts as enabled when bit value 4 of its flags
// is set.
const int kDays = 7;
const int kPeriods = 6;
const int32_t kPeriodEnabled = 4;

// A vendor header whose struct sizes differ from these constants stops the build instead of
// letting a record of the wrong length be sent.
static_assert(sizeof(DhChannelConfig) == kChannelConfigSize, "channel configuration");
static_assert(sizeof(DhRecordPlanConfig) == kRecordPlanSize, "record plan configuration");
static_assert(sizeof(DhTime) == kClockSize, "clock configuration");

// One talk with the recorder; releasing it stops the talk.
class TalkHD {
public:
    TalkHD(int32_t handle, boost::shared_ptr<LoginHD> login) : handle_(handle), login_(login) {}
    ~TalkHD() { CLIENT_StopTalk(handle_); }
    TalkHD(const TalkHD&) = delete;
    TalkHD& operator=(const TalkHD&) = delete;

private:
    int32_t handle_;
    // Keeps the login alive for as long as the talk runs.
    boost::shared_ptr<LoginHD> login_;
};

// The channel list of FindChan: (name, id) pairs handed out one per call.
struct ChanIter {
    // Both list and counter are shared, so every copy of the iterator walks one list with one
    // counter.
    boost::shared_ptr<std::vector<std::pair<std::string, std::string>>> chans;
    boost::shared_ptr<std::atomic<std::size_t>> next;

    int32_t operator()(OvSmsChanData* out) const {
        // The fetch-and-add hands each index out once, even to callers on different threads; with
        // 2 channels, calls give 0, then 1, then OVSMS_NO_MORE.
        const std::size_t i = (*next)++;
        if (i >= chans->size()) {
            // the counter stays past the end for good
            *next = chans->size();
            return OV::OVSMS_NO_MORE;
        }
        if (out != nullptr) {
            // Zeroing first and copying at most size minus 1 bytes leaves name and id terminated,
            // cutting longer text short.
            std::memset(out, 0, sizeof *out);
            std::strncpy(out->name, (*chans)[i].first.c_str(), sizeof out->name - 1);
            std::strncpy(out->id, (*chans)[i].second.c_str(), sizeof out->id - 1);
        }
        return OV::OVSMS_OK;
    }
};

// A configuration record of the option's channel, or false after raising
// the vendor's error.
bool GetConfig(const LoginHD& login, uint32_t command, int32_t channel, void* record, uint32_t size) {
    uint32_t returned = 0;
    // The vendor answers zero on failure.
    if (!CLIENT_GetDevConfig(login.loginId(), command, channel, record, size, &returned, kConfigWaitMs)) {
        RaiseLastDahuaError();
        return false;
    }
    return true;
}

bool SetConfig(const LoginHD& login, uint32_t command, int32_t channel, const void* record, uint32_t size) {
    if (!CLIENT_SetDevConfig(login.loginId(), command, channel, record, size, kConfigWaitMs)) {
        RaiseLastDahuaError();
        return false;
    }
    return true;
}

// The option's login and channel; false (with `result` set) when either is missing.
template <class Opt>
bool LoginAndChannel(const Opt* opt, boost::shared_ptr<LoginHD>& login, int32_t& channel, int32_t& result) {
    // A missing option or a channel text that names no channel gives OVSMS_FAILED; a refused login
    // gives OVSMS_NO_LOGIN.
    if (opt == nullptr || !OV::pluginkit::ChannelNumber(opt->chan, &channel)) {
        result = OV::OVSMS_FAILED;
        return false;
    }
    login = DahuaLogin(opt->addr, opt->user, opt->passw);
    if (!login) {
        result = OV::OVSMS_NO_LOGIN;
        return false;
    }
    return true;
}

// The option's login and channel and the channel's configuration record of
// `command`; false with `result` set when any of them is missing.
template <class Opt, class Record>
bool ReadConfig(const Opt* opt, uint32_t command, boost::shared_ptr<LoginHD>& login, int32_t& channel, Record& record,
                int32_t& result) {
    if (!LoginAndChannel(opt, login, channel, result)) {
        return false;
    }
    // Zeroed first, so bytes the recorder does not fill read as 0.
    std::memset(&record, 0, sizeof record);
    if (!GetConfig(*login, command, channel, &record, sizeof record)) {
        result = OV::OVSMS_FAILED;
        return false;
    }
    return true;
}

// Field 0 is the flags and fields 1 to 6 are the begin and end hour, minute and second; callers
// pass only 0 to 6.
int32_t& PeriodField(DhRecordPlanConfig& plan, int day, int period, int field) {
    DhRecordPeriod& p = plan.periods[day][period];
    int32_t* fields[] = {&p.flags,   &p.beginHour, &p.beginMinute, &p.beginSecond,
                         &p.endHour, &p.endMinute, &p.endSecond};
    return *fields[field];
}

// Field 1 to 6 of an option's period: its six time bytes.
uint8_t& PlanTime(OvSmsRcdPeriod& p, int field) {
    uint8_t* fields[] = {&p.startHour, &p.startMinute, &p.startSecond, &p.stopHour, &p.stopMinute, &p.stopSecond};
    // Field 1 maps to index 0, so fields 1 to 6 line up with the time fields of PeriodField.
    return *fields[field - 1];
}

}  // namespace

int32_t SetTime(OvSmsSetTimeOpt* opt) {
    if (opt == nullptr) {
        return OV::OVSMS_CLOCK_NOT_SET;
    }
    boost::shared_ptr<LoginHD> login = DahuaLogin(opt->addr, opt->user, opt->passw);
    if (!login) {
        return OV::OVSMS_NO_LOGIN;
    }
    // The clock sent is this machine's local time; tm counts years from 1900 and months from 0, so
    // tm_mon 0 becomes month 1.
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    const DhTime clock = {uint32_t(local.tm_year + 1900), uint32_t(local.tm_mon + 1), uint32_t(local.tm_mday),
                          uint32_t(local.tm_hour),        uint32_t(local.tm_min),     uint32_t(local.tm_sec)};
    // A refusal raises the vendor's error and reports OVSMS_CLOCK_NOT_SET.
    if (!CLIENT_SetDevConfig(login->loginId(), DH_CONFIG_CLOCK, 0, &clock, kClockSize, kConfigWaitMs)) {
        RaiseLastDahuaError();
        return OV::OVSMS_CLOCK_NOT_SET;
    }
    return OV::OVSMS_OK;
}

int32_t FindChan(OvSmsFindChanOpt* opt, OvSmsChanIter& next) {
    if (opt == nullptr) {
        return OV::OVSMS_NO_LOGIN;
    }
    std::string host, port;
    // A null address is split as empty text.
    SplitAddress(opt->addr != nullptr ? opt->addr : "", host, port);
    DhDeviceInfo info = {};
    int32_t error = 0;
    // Logs in directly instead of through DahuaLogin, and logs out again once the channel count
    // has been read.
    const int32_t loginId = CLIENT_Login(host.c_str(), PortNumber(port), opt->user != nullptr ? opt->user : "",
                                         opt->passw != nullptr ? opt->passw : "", &info, &error);
    if (loginId == 0) {
        RaiseLastDahuaError();
        return OV::OVSMS_NO_LOGIN;
    }
    auto chans = boost::make_shared<std::vector<std::pair<std::string, std::string>>>();
    // Names count from 0 and ids from 1: 4 channels give the pairs ("0","1") to ("3","4"), and a
    // count of 0 or less gives an empty list whose first call answers OVSMS_NO_MORE.
    for (int i = 0; i < info.channelCount; ++i) {
        chans->emplace_back(std::to_string(i), std::to_string(i + 1));
    }
    // The list is built before logging out, so the iterator never reaches the recorder.
    CLIENT_Logout(loginId);
    next = ChanIter{chans, boost::make_shared<std::atomic<std::size_t>>(0)};
    return OV::OVSMS_OK;
}

int32_t Talk(OvSmsTalkOpt* opt, TalkChan& record) {
    if (opt == nullptr) {
        return OV::OVSMS_FAILED;
    }
    boost::shared_ptr<LoginHD> login = DahuaLogin(opt->addr, opt->user, opt->passw);
    if (!login) {
        return OV::OVSMS_NO_LOGIN;
    }
    // a recorder that cannot switch the mode talks in its default one
    CLIENT_SetTalkMode(login->loginId(), 0, 0);
    const int32_t handle = CLIENT_StartTalk(login->loginId(), nullptr, nullptr);
    if (handle == 0) {
        RaiseLastDahuaError();
        return OV::OVSMS_FAILED;
    }
    const boost::shared_ptr<TalkHD> talk = boost::make_shared<TalkHD>(handle, login);
    // The closure owns the talk, which stops only when the last copy of this closure is destroyed;
    // calling Close just returns 0.
    record.Close = [talk] { return OV::OVSMS_OK; };
    return OV::OVSMS_OK;
}

int32_t GetOsd(OvSmsOsdOpt* opt) {
    boost::shared_ptr<LoginHD> login;
    int32_t channel = 0, result = 0;
    DhChannelConfig config;
    if (!ReadConfig(opt, DH_CONFIG_CHANNEL, login, channel, config, result)) {
        return result;
    }
    // The show flag and position are fixed values; only the name comes from the recorder's record.
    opt->showName = 1;
    // a name filling its field has no terminator: read within the field
    std::memset(opt->name, 0, sizeof opt->name);
    OV::pluginkit::CopyFieldText(opt->name, sizeof opt->name, config.name, sizeof config.name);
    opt->nameX = 0;
    opt->nameY = 0;
    return OV::OVSMS_OK;
}

int32_t SetOsd(OvSmsOsdOpt* opt) {
    boost::shared_ptr<LoginHD> login;
    int32_t channel = 0, result = 0;
    DhChannelConfig config;
    if (!ReadConfig(opt, DH_CONFIG_CHANNEL, login, channel, config, result)) {
        return result;
    }
    // the option's name may fill its 32 bytes without a terminator; the
    // record's name always ends
    std::memset(config.name, 0, sizeof config.name);
    OV::pluginkit::CopyFieldText(config.name, sizeof config.name, opt->name, sizeof opt->name);
    // Only the name changes; every other byte of the record goes back as it was read.
    return SetConfig(*login, DH_CONFIG_CHANNEL, channel, &config, kChannelConfigSize) ? OV::OVSMS_OK : OV::OVSMS_FAILED;
}

int32_t GetRcdPlan(OvSmsRcdPlanOpt* opt) {
    boost::shared_ptr<LoginHD> login;
    int32_t channel = 0, result = 0;
    DhRecordPlanConfig plan;
    if (!ReadConfig(opt, DH_CONFIG_RECORD_PLAN, login, channel, plan, result)) {
        return result;
    }
    // The option's whole plan is zeroed first, so any byte not set below reads 0.
    std::memset(opt->plan, 0, sizeof opt->plan);
    for (int day = 0; day < kDays; ++day) {
        for (int period = 0; period < kPeriods; ++period) {
            OvSmsRcdPeriod& out = opt->plan[day][period];
            // Only the enabled bit is reported: flags 6 give enabled 1, flags 2 give 0.
            out.enabled = (PeriodField(plan, day, period, 0) & kPeriodEnabled) != 0 ? 1 : 0;
            for (int field = 1; field < 7; ++field) {
                // Each time field is cut to its low byte, so 23 stays 23.
                PlanTime(out, field) = uint8_t(PeriodField(plan, day, period, field));
            }
        }
    }
    return OV::OVSMS_OK;
}

int32_t SetRcdPlan(OvSmsRcdPlanOpt* opt) {
    boost::shared_ptr<LoginHD> login;
    int32_t channel = 0, result = 0;
    DhRecordPlanConfig plan;
    if (!ReadConfig(opt, DH_CONFIG_RECORD_PLAN, login, channel, plan, result)) {
        return result;
    }
    // every period is rebuilt from the option; other flag bits are not kept
    std::memset(reinterpret_cast<uint8_t*>(&plan) + kPlanOffset, 0, sizeof plan.periods);
    for (int day = 0; day < kDays; ++day) {
        for (int period = 0; period < kPeriods; ++period) {
            OvSmsRcdPeriod& in = opt->plan[day][period];
            // An enabled period is written with flags 4 and nothing else.
            PeriodField(plan, day, period, 0) = in.enabled != 0 ? kPeriodEnabled : 0;
            for (int field = 1; field < 7; ++field) {
                // Values 0 to 127, which cover every hour, minute and second, pass through the
                // signed byte unchanged.
                PeriodField(plan, day, period, field) = int32_t(int8_t(PlanTime(in, field)));
            }
        }
    }
    // The record goes back at its checked full size; a refusal raises the vendor's error and gives
    // OVSMS_FAILED.
    return SetConfig(*login, DH_CONFIG_RECORD_PLAN, channel, &plan, kRecordPlanSize) ? OV::OVSMS_OK : OV::OVSMS_FAILED;
}

}  // namespace dahua

#include "hik_channel_config.h"

#include <cstring>
#include <memory>

#include <boost/shared_ptr.hpp>

#include <ov/pluginkit/field_text.h>

#include "channel_login.h"
#include "hik_results.h"

namespace hik {

namespace {

const int kPlanDays = 7;
const int kPlanPeriods = 6;

// Logs in for the option's channel and reads one of its configuration
// records: 0, or the result to give (a vendor error code is thrown).
template <class Opt, class Record>
int32_t ReadChannelRecord(const Opt* opt, uint32_t command, ChannelLogin& l, Record& record) {
    if (opt == nullptr) {
        return -1;
    }
    l = LoginForChannel(opt->addr, opt->user, opt->passw, opt->chan);
    if (!l.login) {
        return l.failure;
    }
    std::memset(&record, 0, sizeof record);
    uint32_t returned = 0;
    if (NET_DVR_GetDVRConfig(l.login->userId(), command, l.channel, &record, sizeof record, &returned)) {
        return 0;
    }
    return VendorFailure(-1);
}

}  // namespace

int32_t GetOsd(OvSmsOsdOpt* opt) {
    ChannelLogin l;
    // 75 KB: kept off the caller's stack
    std::unique_ptr<HcPicConfig> record(new HcPicConfig());
    const int32_t read = ReadChannelRecord(opt, HC_GET_PIC_CONFIG, l, *record);
    if (read != 0) {
        return read;
    }
    opt->showName = record->showChannelName;
    // the vendor's name fills its 32 bytes without a terminator when it is that long
    OV::pluginkit::CopyFieldText(opt->name, sizeof opt->name, reinterpret_cast<const char*>(record->channelName),
                                 HC_CHAN_NAME_SIZE);
    opt->nameX = record->nameX;
    opt->nameY = record->nameY;
    return 0;
}

int32_t SetOsd(OvSmsOsdOpt* opt) {
    ChannelLogin l;
    std::unique_ptr<HcPicConfig> record(new HcPicConfig());
    const int32_t read = ReadChannelRecord(opt, HC_GET_PIC_CONFIG, l, *record);
    if (read != 0) {
        return read;
    }
    record->showChannelName = opt->showName;
    // the option's name need not be terminated within its 32 bytes
    std::memset(record->channelName, 0, sizeof record->channelName);
    OV::pluginkit::CopyFieldText(reinterpret_cast<char*>(record->channelName), sizeof record->channelName, opt->name,
                                 sizeof opt->name);
    record->nameX = uint16_t(opt->nameX);
    record->nameY = uint16_t(opt->nameY);
    if (NET_DVR_SetDVRConfig(l.login->userId(), HC_SET_PIC_CONFIG, l.channel, record.get(), sizeof *record)) {
        return 0;
    }
    return VendorFailure(-1);
}

void PlanFromVendor(const HcRecordConfig& record, OvSmsRcdPeriod (&plan)[7][6]) {
    std::memset(plan, 0, sizeof plan);
    for (int d = 0; d < kPlanDays; ++d) {
        if (record.allDay[d].allDay != 0) {
            plan[d][0] = OvSmsRcdPeriod{1, 0, 0, 0, 24, 0, 0};
            continue;
        }
        for (int p = 0; p < kPlanPeriods; ++p) {
            const HcRecordPeriod& v = record.schedule[d][p];
            OvSmsRcdPeriod& out = plan[d][p];
            out.startHour = v.startHour;
            out.startMinute = v.startMinute;
            out.stopHour = v.stopHour;
            out.stopMinute = v.stopMinute;
            out.enabled = v.startHour != v.stopHour || v.startMinute != v.stopMinute ? 1 : 0;
        }
    }
}

void PlanToVendor(const OvSmsRcdPeriod (&plan)[7][6], HcRecordConfig& record) {
    std::memset(record.schedule, 0, sizeof record.schedule);
    for (int d = 0; d < kPlanDays; ++d) {
        bool hasPeriods = false;
        for (int p = 0; p < kPlanPeriods; ++p) {
            HcRecordPeriod& v = record.schedule[d][p];
            v.startHour = plan[d][p].startHour;
            v.startMinute = plan[d][p].startMinute;
            v.stopHour = plan[d][p].stopHour;
            v.stopMinute = plan[d][p].stopMinute;
            hasPeriods = hasPeriods || v.startHour != v.stopHour || v.startMinute != v.stopMinute;
        }
        // A day recorded all day keeps its flag unless the new plan gives it
        // periods: a plan that leaves a day empty must not stop recording by
        // omission, while periods asked for are what the day then records (an
        // all-day day read back as 0:00-24:00 and written again still records
        // the whole day, now as that period).
        if (hasPeriods) {
            record.allDay[d].allDay = 0;
        }
    }
}

int32_t GetRcdPlan(OvSmsRcdPlanOpt* opt) {
    ChannelLogin l;
    HcRecordConfig record;
    const int32_t read = ReadChannelRecord(opt, HC_GET_RECORD_CONFIG, l, record);
    if (read != 0) {
        return read;
    }
    PlanFromVendor(record, opt->plan);
    return 0;
}

int32_t SetRcdPlan(OvSmsRcdPlanOpt* opt) {
    ChannelLogin l;
    HcRecordConfig record;
    const int32_t read = ReadChannelRecord(opt, HC_GET_RECORD_CONFIG, l, record);
    if (read != 0) {
        return read;
    }
    PlanToVendor(opt->plan, record);
    NET_DVR_SetDVRConfig(l.login->userId(), HC_SET_RECORD_CONFIG, l.channel, &record, sizeof record);
    return 0;
}

}  // namespace hik

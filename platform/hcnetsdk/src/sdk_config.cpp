// Configuration records a recorder keeps: its clock, each channel's overlay
// and record plan, and a decoder device's decoder channels.
#include <hcnetsdk/hcnet_sdk_ops.h>

#include <cstring>
#include <ctime>

#include "device_ops.h"
#include "sdk_config.h"
#include "vendor_call.h"

using hiksim::DeviceOps;
using hiksim::vendorCall;
using hiksim::World;

namespace {

// The recorder's local time as seconds of the machine's time zone; false for
// a time no recorder accepts.
bool localSeconds(const HcTime& t, int64_t& seconds) {
    // Checked before mktime, which would otherwise normalize an out-of-range field, such as month
    // 13, into a later date. A day up to 31 passes for every month, and mktime turns, for example,
    // 31 February into a day in March.
    if (t.year < 1970 || t.year > 2100 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 ||
        t.minute > 59 || t.second > 59) {
        return false;
    }
    std::tm tm = {};
    tm.tm_year = int(t.year) - 1900;
    tm.tm_mon = int(t.month) - 1;
    tm.tm_mday = int(t.day);
    tm.tm_hour = int(t.hour);
    tm.tm_min = int(t.minute);
    tm.tm_sec = int(t.second);
    // Lets mktime decide whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    const std::time_t s = std::mktime(&tm);
    // -1 is mktime's failure value.
    if (s == std::time_t(-1)) {
        return false;
    }
    seconds = int64_t(s);
    return true;
}

// Hours may reach 24 so that a period can stop at 24:00. Minutes run from 0 to 59. Every period of
// every day must pass.
bool validPlan(const HcRecordConfig& plan) {
    for (const auto& day : plan.schedule) {
        for (const HcRecordPeriod& p : day) {
            if (p.startHour > 24 || p.stopHour > 24 || p.startMinute > 59 || p.stopMinute > 59) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

namespace hiksim {

// The user is checked first, then the command. Within a command the buffer size is checked before
// the channel, so a short buffer reports HC_ERR_BUFFER_TOO_SMALL even for a bad channel. A buffer
// larger than the record is accepted. A null buffer is turned away by NET_DVR_GetDVRConfig before
// this is called.
uint32_t getChannelConfig(int32_t userId, uint32_t command, int32_t channel, void* buffer, uint32_t bufferSize,
                          uint32_t* returned) {
    auto device = World::get().deviceOfUser(userId);
    if (!device) {
        return HC_ERR_NO_SUCH_USER_ID;
    }
    std::size_t size = 0;
    switch (command) {
        case HC_GET_PIC_CONFIG: {
            if (bufferSize < sizeof(HcPicConfig)) {
                return HC_ERR_BUFFER_TOO_SMALL;
            }
            if (!device->hasChannel(channel)) {
                return HC_ERR_CHANNEL;
            }
            const HcPicConfig config = DeviceOps::get().picConfig(device->key(), channel);
            std::memcpy(buffer, &config, sizeof config);
            size = sizeof config;
            break;
        }
        case HC_GET_RECORD_CONFIG: {
            if (bufferSize < sizeof(HcRecordConfig)) {
                return HC_ERR_BUFFER_TOO_SMALL;
            }
            if (!device->hasChannel(channel)) {
                return HC_ERR_CHANNEL;
            }
            const HcRecordConfig config = DeviceOps::get().recordConfig(device->key(), channel);
            std::memcpy(buffer, &config, sizeof config);
            size = sizeof config;
            break;
        }
        default:
            return HC_ERR_NOT_SUPPORTED;
    }
    // returned is optional; when given it receives the record's size.
    if (returned != nullptr) {
        *returned = uint32_t(size);
    }
    return HC_ERR_NONE;
}

}  // namespace hiksim

extern "C" {

// Unlike the reads, every write requires bufferSize to equal the record's size exactly.
HCNET_API int32_t NET_DVR_SetDVRConfig(int32_t userId, uint32_t command, int32_t channel, const void* buffer,
                                       uint32_t bufferSize) {
    const std::string args = std::to_string(userId) + ", " + std::to_string(command) + ", " + std::to_string(channel) +
                             ", buffer, " + std::to_string(bufferSize);
    return vendorCall("NET_DVR_SetDVRConfig", args, 1, 0, [=](int32_t&) {
        auto device = World::get().deviceOfUser(userId);
        if (!device) {
            return uint32_t(HC_ERR_NO_SUCH_USER_ID);
        }
        if (buffer == nullptr) {
            return uint32_t(HC_ERR_PARAMETER);
        }
        switch (command) {
            // The time record belongs to the device, so channel is not checked here.
            case HC_SET_TIME_CONFIG: {
                HcTime t;
                int64_t seconds = 0;
                if (bufferSize != sizeof t) {
                    return uint32_t(HC_ERR_PARAMETER);
                }
                std::memcpy(&t, buffer, sizeof t);
                if (!localSeconds(t, seconds)) {
                    return uint32_t(HC_ERR_PARAMETER);
                }
                // Stored as an offset from the machine's clock, so the recorder's clock keeps
                // running. Setting 10:00:00 when the machine reads 09:59:00 local time stores +60
                // s.
                DeviceOps::get().setClockOffset(device->key(), seconds - int64_t(std::time(nullptr)));
                return uint32_t(HC_ERR_NONE);
            }
            case HC_SET_PIC_CONFIG: {
                HcPicConfig config;
                if (bufferSize != sizeof config) {
                    return uint32_t(HC_ERR_PARAMETER);
                }
                if (!device->hasChannel(channel)) {
                    return uint32_t(HC_ERR_CHANNEL);
                }
                std::memcpy(&config, buffer, sizeof config);
                DeviceOps::get().setPicConfig(device->key(), channel, config);
                return uint32_t(HC_ERR_NONE);
            }
            case HC_SET_RECORD_CONFIG: {
                HcRecordConfig config;
                if (bufferSize != sizeof config) {
                    return uint32_t(HC_ERR_PARAMETER);
                }
                if (!device->hasChannel(channel)) {
                    return uint32_t(HC_ERR_CHANNEL);
                }
                std::memcpy(&config, buffer, sizeof config);
                if (!validPlan(config)) {
                    return uint32_t(HC_ERR_PARAMETER);
                }
                DeviceOps::get().setRecordConfig(device->key(), channel, config);
                return uint32_t(HC_ERR_NONE);
            }
            default:
                return uint32_t(HC_ERR_NOT_SUPPORTED);
        }
    });
}

HCNET_API int32_t NET_DVR_GetDeviceAbility(int32_t userId, uint32_t type, const void* in, uint32_t inSize, void* out,
                                           uint32_t outSize) {
    (void)in;
    const std::string args = std::to_string(userId) + ", " + std::to_string(type) + ", " +
                             (in == nullptr ? "NULL" : "in") + ", " + std::to_string(inSize) + ", buffer, " +
                             std::to_string(outSize);
    return vendorCall("NET_DVR_GetDeviceAbility", args, 1, 0, [=](int32_t&) {
        auto device = World::get().deviceOfUser(userId);
        if (!device) {
            return uint32_t(HC_ERR_NO_SUCH_USER_ID);
        }
        // Only devices with decoder channels report this ability. Every other ability type is
        // refused.
        if (type != HC_DECODER_ABILITY || device->decoderChannels == 0) {
            return uint32_t(HC_ERR_NOT_SUPPORTED);
        }
        if (out == nullptr || outSize < sizeof(HcDecoderAbility)) {
            return uint32_t(HC_ERR_BUFFER_TOO_SMALL);
        }
        HcDecoderAbility ability;
        // Zeroed so that fields not set below go out as zero.
        std::memset(&ability, 0, sizeof ability);
        ability.size = sizeof ability;
        ability.decoderChanCount = uint8_t(device->decoderChannels);
        ability.firstDecoderChan = uint8_t(device->firstDecoderChannel);
        // One video output is reported for each decoder channel.
        ability.videoOutCount = uint8_t(device->decoderChannels);
        std::memcpy(out, &ability, sizeof ability);
        return uint32_t(HC_ERR_NONE);
    });
}

}  // extern "C"

/*
 * Drives a Hikvision decoder device: dynamic decoding of one source, loop decoding over a list of
 * sources, switching the loop on and off, and listing the decoder channels. Each operation except
 * the channel listing logs in for the option's decoder channel through LoginForChannel and returns
 * that failure when no login results. FillStreamSource builds each source record from a make, a
 * "host:port" address, credentials and a channel text. A source that fails is reported before any
 * vendor call is made. Vendor failures go through VendorFailure.
 */
#include "hik_decoder_device.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include <ov/pluginkit/field_text.h>

#include "channel_login.h"
#include "hik_login.h"
#include "hik_results.h"

namespace hik {

namespace {

// Fixed values of a source description that the decoder expects.
const uint8_t kChannelKindDevice = 2;
// Both constants are written into vendor records as they stand.
const uint8_t kStreamModeFromDevice = 4;
const uint8_t kDecodeFromDevice = 1;

// The channel text as the vendor's unsigned number: read as a decimal
// integer like the recorder channels elsewhere.
uint32_t Number(const char* text) {
    // strtol reads leading decimal digits and stops at the first other character: "12abc" gives
    // 12, and a text with no digits gives 0.
    return text == nullptr ? 0 : uint32_t(std::strtol(text, nullptr, 10));
}

// Shared by EnableLoopDec and DisableLoopDec, which differ only in the flag passed to the vendor.
int32_t SetLoopEnable(OvSmsDecChan* opt, uint32_t enable) {
    if (opt == nullptr) {
        return -1;
    }
    // The channel named here is the decoder's own output channel, not the channel of the source.
    const ChannelLogin l = LoginForChannel(opt->addr, opt->user, opt->passw, opt->decChan);
    if (!l.login) {
        return l.failure;
    }
    if (NET_DVR_MatrixSetLoopDecChanEnable(l.login->userId(), uint32_t(l.channel), enable)) {
        return 0;
    }
    return VendorFailure(-1);
}

}  // namespace

// The make is checked before anything is written, so on false the source record is left exactly as
// it was.
bool FillStreamSource(const char* type, const char* addr, const char* user, const char* passw, const char* chan,
                      uint32_t streamType, HcStreamSource& source) {
    const std::string make = type == nullptr ? std::string() : type;
    uint8_t factory = 0;
    if (make == "hik") {
        factory = HC_FACTORY_HIKVISION;
    } else if (make == "dahua") {
        factory = HC_FACTORY_DAHUA;
    } else {
        return false;
    }
    // a decoder takes "host:port" at the first colon, unlike the recorder logins
    const std::string address = addr == nullptr ? std::string() : addr;
    const std::size_t colon = address.find(':');
    const std::string host = address.substr(0, colon);
    const std::string port = colon == std::string::npos ? kDefaultPort : address.substr(colon + 1);

    source.channel = Number(chan);
    OV::pluginkit::CopyFieldText(source.host, sizeof source.host, host.c_str());
    // The port text is read as decimal and truncated to 16 bits.
    source.port = uint16_t(std::strtol(port.c_str(), nullptr, 10));
    source.transProtocol = 0;
    source.streamType = uint8_t(streamType);
    source.factoryType = factory;
    source.channelKind = kChannelKindDevice;
    source.streamMode = kStreamModeFromDevice;
    OV::pluginkit::CopyFieldText(source.user, sizeof source.user, user);
    OV::pluginkit::CopyFieldText(source.password, sizeof source.password, passw);
    return true;
}

int32_t StartDynamicDec(OvSmsDnyDecOpt* opt) {
    if (opt == nullptr) {
        return -1;
    }
    const ChannelLogin l = LoginForChannel(opt->addr, opt->user, opt->passw, opt->decChan);
    if (!l.login) {
        return l.failure;
    }
    HcDynamicDecode record;
    std::memset(&record, 0, sizeof record);
    // The record carries its own byte size, set after the memset so that it is not wiped.
    record.size = sizeof record;
    record.streamMode = kDecodeFromDevice;
    // A source of another make returns -1 here, before any decoder call.
    if (!FillStreamSource(opt->srcType, opt->srcAddr, opt->srcUser, opt->srcPassw, opt->srcChan, opt->srcStreamType,
                          record.source)) {
        return -1;
    }
    if (NET_DVR_MatrixStartDynamic_V41(l.login->userId(), uint32_t(l.channel), &record)) {
        return 0;
    }
    return VendorFailure(-1);
}

int32_t StopDynamicDec(OvSmsDecChan* opt) {
    if (opt == nullptr) {
        return -1;
    }
    const ChannelLogin l = LoginForChannel(opt->addr, opt->user, opt->passw, opt->decChan);
    if (!l.login) {
        return l.failure;
    }
    NET_DVR_MatrixStopDynamic(l.login->userId(), uint32_t(l.channel));
    return 0;
}

int32_t SetLoopDec(OvSmsLoopDecOpt* opt) {
    if (opt == nullptr) {
        return -1;
    }
    const ChannelLogin l = LoginForChannel(opt->addr, opt->user, opt->passw, opt->decChan);
    if (!l.login) {
        return l.failure;
    }
    // 19 KB: kept off the caller's stack
    std::unique_ptr<HcLoopDecode> record(new HcLoopDecode());
    std::memset(record.get(), 0, sizeof *record);
    record->size = sizeof *record;
    record->pollInterval = opt->pollInterval;
    // the record holds 64 sources: a longer list sends its first 64
    const int32_t count = std::min<int32_t>(std::max<int32_t>(opt->sourceCount, 0), HC_LOOP_SOURCES);
    // With sourceCount -3 the clamp gives 0 sources; with 100 it gives 64.
    for (int32_t i = 0; i < count; ++i) {
        const OvSmsLoopDecSource& s = opt->sources[i];
        HcLoopEntry& entry = record->entries[i];
        entry.enabled = 1;
        entry.streamMode = kDecodeFromDevice;
        // One bad source ends the operation with -1 before the vendor call, so the decoder never
        // receives a partial list.
        if (!FillStreamSource(s.type, s.addr, s.user, s.passw, s.chan, s.streamType, entry.source)) {
            return -1;
        }
    }
    if (NET_DVR_MatrixSetLoopDecChanInfo_V41(l.login->userId(), uint32_t(l.channel), record.get())) {
        return 0;
    }
    return VendorFailure(-1);
}

int32_t EnableLoopDec(OvSmsDecChan* opt) {
    return SetLoopEnable(opt, 1);
}

int32_t DisableLoopDec(OvSmsDecChan* opt) {
    return SetLoopEnable(opt, 0);
}

int32_t GetDecChans(OvSmsGetDecChansOpt* opt) {
    if (opt == nullptr) {
        return -1;
    }
    // Only the device login is needed here, because the listing covers the whole decoder rather
    // than one channel.
    boost::shared_ptr<LoginHD> login = HikLogin(opt->addr, opt->user, opt->passw);
    if (!login) {
        return kResultNoLogin;
    }
    // Zero-filled, so any byte the device does not write reads as 0 and yields no channels.
    uint8_t buffer[HC_DECODER_ABILITY_SIZE] = {};
    if (!NET_DVR_GetDeviceAbility(login->userId(), HC_DECODER_ABILITY, nullptr, 0, buffer, sizeof buffer)) {
        return VendorFailure(-1);
    }
    // If bytes 4 and 6 hold 8 and 4 and byte 5 holds 1, the count is 4 and the names are "1" to
    // "4"; the count is also capped at OVSMS_MAX_DEC_CHANS.
    const int32_t count = std::min<int32_t>(std::min(buffer[4], buffer[6]), OVSMS_MAX_DEC_CHANS);
    for (int32_t i = 0; i < count; ++i) {
        OV::pluginkit::CopyFieldText(opt->chans[i], sizeof opt->chans[i],
                                     std::to_string(int32_t(buffer[5]) + i).c_str());
    }
    opt->count = count;
    return 0;
}

}  // namespace hik

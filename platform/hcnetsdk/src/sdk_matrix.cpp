// A decoder device's decoder channels: dynamic and loop decoding. The records
// are kept as sent, for the test control to read back.
#include <hcnetsdk/hcnet_sdk_ops.h>

#include <cstring>
#include <vector>

#include "device_ops.h"
#include "vendor_call.h"

using hiksim::DeviceOps;
using hiksim::vendorCall;
using hiksim::World;

namespace {

// The argument text written to the journal for these calls.
std::string matrixArgs(int32_t userId, uint32_t channel, const std::string& rest) {
    return std::to_string(userId) + ", " + std::to_string(channel) + ", " + rest;
}

// The decoder device of a user and one of its decoder channels, checked.
uint32_t decoderOf(int32_t userId, uint32_t channel, std::string& device) {
    auto d = World::get().deviceOfUser(userId);
    if (!d) {
        return HC_ERR_NO_SUCH_USER_ID;
    }
    if (d->decoderChannels == 0) {
        return HC_ERR_NOT_SUPPORTED;
    }
    // Decoder channels run from firstDecoderChannel over decoderChannels numbers. With first 1 and
    // count 4, channels 1 to 4 pass and 5 gives HC_ERR_CHANNEL.
    if (channel < uint32_t(d->firstDecoderChannel) ||
        channel >= uint32_t(d->firstDecoderChannel) + uint32_t(d->decoderChannels)) {
        return HC_ERR_CHANNEL;
    }
    device = d->key();
    return HC_ERR_NONE;
}

// A record the device accepts: its size field matches the command's size.
bool readRecord(const void* record, uint32_t size, std::vector<uint8_t>& bytes) {
    // The record must hold at least size bytes; exactly size bytes are read.
    if (record == nullptr) {
        return false;
    }
    uint32_t declared = 0;
    // Copied out rather than cast, so the leading size field is read whatever the record's
    // alignment.
    std::memcpy(&declared, record, sizeof declared);
    if (declared != size) {
        return false;
    }
    const uint8_t* p = static_cast<const uint8_t*>(record);
    bytes.assign(p, p + size);
    return true;
}

}  // namespace

extern "C" {

// The user and decoder channel are checked before the record, so a bad channel wins over a bad
// record.
HCNET_API int32_t NET_DVR_MatrixStartDynamic_V41(int32_t userId, uint32_t decoderChan, const void* record) {
    return vendorCall("NET_DVR_MatrixStartDynamic_V41", matrixArgs(userId, decoderChan, "record"), 1, 0, [=](int32_t&) {
        std::string device;
        std::vector<uint8_t> bytes;
        const uint32_t error = decoderOf(userId, decoderChan, device);
        if (error != HC_ERR_NONE) {
            return error;
        }
        if (!readRecord(record, HC_DYNAMIC_DECODE_SIZE, bytes)) {
            return uint32_t(HC_ERR_PARAMETER);
        }
        // a source of ours is really pulled, so that the decoder's state shows it
        HcDynamicDecode sent;
        // The typed record is read from the copy checked above.
        std::memcpy(&sent, bytes.data(), sizeof sent);
        // Opened before the device state is touched, so the source is pulled before setDynamic
        // stores it.
        std::shared_ptr<hiksim::DecoderSession> session = hiksim::DecoderSession::open(sent.source);
        // the session replaced ends here, outside the state's lock
        DeviceOps::get().setDynamic(device, int32_t(decoderChan), std::move(bytes), std::move(session));
        return uint32_t(HC_ERR_NONE);
    });
}

HCNET_API int32_t NET_DVR_MatrixStopDynamic(int32_t userId, uint32_t decoderChan) {
    return vendorCall("NET_DVR_MatrixStopDynamic", std::to_string(userId) + ", " + std::to_string(decoderChan), 1, 0,
                      [=](int32_t&) {
                          std::string device;
                          const uint32_t error = decoderOf(userId, decoderChan, device);
                          if (error == HC_ERR_NONE) {
                              // An empty record and a null session replace whatever was stored,
                              // ending the previous session's hold on its source.
                              DeviceOps::get().setDynamic(device, int32_t(decoderChan), {}, nullptr);
                          }
                          return error;
                      });
}

HCNET_API int32_t NET_DVR_MatrixSetLoopDecChanInfo_V41(int32_t userId, uint32_t decoderChan, const void* record) {
    return vendorCall("NET_DVR_MatrixSetLoopDecChanInfo_V41", matrixArgs(userId, decoderChan, "record"), 1, 0,
                      [=](int32_t&) {
                          std::string device;
                          std::vector<uint8_t> bytes;
                          const uint32_t error = decoderOf(userId, decoderChan, device);
                          if (error != HC_ERR_NONE) {
                              return error;
                          }
                          if (!readRecord(record, HC_LOOP_DECODE_SIZE, bytes)) {
                              return uint32_t(HC_ERR_PARAMETER);
                          }
                          // Kept as the raw bytes sent, for the test control to read back.
                          DeviceOps::get().setLoop(device, int32_t(decoderChan), std::move(bytes));
                          return uint32_t(HC_ERR_NONE);
                      });
}

HCNET_API int32_t NET_DVR_MatrixSetLoopDecChanEnable(int32_t userId, uint32_t decoderChan, uint32_t enable) {
    return vendorCall("NET_DVR_MatrixSetLoopDecChanEnable", matrixArgs(userId, decoderChan, std::to_string(enable)), 1,
                      0, [=](int32_t&) {
                          std::string device;
                          const uint32_t error = decoderOf(userId, decoderChan, device);
                          if (error != HC_ERR_NONE) {
                              return error;
                          }
                          // Checked after the channel, so a bad channel is reported first. Only 0
                          // and 1 are accepted.
                          if (enable > 1) {
                              return uint32_t(HC_ERR_PARAMETER);
                          }
                          DeviceOps::get().setLoopEnabled(device, int32_t(decoderChan), enable == 1);
                          return uint32_t(HC_ERR_NONE);
                      });
}

}  // extern "C"

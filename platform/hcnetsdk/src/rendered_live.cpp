/*
 * Packs a live camera's encoded pictures into the recorder's program stream and hands them to a
 * play's receiver. open() makes a shared Packer whose muxer callback, onMuxed, queues every output
 * block. It then opens a LiveCamera whose unit callback, onUnit, muxes one picture and delivers
 * the queued blocks. The muxer's first output is kept as the stream header, and open() fails when
 * opening the camera left it empty. Blocks muxed before start() sets the receiver stay queued and
 * go out with the first delivery after it. The stopped flag, shared with the camera thread, cuts a
 * delivery short.
 */
#include "rendered_live.h"

#include <ov/vendorsim/stream_pump.h>

#include <hcnetsdk/hcnet_sdk.h>

#include "recordings.h"

namespace hiksim {
namespace {

// Date and time of a recorder clock reading, as the packs carry them.
void setClockFields(int64_t clockMs, PsFrameInfo& info) {
    // Division rounding down, so a reading before the epoch falls in the earlier second: -1500 ms
    // gives (-1500 - 999) / 1000 = -2, not the -1 that plain division would give.
    const HcTime t = toHcTime(clockMs >= 0 ? clockMs / 1000 : (clockMs - 999) / 1000);
    info.year = uint16_t(t.year);
    info.month = uint16_t(t.month);
    info.day = uint16_t(t.day);
    info.hour = uint16_t(t.hour);
    info.minute = uint16_t(t.minute);
    info.second = uint16_t(t.second);
}

}  // namespace

struct RenderedLive::Packer {
    struct Block {
        uint32_t type;
        std::vector<uint8_t> bytes;
    };

    // Touched by open() and then by the camera's thread alone.
    IPsmuxer* muxer = nullptr;
    std::vector<uint8_t> header;
    std::vector<Block> waiting;  // muxed, not yet delivered
    int32_t width = 0;
    int32_t height = 0;
    Receiver receiver;  // set before the thread starts
    std::atomic<int64_t> delivered{0};
    // A stop from inside the receiver holds back the rest of that picture's blocks.
    std::atomic<bool> stopped{false};

    ~Packer() {
        if (muxer != nullptr) {
            muxer->Release();
        }
    }

    // Called by the muxer for each piece it outputs, with user being the Packer handed to
    // CreatePsMuxer. The bytes are copied because the buffer belongs to the muxer.
    static int32_t onMuxed(const void* data, int32_t length, const PsFrameInfo*, void* user) {
        auto* self = static_cast<Packer*>(user);
        const auto* bytes = static_cast<const uint8_t*>(data);
        // the muxer's first output is the stream's header, alone
        const bool isHeader = self->header.empty();
        if (isHeader) {
            self->header.assign(bytes, bytes + length);
        }
        self->waiting.push_back(Block{isHeader ? uint32_t(HC_DATA_STREAM_HEADER) : uint32_t(HC_DATA_STREAM),
                                      std::vector<uint8_t>(bytes, bytes + length)});
        return 0;
    }

    void onUnit(const vendorsim::CameraUnit& unit) {
        PsFrameInfo info{};
        info.key = unit.key ? 1 : 0;
        info.width = width;
        info.height = height;
        info.timestampMs = unit.streamMs;
        setClockFields(unit.clockMs, info);
        muxer->InputFrame(unit.data, int32_t(unit.size), &info);
        if (!receiver) {
            return;  // the first picture, made before the play starts, waits for it
        }
        // Swapping leaves waiting empty for the next picture's blocks. Blocks not yet sent when
        // stopped is seen are dropped with this local vector.
        std::vector<Block> blocks;
        blocks.swap(waiting);
        for (Block& b : blocks) {
            if (stopped) {
                return;
            }
            // Counted before the call, so a receiver that throws is still counted.
            ++delivered;
            try {
                receiver(b.type, b.bytes.data(), uint32_t(b.bytes.size()));
            } catch (...) {
                vendorsim::StreamPump::noteEscapedException();
            }
        }
    }
};

std::unique_ptr<RenderedLive> RenderedLive::open(const RenderedCamera& camera,
                                                 vendorsim::LiveCamera::SceneSource scene) {
    std::unique_ptr<RenderedLive> live(new RenderedLive);
    // The unit lambda holds its own copy of this shared_ptr, so the Packer outlives a RenderedLive
    // stopped from inside its receiver.
    auto packer = std::make_shared<Packer>();
    packer->width = camera.format.width;
    packer->height = camera.format.height;
    // The muxer gets the raw Packer pointer as its user value and is released in ~Packer.
    packer->muxer = CreatePsMuxer(&Packer::onMuxed, packer.get(), PS_MUXER_HIK);
    if (packer->muxer == nullptr) {
        return nullptr;
    }
    live->packer_ = packer;
    live->camera_.reset(
        new vendorsim::LiveCamera(camera.panorama, camera.format, std::move(scene),
                                  [packer](const vendorsim::CameraUnit& unit) { packer->onUnit(unit); }));
    // Opening the camera renders the first picture, which reaches onMuxed, so an empty header
    // means no picture was packed. The early return destroys live, whose destructor stops the
    // camera.
    if (!live->camera_->open() || packer->header.empty()) {
        return nullptr;
    }
    return live;
}

// camera_ is unset only when open() returned before making it.
RenderedLive::~RenderedLive() {
    if (camera_) {
        stop();
    }
}

const std::vector<uint8_t>& RenderedLive::header() const {
    return packer_->header;
}

void RenderedLive::start(Receiver receiver) {
    packer_->receiver = std::move(receiver);
    camera_->start();
}

void RenderedLive::stop() {
    // Set before stopping the camera, so a delivery already running stops at its next block.
    packer_->stopped = true;
    camera_->stop();
}

int64_t RenderedLive::delivered() const {
    return packer_->delivered;
}

}  // namespace hiksim

#include "rendered_live.h"

#include <ctime>

#include <ov/vendorsim/stream_pump.h>

#include <hcnetsdk/hcnet_sdk.h>

namespace hiksim {
namespace {

// Date and time of a recorder clock reading, as the packs carry them.
void setClockFields(int64_t clockMs, PsFrameInfo& info) {
    const std::time_t seconds = std::time_t(clockMs >= 0 ? clockMs / 1000 : (clockMs - 999) / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    info.year = uint16_t(tm.tm_year + 1900);
    info.month = uint16_t(tm.tm_mon + 1);
    info.day = uint16_t(tm.tm_mday);
    info.hour = uint16_t(tm.tm_hour);
    info.minute = uint16_t(tm.tm_min);
    info.second = uint16_t(tm.tm_sec);
}

}  // namespace

std::unique_ptr<RenderedLive> RenderedLive::open(const RenderedCamera& camera,
                                                 vendorsim::LiveCamera::SceneSource scene) {
    std::unique_ptr<RenderedLive> live(new RenderedLive);
    live->width_ = camera.format.width;
    live->height_ = camera.format.height;
    live->muxer_ = CreatePsMuxer(&RenderedLive::onMuxed, live.get(), PS_MUXER_HIK);
    if (live->muxer_ == nullptr) {
        return nullptr;
    }
    RenderedLive* raw = live.get();  // the camera is stopped before the play goes
    live->camera_.reset(new vendorsim::LiveCamera(camera.panorama, camera.format, std::move(scene),
                                                  [raw](const vendorsim::CameraUnit& unit) { raw->onUnit(unit); }));
    if (!live->camera_->open() || live->header_.empty()) {
        return nullptr;
    }
    return live;
}

RenderedLive::~RenderedLive() {
    if (camera_) {
        camera_->stop();
    }
    if (muxer_ != nullptr) {
        muxer_->Release();
    }
}

void RenderedLive::start(Receiver receiver) {
    receiver_ = std::move(receiver);
    camera_->start();
}

void RenderedLive::stop() {
    camera_->stop();
}

int32_t RenderedLive::onMuxed(const void* data, int32_t length, const PsFrameInfo*, void* user) {
    auto* live = static_cast<RenderedLive*>(user);
    const auto* bytes = static_cast<const uint8_t*>(data);
    // the muxer's first output is the stream's header, alone
    const bool header = live->header_.empty();
    if (header) {
        live->header_.assign(bytes, bytes + length);
    }
    live->waiting_.push_back(Block{header ? uint32_t(HC_DATA_STREAM_HEADER) : uint32_t(HC_DATA_STREAM),
                                   std::vector<uint8_t>(bytes, bytes + length)});
    return 0;
}

void RenderedLive::onUnit(const vendorsim::CameraUnit& unit) {
    PsFrameInfo info{};
    info.key = unit.key ? 1 : 0;
    info.width = width_;
    info.height = height_;
    info.timestampMs = unit.streamMs;
    setClockFields(unit.clockMs, info);
    muxer_->InputFrame(unit.data, int32_t(unit.size), &info);
    if (!receiver_) {
        return;  // the first picture, made before the play starts, waits for it
    }
    std::vector<Block> blocks;
    blocks.swap(waiting_);
    for (Block& b : blocks) {
        ++delivered_;
        try {
            receiver_(b.type, b.bytes.data(), uint32_t(b.bytes.size()));
        } catch (...) {
            vendorsim::StreamPump::noteEscapedException();
        }
    }
}

}  // namespace hiksim

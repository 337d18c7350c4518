/*
 * Simulates a live H.264 camera. A scene callback picks what each picture shows, a painter turns
 * that into a YUV picture, the encoder compresses it, and onPacket forwards each packet to the
 * unit receiver, stamped with the scene's clockMs. open creates the encoder and delivers picture 0
 * on the caller's thread. start hands the state to startDelivery, and State::run paces the later
 * pictures. stop and the destructor end delivery through stopDelivery. Exceptions from the
 * callbacks are counted rather than passed on.
 */
#include <ov/vendorsim/live_camera.h>

#include <ov/vendorsim/stop_delivery.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <ov/avc/h264_enc.h>

namespace vendorsim {
namespace {

// One counter for every LiveCamera in the process. escapedExceptions reads it.
std::atomic<int64_t> g_escaped{0};

}  // namespace

struct LiveCamera::State {
    CameraFormat format;
    SceneSource scene;
    UnitReceiver onUnit;
    PictureReceiver onPicture;
    CameraPainter painter;
    boost::shared_ptr<AVC::H264Enc> encoder;
    int64_t pictureIndex = 0;
    // onPacket copies this scene's clockMs into each unit it passes on.
    CameraScene current;  // the scene of the picture being encoded
    std::atomic<int64_t> pictures{0};

    // stopDelivery's members
    std::mutex mutex;
    std::condition_variable wake;
    std::thread thread;
    std::thread::id threadId;
    bool started = false;
    bool finished = false;
    std::atomic<bool> stopping{false};

    State(std::shared_ptr<const Panorama> panorama, CameraFormat f)
        : format(f), painter(std::move(panorama), f.width, f.height) {}

    // Picture n is due n/fps seconds after the first, without a rounded
    // period adding up.
    int64_t dueMs(int64_t n) const { return n * 1000 / format.fps; }

    // Returns false when the scene throws, in which case nothing is painted, or when Encode fails.
    // An exception from onPicture is counted, and encoding still goes ahead.
    bool deliverNext() {
        try {
            current = scene();
        } catch (...) {
            ++g_escaped;
            return false;
        }
        const YuvImage& picture = painter.paint(current);
        if (onPicture) {
            try {
                onPicture(picture, current);
            } catch (...) {
                ++g_escaped;
            }
        }
        AVC::DecFrame frame{};
        // The timestamp comes from the picture index. At 30 fps, pictures 1, 2 and 3 get 33, 66
        // and 100 ms, so the periods add up without drift.
        frame.pts = dueMs(pictureIndex);
        frame.width = picture.width;
        frame.height = picture.height;
        frame.data[0] = picture.y.data();
        frame.data[1] = picture.u.data();
        frame.data[2] = picture.v.data();
        frame.linesize[0] = picture.width;
        frame.linesize[1] = picture.chromaWidth();
        frame.linesize[2] = picture.chromaWidth();
        ++pictureIndex;
        // pictures is atomic because pictures() reads it from other threads, while pictureIndex is
        // used only by the delivering code.
        ++pictures;
        // Encode reports success as zero.
        return encoder->Encode(&frame) == 0;
    }

    void onPacket(AVC::Packet* packet) {
        CameraUnit unit;
        unit.data = packet->data;
        unit.size = std::size_t(packet->size);
        unit.key = packet->key != 0;
        unit.streamMs = packet->pts;
        unit.clockMs = current.clockMs;
        try {
            onUnit(unit);
        } catch (...) {
            ++g_escaped;
        }
    }

    // Counts from 1 because open already delivered picture 0. Deadlines are measured from t0, so
    // after a late picture the next wait returns at once and delivery catches up. A wait ends
    // early only when stopping is set, and then returns without delivering. The result of
    // deliverNext is ignored, so one failed picture does not end the loop.
    void run() {
        const auto t0 = std::chrono::steady_clock::now();
        for (int64_t n = 1;; ++n) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                if (wake.wait_until(lock, t0 + std::chrono::milliseconds(dueMs(n)),
                                    [this] { return stopping.load(); })) {
                    return;
                }
            }
            deliverNext();
        }
    }
};

LiveCamera::LiveCamera(std::shared_ptr<const Panorama> panorama, CameraFormat format, SceneSource scene,
                       UnitReceiver onUnit, PictureReceiver onPicture)
    : state_(std::make_shared<State>(std::move(panorama), format)) {
    state_->scene = std::move(scene);
    state_->onUnit = std::move(onUnit);
    state_->onPicture = std::move(onPicture);
}

LiveCamera::~LiveCamera() {
    stop();
}

bool LiveCamera::open() {
    State& s = *state_;
    // A second open is refused. Rates outside 1 to 60 fps are refused too, which also keeps dueMs
    // from dividing by zero.
    if (s.encoder || s.format.fps < 1 || s.format.fps > 60) {
        return false;
    }
    s.encoder = AVC::CreateH264Enc(s.format.width, s.format.height);
    if (!s.encoder) {
        return false;
    }
    // Capturing state_ instead would make the state keep itself alive through its own encoder's
    // callback.
    State* raw = state_.get();  // the encoder lives and dies with the state
    s.encoder->SetOutput([raw](AVC::Packet* packet) { raw->onPacket(packet); });
    return s.deliverNext();
}

void LiveCamera::start() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Before a successful open, or once started, start does nothing.
    if (state_->started || !state_->encoder) {
        return;
    }
    state_->started = true;
    startDelivery(state_);
}

void LiveCamera::stop() {
    State& state = *state_;
    // stopping is set through this callback, and run's wait predicate checks it.
    stopDelivery(state, [&state] { state.stopping = true; });
}

int64_t LiveCamera::pictures() const {
    return state_->pictures;
}

int64_t LiveCamera::escapedExceptions() {
    return g_escaped;
}

}  // namespace vendorsim

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "camera_scene.h"

namespace vendorsim {

// The picture size and rate of a live-rendered camera: small by default, as
// every play of it encodes on its own.
struct CameraFormat {
    int width = 320;
    int height = 240;
    int fps = 25;
};

// One encoded picture of a live-rendered camera, before any make's framing:
// an H.264 access unit in Annex-B form, valid during the call only.
struct CameraUnit {
    const uint8_t* data = nullptr;
    std::size_t size = 0;
    bool key = false;      // an IDR picture, beginning with SPS and PPS
    int64_t streamMs = 0;  // since the play's first picture
    int64_t clockMs = 0;   // the device's clock when it was taken (CameraScene::clockMs)
};

// A live-rendered camera for one play: paints the scene where the head points
// now, encodes it (libx264 through the codec library) and hands the access
// unit on, a picture every 1/fps second of the machine's steady clock, on a
// thread of its own. Nothing is painted or encoded before open() or after
// stop(): a camera nobody plays costs nothing.
class LiveCamera {
public:
    // Asked for each picture, on the camera's thread.
    using SceneSource = std::function<CameraScene()>;
    // Each painted picture before it is encoded (may be empty), then its unit.
    using PictureReceiver = std::function<void(const YuvImage&, const CameraScene&)>;
    using UnitReceiver = std::function<void(const CameraUnit&)>;

    LiveCamera(std::shared_ptr<const Panorama> panorama, CameraFormat format, SceneSource scene, UnitReceiver onUnit,
               PictureReceiver onPicture = PictureReceiver());
    ~LiveCamera();  // stops
    LiveCamera(const LiveCamera&) = delete;
    LiveCamera& operator=(const LiveCamera&) = delete;

    // Makes the encoder and delivers the first picture on the calling thread,
    // so that a framing which starts with a header built from it has it at
    // once. False when the encoder cannot be made or refuses the picture.
    bool open();
    // The pictures after the first, from a thread of its own; once only.
    void start();
    // As StreamPump::stop: when it returns no receiver runs or will run,
    // unless called from inside a receiver (then the thread ends after it).
    void stop();

    int64_t pictures() const;
    // Exceptions the receivers let out (swallowed to keep the thread alive).
    static int64_t escapedExceptions();

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace vendorsim

// A test plug-in for the gateway: the device type "flaky", a camera that a
// test can unplug and plug in again from another process. Its address is a
// state file: while the file reads "down", the camera sends nothing and
// refuses to open (error -1, "设备离线"); otherwise its live channels pass
// on the frames of a "file" channel of the media file named as its channel.
#include <atomic>
#include <fstream>
#include <mutex>
#include <string>

#include <ov/devcore.h>
#include <ov/text/gbk.h>

namespace {

bool Down(const std::string& stateFile) {
    std::ifstream in(stateFile);
    std::string state;
    in >> state;
    return state == "down";
}

class FlakyChan final : public OV::LiveChan {
public:
    FlakyChan(std::string stateFile, std::string media) : stateFile_(std::move(stateFile)), media_(std::move(media)) {}
    ~FlakyChan() {
        inner_.reset();  // returns once its callbacks are over
    }
    int32_t SetCallback(OV::FrameCallback onFrame, OV::FrameCallback) override {
        std::lock_guard<std::mutex> lock(mutex_);
        onFrame_ = onFrame;
        return 0;
    }
    int32_t Start() override {
        if (Down(stateFile_)) {
            throw OV::ovnexception_imp(-1, ovtext::utf8ToGbk("设备离线"));
        }
        OV::ChanOpt opt{"file", "", "", "", media_.c_str()};
        inner_ = OV::GetLiveH264Chan(&opt);
        inner_->SetCallback([this](OV::StreamFrame* frame) { forward(frame); }, OV::FrameCallback());
        return inner_->Start();
    }
    int32_t MakeKeyFrame() override { return 0; }

private:
    void forward(OV::StreamFrame* frame) {
        // a camera unplugged goes silent; it says nothing of it
        if (++frames_ % 5 == 0) {
            down_ = Down(stateFile_);
        }
        if (down_) {
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (onFrame_) {
            onFrame_(frame);
        }
    }

    const std::string stateFile_;
    const std::string media_;
    std::mutex mutex_;
    OV::FrameCallback onFrame_;
    boost::shared_ptr<OV::LiveChan> inner_;
    uint64_t frames_ = 0;
    bool down_ = false;
};

// g++ 12 at -O3 reports Boost.Function's copy of its whole small-object
// buffer as a read of uninitialised bytes when the stored lambda is empty and
// fills none of them: a false report from inlining, silenced for these
// assignments only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
class Provider : public OV::VideoDevSDKMakerProvider {
public:
    boost::shared_ptr<VideoDevSDKMaker> create() override {
        boost::shared_ptr<VideoDevSDKMaker> maker(new VideoDevSDKMaker());
        maker->name = "flaky";
        maker->fill = [](VideoDevSDK* sdk) {
            sdk->GetLiveH264Chan = [](OV::ChanOpt* opt) {
                return boost::shared_ptr<OV::LiveChan>(new FlakyChan(opt->addr, opt->chan));
            };
        };
        return maker;
    }
};
#pragma GCC diagnostic pop

}  // namespace

OV_PLUGIN_ENTRY {
    host.add(new Provider());
    return true;
}

#pragma once

// What the end-to-end tests of the recorder plug-ins share: a simulated
// recorder of one make (its simulation file named by an environment variable,
// the stream files beside it), the plug-in as the core loads it, the frames a
// channel delivers, and FFmpeg's view of the test clip to hold them against.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ov/devcore.h>

namespace ovtest {

std::string env(const char* name);
// Output of a command, or "" when it cannot run.
std::string run(const std::string& command);
// Video frames of a media file as ffprobe counts them (0 when it cannot).
int frameCount(const std::string& file);
// The MD5 of every decoded picture, in display order.
std::vector<std::string> pictureHashes(const std::string& file);
// What FFmpeg's H.264 decoder says is wrong with a file's pictures (a slice
// whose parameter sets never came, say); "" when every picture decodes.
std::string decoderComplaints(const std::string& file);
std::vector<uint8_t> readBytes(const std::string& path);
void saveBytes(const std::vector<uint8_t>& bytes, const std::string& path);

// What a channel's frame callback delivered, up to a wanted count of frames
// (or of bytes); later frames are passed over.
struct CollectedFrames {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<OV::StreamFrame> frames;  // data pointers not kept
    std::vector<uint8_t> bytes;
    std::size_t wanted = 0;  // frames, or bytes when counting bytes
    bool byBytes = false;

    OV::FrameCallback callback();
    bool done() const;
    // False when the wanted count does not come within two minutes.
    bool wait();
};

// One make's recorder, simulated, under the core.
struct E2eMake {
    const char* simFileVariable;  // environment variable naming the simulation file
    OV::ChanOpt chan;             // the channel of the clip
};

class PluginE2eTest : public testing::Test {
protected:
    explicit PluginE2eTest(const E2eMake& make) : make_(make), chan_(make.chan) {}

    // Skips without ffprobe: every check holds pictures against FFmpeg's.
    void SetUp() override;
    void TearDown() override;

    // The folder of the simulation file, where its stream files lie and
    // where a test writes what it received.
    std::string simFolder() const;
    // Starts the channel and collects until `got` is done; the channel is
    // stopped and released either way.
    void collect(boost::shared_ptr<OV::LiveChan> chan, CollectedFrames& got);
    // The H.264 channel of the clip gives every picture of the clip, at the
    // clip's times, as FFmpeg decodes them.
    void expectEveryPictureOfTheClip();
    // Downloads a range of the clip's channel into `out` through the make's
    // record, until its position says 100 (within two minutes).
    void download(const OV::DevTime& from, const OV::DevTime& to, const std::string& out);
    // A record search of the clip's channel without a callback finds
    // recordings and reaches the host as a missing operation (-3002).
    void expectASearchWithoutACallbackIsAMissingOperation();

    E2eMake make_;
    OV::ChanOpt chan_;
};

}  // namespace ovtest

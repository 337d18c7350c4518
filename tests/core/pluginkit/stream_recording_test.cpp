/*
 * StreamRecording writes handed blocks to a file only between Start and Stop. A header given at
 * any time is put at the start of the file whenever the recording begins. Blocks handed before
 * Start are not written, a Start while recording keeps the first file, and a failed Start leaves
 * the recording free to start later.
 */
#include <ov/pluginkit/stream_recording.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace {

const uint8_t kHeader[] = {'H', 'H'};
const uint8_t kData1[] = {'1'};
const uint8_t kData2[] = {'2', '2'};

class StreamRecordingTest : public testing::Test {
protected:
    void SetUp() override {
        // One file per test under the temporary folder, named after the test and removed before
        // and after it.
        path_ = testing::TempDir() + "stream_recording_" +
                testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
        std::remove(path_.c_str());
    }
    void TearDown() override { std::remove(path_.c_str()); }

    std::string saved() const {
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string path_;
};

// The recording started at each point of a stream: header, data, data.
TEST_F(StreamRecordingTest, TheFileStartsWithTheHeaderWheneverTheRecordingStarts) {
    struct Case {
        int startAfter;  // blocks handed over before Start: 0 to 3
        bool withHeader;
        const char* file;
    } cases[] = {
        {0, true, "HH122"}, {1, true, "HH122"}, {2, true, "HH22"}, {3, true, "HH"},
        {0, false, "122"},  {1, false, "122"},  {2, false, "22"},  {3, false, ""},
    };
    for (const Case& c : cases) {
        std::remove(path_.c_str());
        OV::pluginkit::StreamRecording recording;
        int handed = 0;
        auto startAt = [&] {
            // Start runs at the startAfter-th of the four calls below, counting from 0. With 2,
            // Header and the first Write come before it, so the file is "HH22". An ASSERT failure
            // here leaves only the lambda.
            if (handed++ == c.startAfter) {
                ASSERT_EQ(0, recording.Start(path_.c_str()));
            }
        };
        startAt();
        if (c.withHeader) {
            recording.Header(kHeader, sizeof kHeader);
        }
        startAt();
        recording.Write(kData1, sizeof kData1);
        startAt();
        recording.Write(kData2, sizeof kData2);
        startAt();
        recording.Stop();
        EXPECT_EQ(c.file, saved()) << "started after " << c.startAfter << (c.withHeader ? " with" : " without");
    }
}

TEST_F(StreamRecordingTest, ASecondStartKeepsTheFirstFileAndStopEndsTheRecording) {
    OV::pluginkit::StreamRecording recording;
    ASSERT_EQ(0, recording.Start(path_.c_str()));
    const std::string other = path_ + ".other";
    EXPECT_EQ(0, recording.Start(other.c_str()));
    recording.Write(kData1, sizeof kData1);
    recording.Stop();
    recording.Write(kData2, sizeof kData2);
    recording.Stop();  // twice is harmless
    EXPECT_EQ("1", saved());
    // The second Start returned 0 but created no file.
    EXPECT_EQ(nullptr, std::fopen(other.c_str(), "rb"));
}

TEST_F(StreamRecordingTest, NoPathOrAnUnwritablePlaceIsRefused) {
    OV::pluginkit::StreamRecording recording;
    EXPECT_EQ(-1, recording.Start(nullptr));
    EXPECT_EQ(-1, recording.Start("/nonexistent-folder/x.bin"));
    recording.Write(kData1, sizeof kData1);  // nothing to write to
    // After two refused Starts, the recording can still start.
    EXPECT_EQ(0, recording.Start(path_.c_str()));
}

}  // namespace

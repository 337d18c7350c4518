// The calls every face shares, through a made-up face whose codes are all
// different from each other and from the real faces', so that a call which
// reports another code than its own, or a code of its own instead of the
// face's, shows here.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ov/player/port_face.h>

namespace {

// Traits the face is instantiated with: port count, framing, the integers returned for success and
// failure, stream-mode values and error codes. kMaxPorts = 3 is what PortsRunOutAndComeBack uses
// up: the fixture's port plus two more.
struct FakeCodes {
    static constexpr int32_t kMaxPorts = 3;
    static constexpr ovplay::Framing kFraming = ovplay::Framing::Dhav;
    // Journal lines end with " -> 7" on success and " -> -7 (error N)" on failure, as the journal
    // checks below expect.
    static constexpr int32_t kTrue = 7;
    static constexpr int32_t kFalse = -7;
    static constexpr uint32_t kStreamLive = 20;
    static constexpr uint32_t kStreamFile = 21;
    // kNoError is what lastError reports when a port's last call succeeded. kInjected is reported
    // for a queued failure given code 0.
    static constexpr uint32_t kNoError = 100;
    static constexpr uint32_t kInjected = 101;
    static constexpr uint32_t kParaOver = 102;
    static constexpr uint32_t kOrderError = 103;
    static constexpr uint32_t kBufOver = 104;
    static constexpr uint32_t kNotSupport = 105;
    static constexpr uint32_t kOpenFileError = 106;
    static constexpr uint32_t kNoPicture = 107;
    static constexpr uint32_t kBufTooSmall = 108;
    static constexpr uint32_t kNoFreePort = 109;
};

// Every call is static, and state lives in the single Face::Table::get() shared by all tests. That
// is why TearDown must empty it.
typedef ovplay::PortFace<FakeCodes> Face;

class PortFaceTest : public testing::Test {
protected:
    void SetUp() override {
        // The journal is cleared after taking the port so that takePort's own line is not counted
        // by a test.
        ASSERT_EQ(FakeCodes::kTrue, Face::takePort("Fake_GetPort", &port_));
        Face::Table::get().journal().clear();
    }
    void TearDown() override {
        // Releases every port number from 0 to kMaxPorts-1, whether or not it was taken. Leftover
        // ports or queued faults would otherwise make the next test's takePort or calls fail.
        for (int32_t i = 0; i < FakeCodes::kMaxPorts; ++i) {
            Face::Table::get().release(i);
        }
        Face::Table::get().faults().clear();
        Face::Table::get().journal().clear();
    }

    // The journal's last line.
    std::string lastLine() {
        std::string line;
        // entry(count() - 1) is the newest line. Each caller makes a face call first, so the
        // journal is not empty here.
        Face::Table::get().journal().entry(Face::Table::get().journal().count() - 1, line);
        return line;
    }

    // Stays -1 until SetUp's takePort writes it.
    int32_t port_ = -1;
};

// Each case is a call that must return kFalse and leave its expected code in lastError and in the
// journal line.
TEST_F(PortFaceTest, EachFailureReportsTheFacesOwnCode) {
    const uint8_t byte = 0;
    struct Case {
        const char* what;
        std::function<int32_t(int32_t port)> call;
        uint32_t error;
        // Set when the failure is recorded under -1 because the call names no taken port: port
        // 2000, a port already freed, or a null out pointer.
        bool stray;  // the failure names no taken port
    } cases[] = {
        {"mode out of range", [](int32_t p) { return Face::setStreamOpenMode("Fake_Mode", p, 1); }, 102, false},
        {"buffer too small", [](int32_t p) { return Face::openStream("Fake_Open", p, "", 100, nullptr, 0, 1024); }, 102,
         false},
        {"header refused", [](int32_t p) { return Face::openStream("Fake_Open", p, "", 55, nullptr, 0, 0); }, 55,
         false},
        {"data without a stream", [&](int32_t p) { return Face::inputData("Fake_Input", p, &byte, 1); }, 103, false},
        {"null data", [](int32_t p) { return Face::inputData("Fake_Input", p, nullptr, 1); }, 102, false},
        {"closing nothing", [](int32_t p) { return Face::closeStream("Fake_Close", p); }, 103, false},
        {"no file path", [](int32_t p) { return Face::openFile("Fake_OpenFile", p, nullptr); }, 102, false},
        {"no such file", [](int32_t p) { return Face::openFile("Fake_OpenFile", p, "/nonexistent/x.dav"); }, 106,
         false},
        {"closing no file", [](int32_t p) { return Face::closeFile("Fake_CloseFile", p); }, 103, false},
        {"position out of range", [](int32_t p) { return Face::setPlayPosition("Fake_SetPos", p, 1.5f); }, 102, false},
        {"seek without a file", [](int32_t p) { return Face::setPlayPosition("Fake_SetPos", p, 0.5f); }, 103, false},
        {"play with nothing open", [](int32_t p) { return Face::play("Fake_Play", p, 0); }, 103, false},
        {"pause with nothing open", [](int32_t p) { return Face::pause("Fake_Pause", p, 1); }, 103, false},
        {"faster with nothing open", [](int32_t p) { return Face::fast("Fake_Fast", p); }, 103, false},
        {"slower with nothing open", [](int32_t p) { return Face::slow("Fake_Slow", p); }, 103, false},
        {"live streams have no speed",
         [](int32_t p) {
             // Switching to live mode succeeds, after which fast is refused with kNotSupport
             // instead of an order error.
             Face::setStreamOpenMode("Fake_Mode", p, FakeCodes::kStreamLive);
             return Face::fast("Fake_Fast", p);
         },
         105, false},
        {"step with nothing open", [](int32_t p) { return Face::oneByOne("Fake_Step", p); }, 103, false},
        {"stop with nothing open", [](int32_t p) { return Face::stop("Fake_Stop", p); }, 103, false},
        {"sound with nothing open", [](int32_t p) { return Face::playSound("Fake_Sound", p); }, 103, false},
        {"no sound to stop", [](int32_t p) { return Face::stopSound("Fake_NoSound", p); }, 103, false},
        {"no picture yet",
         [](int32_t p) {
             // call runs the lambda on the taken port and reports its failure code. With nothing
             // decoded yet, copyJpeg gives kNoPicture.
             return Face::call("Fake_Jpeg", p, "", [](Face::Port& port) {
                 uint32_t length = 0;
                 return Face::copyJpeg(port, 85, nullptr, 0, &length);
             });
         },
         107, false},
        {"no such port", [](int32_t) { return Face::stop("Fake_Stop", 2000); }, 102, true},
        {"port freed twice",
         [](int32_t p) {
             // The first free succeeds. The second names a port that is no longer taken, so its
             // error goes to -1.
             Face::freePort("Fake_Free", p);
             return Face::freePort("Fake_Free", p);
         },
         102, true},
        {"no room for the port number", [](int32_t) { return Face::takePort("Fake_GetPort", nullptr); }, 102, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A released port is handed out again, as PortsRunOutAndComeBack shows. Each case
        // therefore gets the same number with fresh state, so the live mode or double free of an
        // earlier case does not carry over.
        Face::Table::get().release(port_);
        ASSERT_EQ(FakeCodes::kTrue, Face::takePort("Fake_GetPort", &port_));
        EXPECT_EQ(FakeCodes::kFalse, c.call(port_));
        EXPECT_EQ(c.error, Face::lastError(c.stray ? -1 : port_));
        // The journal line must carry this code, not only lastError.
        EXPECT_NE(std::string::npos, lastLine().find(" -> -7 (error " + std::to_string(c.error) + ")")) << lastLine();
    }
}

// Calls answering with a value fail with 0xFFFFFFFF or -1.0 both for a port with nothing open and
// for port 2000. Afterwards lastError on port_ is still kNoError, so these calls leave no error
// there.
TEST_F(PortFaceTest, ResultsOfCallsThatAnswerWithAValue) {
    // nothing open: the failure values; no such port: the same
    for (const int32_t port : {port_, int32_t(2000)}) {
        EXPECT_EQ(0xFFFFFFFFu, Face::fileTime("Fake_FileTime", port));
        EXPECT_EQ(-1.0f, Face::playPosition("Fake_Pos", port));
    }
    EXPECT_EQ(0u, Face::playedTime("Fake_Played", port_));
    EXPECT_EQ(FakeCodes::kNoError, Face::lastError(port_));
}

TEST_F(PortFaceTest, AStreamTakesItsBufferAndNoMore) {
    // A stream opened with exactly kMinBufferBytes takes that many bytes in one input while not
    // playing. One more byte overflows with kBufOver.
    const std::vector<uint8_t> block(ovplay::Player::kMinBufferBytes, 0);
    ASSERT_EQ(FakeCodes::kTrue, Face::setStreamOpenMode("Fake_Mode", port_, FakeCodes::kStreamFile));
    ASSERT_EQ(FakeCodes::kTrue,
              Face::openStream("Fake_Open", port_, "NULL", FakeCodes::kNoError, nullptr, 0, uint32_t(block.size())));
    // The framing comes from FakeCodes::kFraming.
    EXPECT_EQ(ovplay::Framing::Dhav, Face::Table::get().find(port_)->player.framing());
    // opened, not playing: nothing is taken out of the buffer
    EXPECT_EQ(FakeCodes::kTrue, Face::inputData("Fake_Input", port_, block.data(), uint32_t(block.size())));
    EXPECT_EQ(FakeCodes::kFalse, Face::inputData("Fake_Input", port_, block.data(), 1));
    EXPECT_EQ(FakeCodes::kBufOver, Face::lastError(port_));
    EXPECT_EQ("Fake_Input(" + std::to_string(port_) + ", 1 bytes) -> -7 (error 104)", lastLine());

    // closeStream turns sound off as well, and a successful close leaves kNoError.
    EXPECT_EQ(FakeCodes::kTrue, Face::playSound("Fake_Sound", port_));
    EXPECT_TRUE(Face::Table::get().find(port_)->sound);
    EXPECT_EQ(FakeCodes::kTrue, Face::closeStream("Fake_Close", port_));
    EXPECT_FALSE(Face::Table::get().find(port_)->sound);
    EXPECT_EQ(FakeCodes::kNoError, Face::lastError(port_));
}

TEST_F(PortFaceTest, PortsRunOutAndComeBack) {
    int32_t second = -1;
    int32_t third = -1;
    ASSERT_EQ(FakeCodes::kTrue, Face::takePort("Fake_GetPort", &second));
    ASSERT_EQ(FakeCodes::kTrue, Face::takePort("Fake_GetPort", &third));
    // The refused takePort must leave the out value at 55, record kNoFreePort under -1 and log -1
    // as the port.
    int32_t none = 55;
    EXPECT_EQ(FakeCodes::kFalse, Face::takePort("Fake_GetPort", &none));
    EXPECT_EQ(55, none);
    EXPECT_EQ(FakeCodes::kNoFreePort, Face::lastError(-1));
    EXPECT_EQ("Fake_GetPort(-1) -> -7 (error 109)", lastLine());

    // Freeing one port lets takePort return that same number again.
    ASSERT_EQ(FakeCodes::kTrue, Face::freePort("Fake_Free", second));
    EXPECT_EQ(FakeCodes::kTrue, Face::takePort("Fake_GetPort", &none));
    EXPECT_EQ(second, none);
    EXPECT_EQ("Fake_GetPort(" + std::to_string(second) + ") -> 7", lastLine());
}

TEST_F(PortFaceTest, QueuedFailuresComeBeforeTheCall) {
    // Faults queue per call name and are used in order. Code 0 reports kInjected, and any other
    // code reports itself.
    Face::Table::get().faults().failNext("Fake_Stop", 0);
    Face::Table::get().faults().failNext("Fake_Stop", 55);
    Face::Table::get().faults().failNext("Fake_GetPort", 0);
    EXPECT_EQ(FakeCodes::kFalse, Face::stop("Fake_Stop", port_));
    EXPECT_EQ(FakeCodes::kInjected, Face::lastError(port_));
    // a queued failure comes even for a port that is not taken
    EXPECT_EQ(FakeCodes::kFalse, Face::stop("Fake_Stop", 2000));
    EXPECT_EQ(55u, Face::lastError(-1));
    int32_t port = -1;
    EXPECT_EQ(FakeCodes::kFalse, Face::takePort("Fake_GetPort", &port));
    EXPECT_EQ(-1, port);
    EXPECT_EQ(FakeCodes::kInjected, Face::lastError(-1));
    // the queue is used up: the next stop fails only as the engine says
    EXPECT_EQ(FakeCodes::kFalse, Face::stop("Fake_Stop", port_));
    EXPECT_EQ(FakeCodes::kOrderError, Face::lastError(port_));
}

}  // namespace

// Control of a decoder device: the records read back byte for byte where the
// decoder reads them.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <hcnetsdk/hiksim_control_ops.h>
#include <ov/ovnexception.h>

#include "hik_decoder_device.h"
#include "sim_fixture.h"

using hiktest::Calls;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

const char* const kDecoderHost = "10.2.9.1";

class HikDecoderDeviceTest : public hiktest::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        ASSERT_EQ(0, HikSim_AddDevice(R"({"host": "10.2.9.1", "users": {"admin": "12345"},
            "decoderChannels": 16, "firstDecoderChannel": 5})"))
            << HikSim_LastMessage();
    }

    std::vector<uint8_t> record(int32_t decChan, int32_t kind) {
        std::vector<uint8_t> bytes(20000);
        const int32_t size =
            HikSim_DecoderRecord(kDecoderHost, 8000, decChan, kind, bytes.data(), int32_t(bytes.size()));
        EXPECT_GE(size, 0);
        bytes.resize(std::size_t(std::max(size, 0)));
        return bytes;
    }
};

uint32_t u32(const std::vector<uint8_t>& b, std::size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

uint16_t u16(const std::vector<uint8_t>& b, std::size_t at) {
    uint16_t v = 0;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

std::string text(const std::vector<uint8_t>& b, std::size_t at, std::size_t width) {
    const char* p = reinterpret_cast<const char*>(b.data() + at);
    EXPECT_LT(strnlen(p, width), width) << "no terminator within the field at " << at;
    return std::string(p, strnlen(p, width));
}

struct Source {
    const char* type;
    const char* addr;
    const char* user;
    const char* passw;
    const char* chan;
    uint32_t stream;
    // expected
    uint8_t factory;
    const char* host;
    uint16_t port;
};

const Source kSources[] = {
    {"hik", "10.2.0.1:8001", "admin", "12345", "33", 1, 0, "10.2.0.1", 8001},
    {"dahua", "10.3.0.7", "viewer", "pw", "2", 0, 14, "10.3.0.7", 8000},
    {"hik", "fe80::1:37777", "u", "p", "4", 0x101, 0, "fe80", 0},  // split at the first colon
};

// Every byte of a source description the decoder reads, and nothing else.
void expectSource(const std::vector<uint8_t>& b, std::size_t base, const Source& s) {
    EXPECT_EQ(uint32_t(std::stoul(s.chan)), u32(b, base + 112)) << s.addr;
    EXPECT_EQ(s.host, text(b, base + 140, 64));
    EXPECT_EQ(s.port, u16(b, base + 204)) << s.addr;
    EXPECT_EQ(0, b[base + 207]);
    EXPECT_EQ(uint8_t(s.stream), b[base + 208]);
    EXPECT_EQ(s.factory, b[base + 209]);
    EXPECT_EQ(2, b[base + 210]);
    EXPECT_EQ(4, b[base + 213]);
    EXPECT_EQ(s.user, text(b, base + 216, 32));
    EXPECT_EQ(s.passw, text(b, base + 248, 16));
}

OvSmsDnyDecOpt dynamicOpt(const Source& s, const char* decChan) {
    return OvSmsDnyDecOpt{"hik",  kDecoderHost, "admin", "12345", decChan, s.type,
                          s.addr, s.user,       s.passw, s.chan,  s.stream};
}

}  // namespace

TEST_F(HikDecoderDeviceTest, DynamicDecodeRecordsReadBackAtTheirOffsets) {
    for (const Source& s : kSources) {
        OvSmsDnyDecOpt opt = dynamicOpt(s, "6");
        ASSERT_EQ(0, hik::StartDynamicDec(&opt)) << s.addr;
        const std::vector<uint8_t> b = record(6, HIKSIM_DYNAMIC_RECORD);
        ASSERT_EQ(372u, b.size());
        EXPECT_EQ(372u, u32(b, 0));
        EXPECT_EQ(1, b[4]);
        expectSource(b, 8, s);
    }
    EXPECT_THAT(Calls("NET_DVR_MatrixStartDynamic_V41"), testing::Each(HasSubstr(", 6, record) -> 1")));
    OvSmsDecChan stop{"hik", kDecoderHost, "admin", "12345", "6"};
    EXPECT_EQ(0, hik::StopDynamicDec(&stop));
    EXPECT_EQ(0u, record(6, HIKSIM_DYNAMIC_RECORD).size());
    OvSmsDecChan outside{"hik", kDecoderHost, "admin", "12345", "99"};
    EXPECT_EQ(0, hik::StopDynamicDec(&outside)) << "whatever the vendor answers";
    EXPECT_THAT(Calls("NET_DVR_MatrixStopDynamic").back(), HasSubstr("(error 4)"));
}

TEST_F(HikDecoderDeviceTest, LongTextsAreCutWithinTheirFields) {
    const std::string longHost(100, 'h');
    const std::string longUser(40, 'u');
    const std::string longPass(40, 'p');
    const std::string addr = longHost + ":8123";
    OvSmsDnyDecOpt opt{"hik",        kDecoderHost,     "admin",          "12345", "5", "hik",
                       addr.c_str(), longUser.c_str(), longPass.c_str(), "1",     0};
    ASSERT_EQ(0, hik::StartDynamicDec(&opt));
    const std::vector<uint8_t> b = record(5, HIKSIM_DYNAMIC_RECORD);
    ASSERT_EQ(372u, b.size());
    EXPECT_EQ(longHost.substr(0, 63), text(b, 8 + 140, 64));
    EXPECT_EQ(8123, u16(b, 8 + 204)) << "the port is not overwritten by the host";
    EXPECT_EQ(longUser.substr(0, 31), text(b, 8 + 216, 32));
    EXPECT_EQ(longPass.substr(0, 15), text(b, 8 + 248, 16));
    EXPECT_EQ(0, b[8 + 248 + 15]);
}

TEST_F(HikDecoderDeviceTest, UnknownSourceTypesFailWithoutAVendorCall) {
    Source s = kSources[0];
    for (const char* type : {"file", "", "HIK", "ovsms"}) {
        s.type = type;
        OvSmsDnyDecOpt opt = dynamicOpt(s, "6");
        EXPECT_EQ(-1, hik::StartDynamicDec(&opt)) << type;
    }
    s.type = nullptr;
    OvSmsDnyDecOpt opt = dynamicOpt(s, "6");
    EXPECT_EQ(-1, hik::StartDynamicDec(&opt));
    EXPECT_EQ(0, HikSim_CountCalls("NET_DVR_MatrixStartDynamic_V41"));
}

TEST_F(HikDecoderDeviceTest, DynamicDecodeFailures) {
    OvSmsDnyDecOpt opt = dynamicOpt(kSources[0], "6");
    ASSERT_EQ(0, HikSim_FailNext("NET_DVR_MatrixStartDynamic_V41", 0));
    EXPECT_EQ(-1, hik::StartDynamicDec(&opt));
    OvSmsDnyDecOpt outside = dynamicOpt(kSources[0], "1");  // below the first decoder channel
    EXPECT_THROW(hik::StartDynamicDec(&outside), OV::ovnexception);
    ASSERT_EQ(0, HikSim_FailNext("NET_DVR_Login_V30", 0));
    EXPECT_EQ(-2002, hik::StartDynamicDec(&opt));
}

TEST_F(HikDecoderDeviceTest, LoopListsSendUpToSixtyFourSourcesInOrder) {
    for (int32_t count : {0, 3, 64, 70}) {
        std::unique_ptr<OvSmsLoopDecOpt> opt(new OvSmsLoopDecOpt());
        *opt = OvSmsLoopDecOpt{"hik", kDecoderHost, "admin", "12345", "7", 30, count, {}};
        std::vector<std::string> chans;
        for (int32_t i = 0; i < OVSMS_MAX_LOOP_SOURCES; ++i) {
            chans.push_back(std::to_string(i + 1));
        }
        for (int32_t i = 0; i < OVSMS_MAX_LOOP_SOURCES; ++i) {
            const Source& s = kSources[i % 3];
            opt->sources[i] =
                OvSmsLoopDecSource{s.type, s.addr, s.user, s.passw, chans[std::size_t(i)].c_str(), s.stream};
        }
        ASSERT_EQ(0, hik::SetLoopDec(opt.get())) << count;
        const std::vector<uint8_t> b = record(7, HIKSIM_LOOP_RECORD);
        ASSERT_EQ(19480u, b.size());
        EXPECT_EQ(19480u, u32(b, 0));
        EXPECT_EQ(30u, u32(b, 4));
        const int32_t sent = std::min(count, 64);
        for (int32_t i = 0; i < 64; ++i) {
            const std::size_t entry = 8 + std::size_t(i) * 304;
            if (i >= sent) {
                EXPECT_TRUE(std::all_of(b.begin() + long(entry), b.begin() + long(entry + 304),
                                        [](uint8_t v) { return v == 0; }))
                    << "entry " << i << " of " << count;
                continue;
            }
            EXPECT_EQ(1, b[entry]);
            EXPECT_EQ(1, b[entry + 1]);
            Source s = kSources[i % 3];
            s.chan = chans[std::size_t(i)].c_str();
            expectSource(b, entry + 4, s);
        }
    }
}

TEST_F(HikDecoderDeviceTest, OneUnknownSourceFailsTheWholeLoop) {
    std::unique_ptr<OvSmsLoopDecOpt> opt(new OvSmsLoopDecOpt());
    *opt = OvSmsLoopDecOpt{"hik", kDecoderHost, "admin", "12345", "7", 30, 3, {}};
    opt->sources[0] = OvSmsLoopDecSource{"hik", "10.2.0.1", "admin", "12345", "1", 0};
    opt->sources[1] = OvSmsLoopDecSource{"dahua", "10.3.0.1", "admin", "12345", "1", 0};
    opt->sources[2] = OvSmsLoopDecSource{"file", "/tmp/x", "", "", "1", 0};
    EXPECT_EQ(-1, hik::SetLoopDec(opt.get()));
    EXPECT_EQ(0, HikSim_CountCalls("NET_DVR_MatrixSetLoopDecChanInfo_V41"));
    ASSERT_EQ(0, HikSim_FailNext("NET_DVR_MatrixSetLoopDecChanInfo_V41", 0));
    opt->sourceCount = 2;
    EXPECT_EQ(-1, hik::SetLoopDec(opt.get()));
}

TEST_F(HikDecoderDeviceTest, EnableAndDisableLoopDecoding) {
    OvSmsDecChan chan{"hik", kDecoderHost, "admin", "12345", "8"};
    EXPECT_EQ(0, hik::EnableLoopDec(&chan));
    EXPECT_EQ(1, HikSim_LoopEnabled(kDecoderHost, 8000, 8));
    EXPECT_EQ(0, hik::DisableLoopDec(&chan));
    EXPECT_EQ(0, HikSim_LoopEnabled(kDecoderHost, 8000, 8));
    EXPECT_THAT(Calls("NET_DVR_MatrixSetLoopDecChanEnable"),
                ElementsAre(HasSubstr(", 8, 1) -> 1"), HasSubstr(", 8, 0) -> 1")));
    ASSERT_EQ(0, HikSim_FailNext("NET_DVR_MatrixSetLoopDecChanEnable", 0));
    EXPECT_EQ(-1, hik::EnableLoopDec(&chan));
    ASSERT_EQ(0, HikSim_FailNext("NET_DVR_MatrixSetLoopDecChanEnable", 23));
    EXPECT_THROW(hik::DisableLoopDec(&chan), OV::ovnexception);
}

TEST_F(HikDecoderDeviceTest, DecoderChannelsNumberUpwardFromTheStartChannel) {
    std::unique_ptr<OvSmsGetDecChansOpt> opt(new OvSmsGetDecChansOpt());
    *opt = OvSmsGetDecChansOpt{"hik", kDecoderHost, "admin", "12345", -1, {}};
    ASSERT_EQ(0, hik::GetDecChans(opt.get()));
    ASSERT_EQ(16, opt->count);
    for (int32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(std::to_string(5 + i), opt->chans[i]);
    }
    EXPECT_THAT(Calls("NET_DVR_GetDeviceAbility"), ElementsAre(HasSubstr(", 512, NULL, 0, buffer, 276) -> 1")));

    // a recorder is no decoder: it refuses with an error code
    *opt = OvSmsGetDecChansOpt{"hik", "10.2.0.1", "admin", "12345", -1, {}};
    EXPECT_THROW(hik::GetDecChans(opt.get()), OV::ovnexception);
    ASSERT_EQ(0, HikSim_FailNext("NET_DVR_GetDeviceAbility", 0));
    EXPECT_EQ(-1, hik::GetDecChans(opt.get()));
}

TEST_F(HikDecoderDeviceTest, ADecoderShowingOneOfOurRecordersReallyPullsItsChannel) {
    const Source recorder = {"hik", "10.2.0.1:8001", "admin", "12345", "34", 0, 0, "10.2.0.1", 8001};
    OvSmsDnyDecOpt opt = dynamicOpt(recorder, "9");
    ASSERT_EQ(0, hik::StartDynamicDec(&opt));
    char source[64] = {};
    int64_t blocks = 0;
    for (int i = 0; i < 600 && blocks < 10; ++i) {  // bounded: a minute at most
        ASSERT_EQ(1, HikSim_DecoderState(kDecoderHost, 8000, 9, source, sizeof source, &blocks));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_STREQ("10.2.0.1:8001 channel 34", source);
    EXPECT_GE(blocks, 10) << "the decoder receives the recorder's stream";
    EXPECT_EQ(1, HikSim_ActivePlays());

    // another make's camera, or a recorder we do not simulate, is not pulled
    OvSmsDnyDecOpt dahua = dynamicOpt(kSources[1], "9");
    ASSERT_EQ(0, hik::StartDynamicDec(&dahua));
    EXPECT_EQ(0, HikSim_DecoderState(kDecoderHost, 8000, 9, source, sizeof source, &blocks));
    EXPECT_EQ(0, HikSim_ActivePlays()) << "the source replaced is let go";

    ASSERT_EQ(0, hik::StartDynamicDec(&opt));
    EXPECT_EQ(1, HikSim_ActivePlays());
    OvSmsDecChan stop{"hik", kDecoderHost, "admin", "12345", "9"};
    EXPECT_EQ(0, hik::StopDynamicDec(&stop));
    EXPECT_EQ(0, HikSim_DecoderState(kDecoderHost, 8000, 9, source, sizeof source, &blocks));
    EXPECT_EQ(0, HikSim_ActivePlays());
}

// A simulated recorder of this process behind the simulated management server
// (in process too), reached through the core with the keys "ovsms" and "ova":
// the core loads servbridge.ovn and the recorder's plug-in, servbridge talks
// to the server through the client library.
#include <dirent.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ov/devcore.h>
#include <ov/servclient.h>
#include <ov/window/top_window.h>

#include <hcnetsdk/hiksim_control.h>
#include <pstest/ps_builder.h>
#include <pstest/stream_files.h>

#include "bson_fields.h"
#include "sim_server.h"
#include "x_test_env.h"

namespace {

// Units whose index is a multiple of kGop are built as key units, both in the stream the simulated
// recorder plays and in the expected units the byte-for-byte test rebuilds, so the two must share
// this value.
const int kGop = 10;
// Every fake access unit has this size, both in the stream written in SetUpTestSuite and in the
// units rebuilt for comparison.
const std::size_t kUnitSize = 2000;
// The device description the "ova" key takes as its channel: it names the simulated recorder added
// in SetUpTestSuite (same address, user and password) and its channel "1".
const char* const kDevice = R"({"id":"1","addr":"127.0.0.1:8000","type":"hik","user":"admin","passw":"12345"})";

// The stand-in access unit's index (fewer than 128 of them); -1 for anything else.
int unitIndex(const std::vector<uint8_t>& d) {
    // Anything shorter than six bytes or not opening with the four-byte start code 00 00 00 01 is
    // not one of the fake units.
    if (d.size() < 6 || d[0] != 0 || d[1] != 0 || d[2] != 0 || d[3] != 1) {
        return -1;
    }
    // The index sits in the low seven bits of the sixth byte, so indexes run from 0 to 127; a
    // sixth byte of 0x85 gives 5.
    return d[5] & 0x7F;
}

// Counts every entry readdir returns, "." and ".." included, so counts are only compared with one
// another; a folder that cannot be opened counts 0.
std::size_t countEntries(const char* folder) {
    std::size_t n = 0;
    if (DIR* dir = opendir(folder)) {
        while (readdir(dir) != nullptr) {
            ++n;
        }
        closedir(dir);
    }
    return n;
}

// Collects what a channel delivers under one mutex and wakes waiters on each frame, so a test can
// block until enough frames came and then read them under the same lock.
struct Frames {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<uint8_t>> data;
    std::vector<int64_t> times;
    std::vector<OV::StreamFrame> frames;  // data pointers not kept

    OV::FrameCallback callback() {
        return [this](OV::StreamFrame* f) {
            std::lock_guard<std::mutex> lock(mutex);
            // The bytes are copied so the checks never read through the frame's pointer after the
            // callback has returned.
            data.emplace_back(f->data, f->data + f->size);
            times.push_back(f->time);
            frames.push_back(*f);
            changed.notify_all();
        };
    }
    // True once at least n frames came in total (not n more than now); false after 20 seconds
    // without that.
    bool waitFor(std::size_t n) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return data.size() >= n; });
    }
};

class ServBridge : public testing::Test {
protected:
    // Runs once for the suite: the core is started first, then the simulated recorder is reset and
    // given a device that plays the written stream in real time on every channel ("*"), with a
    // recording from 10:00:00 to 10:00:04, and only then does the simulated server start with
    // "cam1" relayed from that recorder.
    static void SetUpTestSuite() {
        OV::Init();
        ASSERT_EQ(0, HikSim_Reset());
        // 100 fake units, a key unit every kGop, each kUnitSize bytes, wrapped as the recorder's
        // own stream and written to the file the device plays.
        const std::vector<uint8_t> stream = pstest::MakeHikStream(pstest::FakeVideo(100, 0, kGop, kUnitSize));
        const std::string path = pstest::WriteFile("servbridge_e2e.ps", stream);
        const std::string device =
            R"({"host": "127.0.0.1", "port": 8000, "users": {"admin": "12345"},
            "analogChannels": 4, "pacing": "realtime", "channels": {"*": {"main": ")" +
            path + R"(", "recordings": [{"begin": "2024-05-01 10:00:00", "end": "2024-05-01 10:00:04"}]}}})";
        // HikSim_LastMessage puts the simulator's reason into the failure.
        ASSERT_EQ(0, HikSim_AddDevice(device.c_str())) << HikSim_LastMessage();

        smssim::SimConfig config;
        // A second credential set, its password holding a "#", used to show that other credentials
        // get a login of their own.
        config.users.push_back(smssim::SimUser{"second", "pw#2"});
        config.channels["cam1"] = smssim::SimChannel{"hik", "127.0.0.1:8000", "admin", "12345", "1", "", 1};
        // The two records the record search expects, in this order, with the sizes it checks.
        smssim::SimRecord r1;
        r1.st = "2024-05-01 10:00:00";
        r1.et = "2024-05-01 10:05:00";
        r1.size = 1234;
        smssim::SimRecord r2;
        r2.st = "2024-05-01 11:00:00";
        r2.et = "2024-05-01 11:30:00";
        r2.size = 5678;
        config.records = {r1, r2};
        // Server and address live on the heap behind static pointers shared by every test of the
        // suite and are freed only in TearDownTestSuite.
        server_ = new smssim::SimServer(config);
        server_->start();
        // Kept as one string for the whole suite so that every c_str() handed out in channel
        // options stays valid while channels use it.
        addr_ = new std::string(server_->address());
    }

    // Undoes SetUpTestSuite in reverse: the server is stopped before it is deleted, and the core's
    // Fini comes last.
    static void TearDownTestSuite() {
        server_->stop();
        delete server_;
        delete addr_;
        HikSim_Reset();
        OV::Fini();
    }

    // Channel options aimed at the simulated server; the default credentials are the ones the
    // server's channel and first user accept.
    OV::ChanOpt chan(const char* type, const char* id, const char* user = "admin", const char* passw = "12345") {
        return OV::ChanOpt{type, addr_->c_str(), user, passw, id};
    }

    // the stream modes of the live requests by channel id (fcode 4), then by device (3)
    std::vector<int32_t> modesAsked(int32_t fcode) {
        std::vector<int32_t> modes;
        for (const smssim::SimRequest& r : server_->requestsOf(fcode)) {
            // A request without a "streammode" field shows as -100 instead of dropping out of the
            // comparison.
            modes.push_back(sms::int32Of(r.doc->get(), "streammode").value_or(-100));
        }
        return modes;
    }

    static smssim::SimServer* server_;
    static std::string* addr_;
};

smssim::SimServer* ServBridge::server_ = nullptr;
std::string* ServBridge::addr_ = nullptr;

// Turns an ovnexception from call into its code and a normal return into 0; any other exception is
// left to the test framework.
int32_t codeOf(const std::function<void()>& call) {
    try {
        call();
    } catch (OV::ovnexception& e) {
        return e.code();
    }
    return 0;
}

TEST_F(ServBridge, SlotTablesOfBothKeys) {
    // which of the 31 slots each key fills
    const auto filled = [](const VideoDevSDK& s) {
        // The order is the slot numbering used below: GetLiveChan is 0, EnumHostChan 5, GetRcdChan
        // 7, RealPlay 9, FindFile 10, PlayBackByTime 11, RealStream 16 and GetDB 17.
        return std::vector<bool>{bool(s.GetLiveChan),
                                 bool(s.GetLiveSubChan),
                                 bool(s.GetLiveH264Chan),
                                 bool(s.GetLiveH264SubChan),
                                 bool(s.GetPtzChan),
                                 bool(s.EnumHostChan),
                                 bool(s.QueryRcd),
                                 bool(s.GetRcdChan),
                                 bool(s.GetAlarmChan),
                                 bool(s.RealPlay),
                                 bool(s.FindFile),
                                 bool(s.PlayBackByTime),
                                 bool(s.SetTime),
                                 bool(s.PlayFile),
                                 bool(s.DownloadByTime),
                                 bool(s.FindChan),
                                 bool(s.RealStream),
                                 bool(s.GetDB),
                                 bool(s.Talk),
                                 bool(s.StartDynamicDec),
                                 bool(s.StopDynamicDec),
                                 bool(s.SetLoopDec),
                                 bool(s.EnableLoopDec),
                                 bool(s.DisableLoopDec),
                                 bool(s.SetOsd),
                                 bool(s.GetOsd),
                                 bool(s.GetRcdPlan),
                                 bool(s.SetRcdPlan),
                                 bool(s.GetDecChans),
                                 bool(s.GetRcdPlayDec),
                                 bool(s.GetLivePlayDec)};
    };
    // "ovsms" fills every slot up to QueryRcd, the three of RealPlay, FindFile and PlayBackByTime,
    // and RealStream and GetDB; GetRcdChan and GetAlarmChan stay empty.
    std::vector<bool> ovsmsSlots(31, false);
    for (int slot : {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 16, 17}) {
        ovsmsSlots[slot] = true;
    }
    // "ova" fills only RealPlay, FindFile and PlayBackByTime.
    std::vector<bool> ovaSlots(31, false);
    for (int slot : {9, 10, 11}) {
        ovaSlots[slot] = true;
    }
    EXPECT_EQ(ovsmsSlots, filled(*GetVideoDevSDK("ovsms")));
    EXPECT_EQ(ovaSlots, filled(*GetVideoDevSDK("ova")));

    // through the facade: empty pointers and fixed answers where "ovsms" has
    // no such thing, -3002 where a slot is empty
    OV::ChanOpt sms = chan("ovsms", "cam1");
    // Preset to -1 so that the 0 expected from EnumHostChan must come from the call.
    int32_t code = -1;
    // These forms of "ovsms" return an empty pointer without throwing.
    EXPECT_EQ(0, codeOf([&] { EXPECT_FALSE(OV::GetLiveChan(&sms)); }));
    EXPECT_EQ(0, codeOf([&] { EXPECT_FALSE(OV::GetLiveSubChan(&sms)); }));
    EXPECT_EQ(0, codeOf([&] { EXPECT_FALSE(OV::GetPtzChan(&sms)); }));
    OV::HostOpt host = {"ovsms", addr_->c_str(), "admin", "12345"};
    bool called = false;
    // The host enumeration answers 0 and never calls back, while QueryRcd below answers -1;
    // neither throws.
    EXPECT_EQ(0, codeOf([&] { code = OV::EnumHostChan(&host, [&](OV::NodeInfo*) { called = true; }); }));
    EXPECT_EQ(0, code);
    EXPECT_FALSE(called);
    OV::QueryRcdOpt query = {};
    query.type = "ovsms";
    EXPECT_EQ(0, codeOf([&] { code = OV::QueryRcd(&query); }));
    EXPECT_EQ(-1, code);
    OV::RcdChanOpt rcd = {};
    rcd.type = "ovsms";
    EXPECT_EQ(-3002, codeOf([&] { OV::GetRcdChan(&rcd); }));
    EXPECT_EQ(-3002, codeOf([&] { OV::GetAlarmChan(&sms); }));

    // With kDevice as its channel, every slot "ova" leaves empty throws -3002 through the facade.
    OV::ChanOpt ova = chan("ova", kDevice);
    EXPECT_EQ(-3002, codeOf([&] { OV::GetLiveChan(&ova); }));
    EXPECT_EQ(-3002, codeOf([&] { OV::GetLiveSubChan(&ova); }));
    EXPECT_EQ(-3002, codeOf([&] { OV::GetLiveH264Chan(&ova); }));
    EXPECT_EQ(-3002, codeOf([&] { OV::GetLiveH264SubChan(&ova); }));
    EXPECT_EQ(-3002, codeOf([&] { OV::GetPtzChan(&ova); }));
    host.type = "ova";
    EXPECT_EQ(-3002, codeOf([&] { OV::EnumHostChan(&host, [](OV::NodeInfo*) {}); }));
    query.type = "ova";
    EXPECT_EQ(-3002, codeOf([&] { OV::QueryRcd(&query); }));
    rcd.type = "ova";
    EXPECT_EQ(-3002, codeOf([&] { OV::GetRcdChan(&rcd); }));
}

TEST_F(ServBridge, ChannelsWithTheSameCredentialsShareOneLogin) {
    const std::size_t connections = server_->openConnections();
    const int32_t logins = server_->loginCount();
    OV::ChanOpt opt = chan("ovsms", "cam1");
    auto a = OV::GetLiveH264Chan(&opt);
    auto b = OV::GetLiveH264SubChan(&opt);
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    // Two channels with one credential set cost a single login and a single server connection.
    EXPECT_EQ(logins + 1, server_->loginCount());
    EXPECT_EQ(connections + 1, server_->openConnections());

    // another user (with a "#" in the password) is a login of its own
    OV::ChanOpt other = chan("ovsms", "cam1", "second", "pw#2");
    auto c = OV::GetLiveH264Chan(&other);
    ASSERT_TRUE(c);
    EXPECT_EQ(logins + 2, server_->loginCount());
    c.reset();
    // The connection closes only some time after the last reference goes, so the count is polled
    // rather than read once.
    EXPECT_TRUE(server_->waitFor([&] { return server_->openConnections() == connections + 1; }, 5000));

    // the login ends with the last channel that holds it
    a.reset();
    // b still holds the shared login, so releasing a keeps the connection open.
    EXPECT_EQ(connections + 1, server_->openConnections());
    b.reset();
    EXPECT_TRUE(server_->waitFor([&] { return server_->openConnections() == connections; }, 5000));

    OV::ChanOpt wrong = chan("ovsms", "cam1", "admin", "wrong");
    // A refused login gives an empty channel rather than an exception, which would fail the test.
    EXPECT_FALSE(OV::GetLiveH264Chan(&wrong));
}

TEST_F(ServBridge, H264FramesAreTheRecordersAccessUnitsByteForByte) {
    OV::ChanOpt opt = chan("ovsms", "cam1");
    auto live = OV::GetLiveH264Chan(&opt);
    ASSERT_TRUE(live);
    Frames got;
    ASSERT_EQ(0, live->SetCallback(got.callback(), OV::FrameCallback()));
    ASSERT_EQ(0, live->Start());
    // The channel is released before the checks, so the vectors are read after delivery has
    // stopped.
    ASSERT_TRUE(got.waitFor(30));
    live.reset();

    std::lock_guard<std::mutex> lock(got.mutex);
    // The device plays in real time, so the first frame seen can be any unit; its index anchors
    // the expected run: with first 7, frame 3 must be unit 10, a key unit since 10 % 10 is 0.
    const int first = unitIndex(got.data[0]);
    ASSERT_GE(first, 0);
    for (std::size_t i = 0; i < 30; ++i) {
        const int index = first + int(i);
        EXPECT_EQ(pstest::FakeAccessUnit(index % kGop == 0, index, kUnitSize), got.data[i]) << i;
        // The same header is expected on all 30 frames, key field 0 included, even for the units
        // built as key units.
        EXPECT_EQ(1, got.frames[i].kind);
        EXPECT_EQ(0, got.frames[i].streamType);
        EXPECT_EQ(0, got.frames[i].key);
        // 40 per frame: the 30 times must rise in equal steps from the first.
        EXPECT_EQ(got.times[0] + 40 * int64_t(i), got.times[i]);  // the server's time stamps as they came
    }
}

TEST_F(ServBridge, StreamModesSentToTheServer) {
    const std::size_t before = modesAsked(4).size();
    OV::ChanOpt opt = chan("ovsms", "cam1");
    // Started one after the other, the main form asks for mode 0 and the sub form for mode 1.
    for (auto open : {&OV::GetLiveH264Chan, &OV::GetLiveH264SubChan}) {
        auto live = open(&opt);
        ASSERT_TRUE(live);
        live->SetCallback([](OV::StreamFrame*) {}, OV::FrameCallback());
        ASSERT_EQ(0, live->Start());
    }
    // the stream monitor asks like a displayed stream
    auto sdk = GetVideoDevSDK("ovsms");
    // The monitor's streams 0, 1 and 7 ask for modes 2, 3 and 2, so stream 7 is asked like stream
    // 0.
    for (int32_t stream : {0, 1, 7}) {
        OvSmsRealStreamOpt mon = {"ovsms", addr_->c_str(), "admin", "12345", "cam1", stream};
        StreamMonitor monitor;
        ASSERT_EQ(0, sdk->RealStream(&mon, monitor));
        // Preset to -1 so that a total of at least 0 proves GetState wrote it.
        OvSmsRealStreamState state = {-1, -1};
        EXPECT_EQ(0, monitor.GetState(&state));
        EXPECT_GE(state.total, 0);
    }
    const std::vector<int32_t> modes = modesAsked(4);
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3, 2}), std::vector<int32_t>(modes.begin() + before, modes.end()));

    // An unknown channel gives -2003 and a wrong password -2002, both from RealStream itself.
    OvSmsRealStreamOpt unknown = {"ovsms", addr_->c_str(), "admin", "12345", "nosuch", 0};
    StreamMonitor monitor;
    EXPECT_EQ(-2003, sdk->RealStream(&unknown, monitor));
    OvSmsRealStreamOpt noLogin = {"ovsms", addr_->c_str(), "admin", "wrong", "cam1", 0};
    EXPECT_EQ(-2002, sdk->RealStream(&noLogin, monitor));
}

TEST_F(ServBridge, WindowPlayOfBothKeysAsksForTheDevicesOwnStream) {
    // The window plays need a display; without one the test is skipped.
    OV_REQUIRE_DISPLAY();
    const ovwin::WindowId wnd = ovwin::createWindow(320, 240, "servbridge");
    ASSERT_NE(0u, wnd);
    // Counts taken first so that only the requests this test makes are compared.
    const std::size_t byId = modesAsked(4).size();
    const std::size_t byDevice = modesAsked(3).size();
    {
        auto sms = GetVideoDevSDK("ovsms");
        auto ova = GetVideoDevSDK("ova");
        std::vector<RealChan> chans(4);
        // Streams asked: "ovsms" 1 then 0, "ova" 1 then 3; 1 becomes mode 3 and both 0 and 3
        // become mode 2.
        OvSmsRealPlayOpt a = {"ovsms", addr_->c_str(), "admin", "12345", "cam1", 1, wnd};
        EXPECT_EQ(0, sms->RealPlay(&a, chans[0]));
        a.stream = 0;
        EXPECT_EQ(0, sms->RealPlay(&a, chans[1]));
        OvSmsRealPlayOpt b = {"ova", addr_->c_str(), "admin", "12345", kDevice, 1, wnd};
        EXPECT_EQ(0, ova->RealPlay(&b, chans[2]));
        b.stream = 3;
        EXPECT_EQ(0, ova->RealPlay(&b, chans[3]));
        // Close runs first, and Ptz and StopSaveRealData must still answer 0 on the closed
        // channel.
        for (RealChan& c : chans) {
            EXPECT_EQ(0, c.Close());
            OvSmsPtzOpt ptz = {0, 2, 1};
            EXPECT_EQ(0, c.Ptz(&ptz));
            EXPECT_EQ(0, c.StopSaveRealData());
        }
        // A description with only an id is refused with -1 before any request by device (that list
        // gains only two entries), and the channel's Close stays empty.
        b.chan = "{\"id\":\"1\"}";
        RealChan refused;
        EXPECT_EQ(-1, ova->RealPlay(&b, refused));
        EXPECT_FALSE(refused.Close);
        a.chan = "nosuch";
        EXPECT_EQ(-2003, sms->RealPlay(&a, refused));
    }
    const std::vector<int32_t> modesById = modesAsked(4);
    // the refused channel asked too
    EXPECT_EQ((std::vector<int32_t>{3, 2, 2}), std::vector<int32_t>(modesById.begin() + byId, modesById.end()));
    const std::vector<int32_t> modesByDevice = modesAsked(3);
    EXPECT_EQ((std::vector<int32_t>{3, 2}),
              std::vector<int32_t>(modesByDevice.begin() + byDevice, modesByDevice.end()));
    // The last request by device carries kDevice's fields: its type, its address joined with user
    // and password as addr@user:passw, and its id as the channel name.
    const auto asked = server_->requestsOf(3);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ("hik", sms::textOf(asked.back().doc->get(), "devtype"));
    EXPECT_EQ("127.0.0.1:8000@admin:12345", sms::textOf(asked.back().doc->get(), "devaddr"));
    EXPECT_EQ("1", sms::textOf(asked.back().doc->get(), "chnlname"));
    ovwin::destroyWindow(wnd);
}

TEST_F(ServBridge, RecordSearchOfBothKeysIteratesTheServersList) {
    for (const char* type : {"ovsms", "ova"}) {
        // A whole day, so both records of the server fall inside it; "ova" takes the device
        // description where "ovsms" takes the channel id.
        OvSmsFindFileOpt opt = {type,
                                addr_->c_str(),
                                "admin",
                                "12345",
                                std::string(type) == "ova" ? kDevice : "cam1",
                                {2024, 5, 1, 0, 0, 0},
                                {2024, 5, 1, 23, 59, 59}};
        OvSmsFindIter next;
        ASSERT_EQ(0, GetVideoDevSDK(type)->FindFile(&opt, next)) << type;
        OvSmsFindData d = {};
        // The first record's "2024-05-01 10:00:00" to "10:05:00" comes back split into its six
        // numbers per end.
        ASSERT_EQ(0, next(&d));
        EXPECT_EQ(
            (std::vector<int32_t>{2024, 5, 1, 10, 0, 0, 2024, 5, 1, 10, 5, 0}),
            (std::vector<int32_t>{d.startYear, d.startMonth, d.startDay, d.startHour, d.startMinute, d.startSecond,
                                  d.endYear, d.endMonth, d.endDay, d.endHour, d.endMinute, d.endSecond}));
        EXPECT_EQ(1234, d.size);
        ASSERT_EQ(0, next(&d));
        EXPECT_EQ(11, d.startHour);
        EXPECT_EQ(5678, d.size);
        OvSmsFindData kept = d;
        // Past the last record the iterator answers non-zero and leaves d exactly as it was.
        EXPECT_NE(0, next(&d));
        EXPECT_EQ(0, std::memcmp(&kept, &d, sizeof d));
    }
    OvSmsFindFileOpt noLogin = {"ovsms", addr_->c_str(), "admin", "wrong", "cam1", {}, {}};
    OvSmsFindIter next;
    // A wrong password gives -2002 from FindFile, before any iteration.
    EXPECT_EQ(-2002, GetVideoDevSDK("ovsms")->FindFile(&noLogin, next));
    OvSmsFindFileOpt badDesc = {"ova", addr_->c_str(), "admin", "12345", "{\"id\":\"1\"}", {}, {}};
    // A description with only an id gives -1.
    EXPECT_EQ(-1, GetVideoDevSDK("ova")->FindFile(&badDesc, next));
}

TEST_F(ServBridge, DatabaseInformationOnEveryCall) {
    OvSmsGetDBOpt opt = {addr_->c_str(), "admin", "12345"};
    OvSmsDBIter next;
    ASSERT_EQ(0, GetVideoDevSDK("ovsms")->GetDB(&opt, next));
    // The iterator is called twice and must give the same answer both times.
    for (int i = 0; i < 2; ++i) {
        OvSmsDBInfo info = {};
        ASSERT_EQ(0, next(&info));
        // None of these values is set in the suite's SimConfig.
        EXPECT_STREQ("127.0.0.1", info.addr);
        EXPECT_EQ(1433, info.port);
        EXPECT_STREQ("ovdb", info.dbname);
        EXPECT_STREQ("sa", info.user);
        EXPECT_STREQ("secret", info.passw);
    }
    OvSmsGetDBOpt wrong = {addr_->c_str(), "admin", "wrong"};
    EXPECT_EQ(-2002, GetVideoDevSDK("ovsms")->GetDB(&wrong, next));
}

TEST_F(ServBridge, PlaybackOfBothKeysIntoAWindow) {
    OV_REQUIRE_DISPLAY();
    const ovwin::WindowId wnd = ovwin::createWindow(320, 240, "servbridge playback");
    ASSERT_NE(0u, wnd);
    // The request counts are read first; the loop must add exactly one to each list, one per key.
    const std::size_t byId = server_->requestsOf(13).size();
    const std::size_t byDevice = server_->requestsOf(12).size();
    for (const char* type : {"ovsms", "ova"}) {
        OvSmsPlayBackByTimeOpt opt = {type,
                                      addr_->c_str(),
                                      "admin",
                                      "12345",
                                      std::string(type) == "ova" ? kDevice : "cam1",
                                      {2024, 5, 1, 10, 0, 0},
                                      {2024, 5, 1, 10, 0, 4},
                                      wnd};
        PlayBack playback;
        ASSERT_EQ(0, GetVideoDevSDK(type)->PlayBackByTime(&opt, playback)) << type;
        // Neither key fills Capture or PlaySound.
        EXPECT_FALSE(playback.Capture);
        EXPECT_FALSE(playback.PlaySound);
        OvSmsPlayBackControlOpt unknown = {0, 5, 0};
        // A control the playback does not know is refused with -1.
        EXPECT_EQ(-1, playback.Control(&unknown));
    }
    EXPECT_EQ(byId + 1, server_->requestsOf(13).size());
    EXPECT_EQ(byDevice + 1, server_->requestsOf(12).size());
    OvSmsPlayBackByTimeOpt wrong = {"ovsms", addr_->c_str(), "admin", "wrong", "cam1", {}, {}, wnd};
    PlayBack playback;
    // A wrong password gives -2002 from PlayBackByTime.
    EXPECT_EQ(-2002, GetVideoDevSDK("ovsms")->PlayBackByTime(&wrong, playback));
    ovwin::destroyWindow(wnd);
}

TEST_F(ServBridge, AHostUsingTheClientLibraryItselfSharesItWithThePlugIn) {
    // the host's own start and clean-up of the library around the plug-in's use
    ASSERT_EQ(0, KelSms_Init(1, 0, 0));
    const std::string address = *addr_;
    KelSmsLoginOpt login = {address.c_str(), "admin", "12345"};
    int32_t handle = -1;
    ASSERT_EQ(0, KelSms_Login(&login, &handle));

    Frames got;
    OV::ChanOpt opt = chan("ovsms", "cam1");
    auto live = OV::GetLiveH264Chan(&opt);
    ASSERT_TRUE(live);
    live->SetCallback(got.callback(), OV::FrameCallback());
    ASSERT_EQ(0, live->Start());
    // Two frames show the stream runs before the host tears its own use down.
    ASSERT_TRUE(got.waitFor(2));

    // The host logs out and cleans the library up while the plug-in's channel is still open.
    EXPECT_EQ(0, KelSms_Logout(handle));
    EXPECT_EQ(0, KelSms_Cleanup());
    // the plug-in's own start keeps the library's threads: the stream goes on
    std::size_t seen = 0;
    {
        std::lock_guard<std::mutex> lock(got.mutex);
        seen = got.data.size();
    }
    // Five more frames than were seen at the host's clean-up must still arrive.
    EXPECT_TRUE(got.waitFor(seen + 5));
    live.reset();
}

TEST_F(ServBridge, InitOpenFiniTwentyTimesLeavesNothingBehind) {
    std::size_t threads = 0;
    std::size_t fds = 0;
    // what the tests before released may still be closing
    const std::size_t connections = 0;
    // Released channels close their connections some time later, so the start waits for the server
    // to reach zero.
    ASSERT_TRUE(server_->waitFor([&] { return server_->openConnections() == connections; }, 5000));
    for (int i = 0; i < 21; ++i) {
        // Each round starts the core, opens a channel, waits for one frame, releases it and ends
        // the core.
        OV::Init();
        {
            Frames got;  // outlives the channel, whose release waits for its callbacks
            OV::ChanOpt opt = chan("ovsms", "cam1");
            auto live = OV::GetLiveH264Chan(&opt);
            ASSERT_TRUE(live);
            live->SetCallback(got.callback(), OV::FrameCallback());
            ASSERT_EQ(0, live->Start());
            ASSERT_TRUE(got.waitFor(1));
        }
        OV::Fini();
        // After each Fini the server must see no connection and relay no channel.
        ASSERT_TRUE(server_->waitFor([&] { return server_->openConnections() == connections; }, 5000))
            << i << ": " << server_->openConnections() << " connections, " << connections << " before";
        ASSERT_TRUE(server_->waitFor([&] { return server_->relayStats().openChannels == 0; }, 5000)) << i;
        if (i == 0) {  // the first round starts what stays for the process
            threads = countEntries("/proc/self/task");
            fds = countEntries("/proc/self/fd");
        }
    }
    // Twenty rounds after the first, the thread and descriptor counts must equal those taken after
    // round 0.
    EXPECT_EQ(threads, countEntries("/proc/self/task"));
    EXPECT_EQ(fds, countEntries("/proc/self/fd"));
    // No play may stay active on the simulated recorder.
    EXPECT_EQ(0, HikSim_ActivePlays());
    EXPECT_TRUE(GetVideoDevSDK("ovsms"));  // the plug-in's own start keeps the registry
}

// Held until the process exits, after the plug-in's clean-up of the client
// library has closed its stream.
boost::shared_ptr<OV::LiveChan> g_leftOpen;

TEST_F(ServBridge, TheProcessEndsWithAStreamStillOpen) {
    OV::ChanOpt opt = chan("ovsms", "cam1");
    // Stored in the global so the test never releases it; the suite's teardown and the core's Fini
    // run with this stream open.
    g_leftOpen = OV::GetLiveH264Chan(&opt);
    ASSERT_TRUE(g_leftOpen);
    g_leftOpen->SetCallback([](OV::StreamFrame*) {}, OV::FrameCallback());
    ASSERT_EQ(0, g_leftOpen->Start());
}

}  // namespace

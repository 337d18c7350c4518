// One suite holds every device type to the channel contract of
// <ov/contracts.h>: each type with a device or file behind it is one line of
// kMakes, and every registered type must have its line (or say why it has
// none), so a new make cannot slip past. The sequences are those a hostile
// or careless host plays: callbacks replaced while frames flow, from another
// thread and from inside the callback, a second Start, a throwing callback,
// channels dropped while a callback runs and from inside it, record channels
// dropped while paused, decoders fed from two threads in turn and dropped
// while still at work, and empty function objects handed to requests.
// Races show under the sanitizers, which every test run has.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <boost/make_shared.hpp>

#include <ov/devcore.h>
#include <ov/ovnexception.h>
#include <ov/window/display.h>
#include <ov/window/top_window.h>

#include "sim_server.h"

namespace {

using Clock = std::chrono::steady_clock;

// A frame, a block or a callback that is due comes within this time on a
// loaded machine; absence is judged over a shorter window.
const auto kEventDeadline = std::chrono::seconds(30);
const auto kQuietWindow = std::chrono::milliseconds(300);
// How long callbacks are replaced while frames flow: races of an unguarded
// callback showed within a second.
const auto kReplaceStorm = std::chrono::milliseconds(1200);

// Where the suite's recorders keep recordings (the simulation files' example
// ranges).
const OV::DevTime kRangeStart = {2024, 5, 1, 10, 0, 0};
const OV::DevTime kRangeEnd = {2024, 5, 1, 10, 10, 0};

struct MakeUnderTest {
    std::string type;
    std::string addr;  // kSmsAddress: the suite's smssim server
    std::string user;
    std::string passw;
    std::string chan;    // a channel with frames behind it
    bool recordings;     // the channel keeps recordings from kRangeStart to kRangeEnd
    bool listsChannels;  // EnumHostChan finds channels on the device
};

const char* const kSmsAddress = "smssim";

// Names the line in failure messages instead of its bytes.
void PrintTo(const MakeUnderTest& m, std::ostream* out) {
    *out << m.type;
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// One line per device type: the simulated recorders of the simulation files,
// the test clip, and the server relaying the recorder's first channel.
std::vector<MakeUnderTest> Makes() {
    return {
        {"hik", "127.0.0.1", "admin", "12345", "1", true, true},
        {"dahua", "127.0.0.1", "admin", "admin123", "1", true, true},
        {"file", "", "", "", Env("OV_TEST_CLIP"), false, false},
        {"ovsms", kSmsAddress, "admin", "12345", "cam1", false, false},
    };
}

// Registered types without a channel object to hold to the contract, and why.
const std::map<std::string, std::string> kNoChannels = {
    {"ova", "offers server-style records only; its live and record slots are empty (-3002)"},
};

// What a channel's callbacks saw, for waiting on events.
struct Probe {
    std::mutex mutex;
    std::condition_variable changed;
    int64_t calls = 0;

    void note() {
        std::lock_guard<std::mutex> lock(mutex);
        ++calls;
        changed.notify_all();
    }
    int64_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    // True once `n` more calls than `from` came within the deadline.
    bool waitBeyond(int64_t from, int64_t n) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kEventDeadline, [&] { return calls >= from + n; });
    }
    OV::FrameCallback callback() {
        return [this](OV::StreamFrame*) { note(); };
    }
};

int32_t CodeOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const OV::ovnexception& e) {
        return e.code();
    }
    return 0;
}

// A live form of the facade; -3002 from it means the type does not offer it.
struct LiveForm {
    const char* name;
    boost::shared_ptr<OV::LiveChan> (*open)(OV::ChanOpt*);
};
const LiveForm kLiveForms[] = {
    {"GetLiveChan", &OV::GetLiveChan},
    {"GetLiveSubChan", &OV::GetLiveSubChan},
    {"GetLiveH264Chan", &OV::GetLiveH264Chan},
    {"GetLiveH264SubChan", &OV::GetLiveH264SubChan},
};

class ChannelContract : public testing::TestWithParam<MakeUnderTest> {
protected:
    static void SetUpTestSuite() {
        OV::Init();
        smssim::SimConfig config;
        config.channels["cam1"] = smssim::SimChannel{"hik", "127.0.0.1:8000", "admin", "12345", "1", "", 1};
        server_ = new smssim::SimServer(config);
        server_->setLog([](const std::string& line) { std::fprintf(stderr, "smssim: %s\n", line.c_str()); });
        server_->start();
    }
    static void TearDownTestSuite() {
        server_->stop();
        delete server_;
        server_ = nullptr;
        OV::Fini();
    }

    void SetUp() override {
        const MakeUnderTest& m = GetParam();
        addr_ = m.addr == kSmsAddress ? server_->address() : m.addr;
    }

    OV::ChanOpt chan() const {
        const MakeUnderTest& m = GetParam();
        return OV::ChanOpt{m.type.c_str(), addr_.c_str(), m.user.c_str(), m.passw.c_str(), m.chan.c_str()};
    }

    // The live forms this type offers: those that give a channel. A form a
    // type lacks is an empty slot (-3002) or, where the type answers it
    // without an error, an empty channel; every line offers at least one.
    std::vector<const LiveForm*> offeredLiveForms() {
        std::vector<const LiveForm*> offered;
        for (const LiveForm& form : kLiveForms) {
            OV::ChanOpt opt = chan();
            boost::shared_ptr<OV::LiveChan> ch;
            const int32_t code = CodeOf([&] { ch = form.open(&opt); });
            EXPECT_TRUE(code == 0 || code == -3002) << form.name << " failed with " << code;
            if (ch) {
                offered.push_back(&form);
            }
        }
        EXPECT_FALSE(offered.empty()) << "no live channel";
        return offered;
    }

    boost::shared_ptr<OV::LiveChan> openLive(const LiveForm& form) {
        OV::ChanOpt opt = chan();
        return form.open(&opt);
    }

    boost::shared_ptr<OV::RcdChan> openRcd() {
        OV::RcdChanOpt opt;
        static_cast<OV::ChanOpt&>(opt) = chan();
        opt.start = kRangeStart;
        opt.end = kRangeEnd;
        return OV::GetRcdChan(&opt);
    }

    std::string addr_;
    static smssim::SimServer* server_;
};

smssim::SimServer* ChannelContract::server_ = nullptr;

TEST(ChannelContractTypes, EveryRegisteredTypeHasALineOrAReason) {
    OV::Init();
    const std::vector<std::string> types = GetVideoDevSDKTypes();
    OV::Fini();
    ASSERT_FALSE(types.empty());
    const std::vector<MakeUnderTest> makes = Makes();
    for (const std::string& type : types) {
        const bool lined =
            std::any_of(makes.begin(), makes.end(), [&](const MakeUnderTest& m) { return type == m.type; });
        EXPECT_TRUE(lined || kNoChannels.count(type) == 1) << "device type \"" << type << "\" has no line in the suite";
    }
}

TEST(ChannelContractTypes, TypesWithoutChannelsRefuseTheChannelSlots) {
    OV::Init();
    for (const auto& entry : kNoChannels) {
        OV::ChanOpt opt = {entry.first.c_str(), "127.0.0.1", "admin", "12345", "1"};
        for (const LiveForm& form : kLiveForms) {
            EXPECT_EQ(-3002, CodeOf([&] { form.open(&opt); })) << entry.first << " " << form.name;
        }
        OV::RcdChanOpt rcd;
        static_cast<OV::ChanOpt&>(rcd) = opt;
        rcd.start = kRangeStart;
        rcd.end = kRangeEnd;
        EXPECT_EQ(-3002, CodeOf([&] { OV::GetRcdChan(&rcd); })) << entry.first;
    }
    OV::Fini();
}

TEST_P(ChannelContract, ACallbackReplacedWhileFramesFlowFromAnotherThreadOrFromInsideItself) {
    for (const LiveForm* form : offeredLiveForms()) {
        SCOPED_TRACE(form->name);
        boost::shared_ptr<OV::LiveChan> ch = openLive(*form);
        Probe probe;
        ASSERT_EQ(0, ch->SetCallback(probe.callback(), OV::FrameCallback()));
        ASSERT_EQ(0, ch->Start());
        ASSERT_TRUE(probe.waitBeyond(0, 1));

        // from another thread: fresh callbacks owning state of their own,
        // each freed while frames may be on their way to it
        const Clock::time_point end = Clock::now() + kReplaceStorm;
        while (Clock::now() < end) {
            boost::shared_ptr<std::vector<int>> state = boost::make_shared<std::vector<int>>(16, 1);
            Probe* p = &probe;
            ASSERT_EQ(0, ch->SetCallback(
                             [state, p](OV::StreamFrame* f) {
                                 if (f->size > 0 && (*state)[15] == 1) {
                                     p->note();
                                 }
                             },
                             OV::FrameCallback()));
        }
        ASSERT_TRUE(probe.waitBeyond(probe.count(), 2));

        // from inside: every frame installs its successor
        std::function<OV::FrameCallback(int)> next;
        OV::LiveChan* raw = ch.get();
        next = [&next, &probe, raw](int generation) -> OV::FrameCallback {
            boost::shared_ptr<int> mine = boost::make_shared<int>(generation);
            return [mine, &next, &probe, raw](OV::StreamFrame*) {
                EXPECT_EQ(0, raw->SetCallback(next(*mine + 1), OV::FrameCallback()));
                probe.note();
                *mine = -1;  // still this callback's own state after its replacement
            };
        };
        const int64_t before = probe.count();
        ASSERT_EQ(0, ch->SetCallback(next(0), OV::FrameCallback()));
        ASSERT_TRUE(probe.waitBeyond(before, 5));
        ch.reset();
    }
}

TEST_P(ChannelContract, ASecondStartKeepsTheStreamAndNothingArrivesAfterTheRelease) {
    for (const LiveForm* form : offeredLiveForms()) {
        SCOPED_TRACE(form->name);
        boost::shared_ptr<OV::LiveChan> ch = openLive(*form);
        auto probe = boost::make_shared<Probe>();
        auto released = boost::make_shared<std::atomic<bool>>(false);
        auto afterRelease = boost::make_shared<std::atomic<int>>(0);
        ch->SetCallback(
            [probe, released, afterRelease](OV::StreamFrame*) {
                if (released->load()) {
                    ++*afterRelease;
                }
                probe->note();
            },
            OV::FrameCallback());
        ASSERT_EQ(0, ch->Start());
        ASSERT_TRUE(probe->waitBeyond(0, 2));
        EXPECT_EQ(0, ch->Start());
        ASSERT_TRUE(probe->waitBeyond(probe->count(), 2));
        ch.reset();
        *released = true;
        std::this_thread::sleep_for(kQuietWindow);
        EXPECT_EQ(0, afterRelease->load());
    }
}

TEST_P(ChannelContract, AThrowingCallbackLosesOnlyItsFrames) {
    for (const LiveForm* form : offeredLiveForms()) {
        SCOPED_TRACE(form->name);
        boost::shared_ptr<OV::LiveChan> ch = openLive(*form);
        Probe thrown;
        Probe* t = &thrown;
        ch->SetCallback(
            [t](OV::StreamFrame*) {
                t->note();
                throw std::runtime_error("host fault");
            },
            OV::FrameCallback());
        ASSERT_EQ(0, ch->Start());
        ASSERT_TRUE(thrown.waitBeyond(0, 3));
        Probe after;
        ch->SetCallback(after.callback(), OV::FrameCallback());
        ASSERT_TRUE(after.waitBeyond(0, 3));  // the delivering thread lived on
    }
}

TEST_P(ChannelContract, AReleaseWhileTheCallbackRunsWaitsForItAndEndsDelivery) {
    for (const LiveForm* form : offeredLiveForms()) {
        SCOPED_TRACE(form->name);
        boost::shared_ptr<OV::LiveChan> ch = openLive(*form);
        struct Shared {
            Probe probe;
            std::atomic<bool> inside{false};
            std::atomic<bool> released{false};
            std::atomic<int> afterRelease{0};
        };
        auto shared = boost::make_shared<Shared>();
        ch->SetCallback(
            [shared](OV::StreamFrame*) {
                shared->inside = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                if (shared->released) {
                    ++shared->afterRelease;
                }
                shared->inside = false;
                shared->probe.note();
            },
            OV::FrameCallback());
        ASSERT_EQ(0, ch->Start());
        ASSERT_TRUE(shared->probe.waitBeyond(0, 2));
        // released from a thread of its own, in the middle of a callback
        const Clock::time_point deadline = Clock::now() + kEventDeadline;
        while (!shared->inside && Clock::now() < deadline) {
            std::this_thread::yield();
        }
        std::async(std::launch::async, [&ch] { ch.reset(); }).get();
        shared->released = true;
        EXPECT_FALSE(shared->inside.load());
        std::this_thread::sleep_for(kQuietWindow);
        EXPECT_EQ(0, shared->afterRelease.load());
    }
}

TEST_P(ChannelContract, AChannelDroppedFromInsideItsCallbackDeliversNothingMore) {
    for (const LiveForm* form : offeredLiveForms()) {
        SCOPED_TRACE(form->name);
        struct Shared {
            boost::shared_ptr<OV::LiveChan> ch;
            Probe probe;
            std::atomic<int> afterDrop{0};
            std::atomic<bool> dropped{false};
        };
        auto shared = boost::make_shared<Shared>();
        shared->ch = openLive(*form);
        OV::LiveChan* raw = shared->ch.get();
        boost::weak_ptr<Shared> weak = shared;
        raw->SetCallback(
            [weak](OV::StreamFrame*) {
                boost::shared_ptr<Shared> s = weak.lock();
                if (!s) {
                    return;
                }
                if (s->dropped) {
                    ++s->afterDrop;
                    return;
                }
                s->probe.note();
                if (s->probe.count() == 3) {
                    s->dropped = true;
                    s->ch.reset();  // the host's last reference, from inside
                }
            },
            OV::FrameCallback());
        ASSERT_EQ(0, raw->Start());
        ASSERT_TRUE(shared->probe.waitBeyond(0, 3));
        std::this_thread::sleep_for(kQuietWindow);
        EXPECT_EQ(0, shared->afterDrop.load());
    }
}

TEST_P(ChannelContract, ARecordChannelHoldsItsBlocksWhilePausedAndIsDroppedWhilePaused) {
    if (!GetParam().recordings) {
        GTEST_SKIP() << "no recordings behind this line";
    }
    boost::shared_ptr<OV::RcdChan> ch = openRcd();
    ASSERT_TRUE(ch);
    auto probe = boost::make_shared<Probe>();
    ASSERT_EQ(0, ch->SetCallback([probe](OV::StreamFrame*) { probe->note(); }));
    ASSERT_EQ(0, ch->Start());
    EXPECT_EQ(0, ch->Start());  // keeps the running playback
    ASSERT_TRUE(probe->waitBeyond(0, 5));

    // replaced from inside: the next block goes to the new callback
    auto replaced = boost::make_shared<Probe>();
    OV::RcdChan* raw = ch.get();
    ch->SetCallback(
        [raw, replaced](OV::StreamFrame*) { raw->SetCallback([replaced](OV::StreamFrame*) { replaced->note(); }); });
    ASSERT_TRUE(replaced->waitBeyond(0, 3));

    ch->Pause();
    const int64_t atPause = replaced->count();
    std::this_thread::sleep_for(kQuietWindow);
    // at most the block already on its way when Pause came
    EXPECT_LE(replaced->count(), atPause + 1);
    ch->Resume();
    ASSERT_TRUE(replaced->waitBeyond(replaced->count(), 3));

    ch->Pause();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::future<void> drop = std::async(std::launch::async, [&ch] { ch.reset(); });
    EXPECT_EQ(std::future_status::ready, drop.wait_for(kEventDeadline)) << "a paused channel's release hung";
}

TEST_P(ChannelContract, ARecordChannelDroppedFromInsideItsCallback) {
    if (!GetParam().recordings) {
        GTEST_SKIP() << "no recordings behind this line";
    }
    struct Shared {
        boost::shared_ptr<OV::RcdChan> ch;
        Probe probe;
        std::atomic<int> afterDrop{0};
        std::atomic<bool> dropped{false};
    };
    auto shared = boost::make_shared<Shared>();
    shared->ch = openRcd();
    ASSERT_TRUE(shared->ch);
    OV::RcdChan* raw = shared->ch.get();
    boost::weak_ptr<Shared> weak = shared;
    raw->SetCallback([weak](OV::StreamFrame*) {
        boost::shared_ptr<Shared> s = weak.lock();
        if (!s) {
            return;
        }
        if (s->dropped) {
            ++s->afterDrop;
            return;
        }
        s->probe.note();
        if (s->probe.count() == 4) {
            s->dropped = true;
            s->ch.reset();
        }
    });
    ASSERT_EQ(0, raw->Start());
    ASSERT_TRUE(shared->probe.waitBeyond(0, 4));
    std::this_thread::sleep_for(kQuietWindow);
    EXPECT_EQ(0, shared->afterDrop.load());
}

TEST_P(ChannelContract, EmptyFunctionObjectsOfRequestsGiveMinus3002) {
    const MakeUnderTest& m = GetParam();
    if (m.recordings) {
        OV::QueryRcdOpt query;
        static_cast<OV::ChanOpt&>(query) = chan();
        query.start = kRangeStart;
        query.end = kRangeEnd;
        EXPECT_EQ(-3002, CodeOf([&] { OV::QueryRcd(&query); })) << "search with an empty callback";
    }
    if (m.listsChannels) {
        const OV::ChanOpt opt = chan();
        OV::HostOpt host = {opt.type, opt.addr, opt.user, opt.passw};
        EXPECT_EQ(-3002, CodeOf([&] { OV::EnumHostChan(&host, boost::function<void(OV::NodeInfo*)>()); }))
            << "channel list with an empty callback";
    }
}

// Blocks of each stream type, as a channel of the type's make delivers them.
std::vector<std::vector<uint8_t>> BlocksOf(OV::ChanOpt opt, boost::shared_ptr<OV::LiveChan> (*open)(OV::ChanOpt*),
                                           std::size_t wanted) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::vector<uint8_t>> blocks;
    };
    auto shared = boost::make_shared<Shared>();
    boost::shared_ptr<OV::LiveChan> ch = open(&opt);
    if (!ch) {
        return {};
    }
    ch->SetCallback(
        [shared, wanted](OV::StreamFrame* f) {
            std::lock_guard<std::mutex> lock(shared->mutex);
            if (shared->blocks.size() < wanted) {
                shared->blocks.emplace_back(f->data, f->data + f->size);
                shared->changed.notify_all();
            }
        },
        OV::FrameCallback());
    ch->Start();
    std::unique_lock<std::mutex> lock(shared->mutex);
    shared->changed.wait_for(lock, kEventDeadline, [&] { return shared->blocks.size() >= wanted; });
    std::vector<std::vector<uint8_t>> blocks = shared->blocks;
    lock.unlock();
    ch.reset();
    return blocks;
}

TEST_P(ChannelContract, DecodersFedFromTwoThreadsInTurnAndDroppedWhileAtWork) {
    const MakeUnderTest& m = GetParam();
    // the stream type each line's own blocks have
    struct Source {
        const char* type;
        int32_t streamType;
        boost::shared_ptr<OV::LiveChan> (*open)(OV::ChanOpt*);
    } const sources[] = {{"hik", OV::STREAM_HIK, &OV::GetLiveChan},
                         {"dahua", OV::STREAM_DAHUA, &OV::GetLiveChan},
                         {"file", OV::STREAM_H264, &OV::GetLiveH264Chan}};
    const Source* source = nullptr;
    for (const Source& s : sources) {
        if (std::string(s.type) == m.type) {
            source = &s;
        }
    }
    if (source == nullptr) {
        GTEST_SKIP() << "this line's blocks are decoded by another type's decoders";
    }
    const std::vector<std::vector<uint8_t>> blocks = BlocksOf(chan(), source->open, 60);
    // drawn for real where a display is, so the decoders' own threads are busy
    const ovwin::WindowId window = ovwin::displayAvailable() ? ovwin::createWindow(320, 240, "contract") : 0;
    ASSERT_EQ(60u, blocks.size());

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "live decoder" : "record decoder");
        boost::shared_ptr<OV::LivePlayDec> live;
        boost::shared_ptr<OV::RcdPlayDec> rcd;
        if (round == 0) {
            live = OV::GetLivePlayDec(source->streamType);
            ASSERT_TRUE(live);
            live->SetWnd(window);
        } else {
            if (CodeOf([&] { rcd = OV::GetRcdPlayDec(source->streamType); }) == -3005) {
                continue;  // no record decoder for this stream type
            }
            ASSERT_TRUE(rcd);
            rcd->SetWnd(window);
        }
        auto feed = [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                const int32_t size = int32_t(blocks[i].size());
                if (live) {
                    live->InputData(source->streamType, blocks[i].data(), size);
                } else {
                    // a full record decoder asks for the block again later
                    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(2);
                    while (rcd->InputData(source->streamType, blocks[i].data(), size) != 0 && Clock::now() < deadline) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    }
                }
            }
        };
        std::thread(feed, 0, 20).join();
        std::thread(feed, 20, 40).join();
        // the last reference goes on a third thread right after a burst,
        // while the decoder still works on it
        std::thread([&] {
            feed(40, 60);
            live.reset();
            rcd.reset();
        }).join();
    }
    if (window != 0) {
        ovwin::destroyWindow(window);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMake, ChannelContract, testing::ValuesIn(Makes()),
                         [](const testing::TestParamInfo<MakeUnderTest>& info) { return info.param.type; });

}  // namespace

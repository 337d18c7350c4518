// Playbacks through the C interface against the fake relay: the requests,
// the time shown, restarts, and that refused frames wait without a thread.

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "bson_fields.h"
#include "kel_documents.h"
#include "stream_fixture.h"

namespace sms {
namespace test {
namespace {

class Playback : public StreamTest {
protected:
    // Builds by-ID playback options for "cam-7" with the given start and a fixed end of 2026-12-31
    // 23:59:59.
    KEL_PLAY_BACK_BY_ID byId(int32_t y, int32_t mo, int32_t d, int32_t h, int32_t mi, int32_t s) {
        return KEL_PLAY_BACK_BY_ID{loginHandle, "cam-7", 0, y, mo, d, h, mi, s, 2026, 12, 31, 23, 59, 59};
    }
};

TEST_F(Playback, TheTimeShownStartsAtTheRangeAndSpeedWaitsForADecoder) {
    KEL_PLAY_BACK_BY_ID opt = byId(2026, 2, 28, 23, 59, 58);
    int32_t handle = 0;
    ASSERT_EQ(KelSms_PlayBack_By_ID(&opt, &handle), 0);
    const auto asked = relay.requests(FC_PLAYBACK_BY_ID);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].sn, 1);
    EXPECT_EQ(textOf(asked[0].doc->get(), "chnlid"), "cam-7");
    // Times go out zero-padded as "YYYY-MM-DD HH:MM:SS".
    EXPECT_EQ(textOf(asked[0].doc->get(), "st"), "2026-02-28 23:59:58");
    EXPECT_EQ(textOf(asked[0].doc->get(), "et"), "2026-12-31 23:59:59");

    // Before any frame is shown, the time read back is the start of the requested range.
    KelSmsPlayBackTime shown{handle, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(KelSms_PlayBackGetOsdTime(&shown), 0);
    EXPECT_EQ(shown.year, 2026);
    EXPECT_EQ(shown.month, 2);
    EXPECT_EQ(shown.day, 28);
    EXPECT_EQ(shown.hour, 23);
    EXPECT_EQ(shown.minute, 59);
    EXPECT_EQ(shown.second, 58);
    KelSmsPlayBackSpeed speed{handle, 2.0f};
    // Speed 2.0 is refused with -1 while the playback has shown no frames.
    EXPECT_EQ(KelSms_PlayBackSetSpeed(&speed), -1);

    EXPECT_EQ(KelSms_StopPlayBack(handle), 0);
    EXPECT_EQ(KelSms_StopPlayBack(handle), -1);
    EXPECT_EQ(KelSms_PlayBackGetOsdTime(&shown), -1);
}

TEST_F(Playback, AStartThatDoesNotExistFailsWithoutAskingTheServer) {
    const struct {
        int32_t y, mo, d, h, mi, s;
        int32_t expected;
    } cases[] = {
        {2024, 2, 29, 0, 0, 0, 0},  {2023, 2, 29, 0, 0, 0, -1}, {1900, 2, 29, 0, 0, 0, -1},
        {2026, 13, 1, 0, 0, 0, -1}, {2026, 0, 1, 0, 0, 0, -1},  {2026, 4, 31, 0, 0, 0, -1},
        {2026, 1, 0, 0, 0, 0, -1},  {2026, 1, 1, 24, 0, 0, -1}, {2026, 1, 1, 0, 60, 0, -1},
        {2026, 1, 1, 0, 0, -1, -1}, {0, 1, 1, 0, 0, 0, -1},     {2000, 2, 29, 23, 59, 59, 0},
    };
    std::size_t accepted = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.mo) + "-" + std::to_string(c.d));
        KEL_PLAY_BACK_BY_ID opt = byId(c.y, c.mo, c.d, c.h, c.mi, c.s);
        // -7 is a sentinel, showing that a refused call leaves the handle untouched.
        int32_t handle = -7;
        EXPECT_EQ(KelSms_PlayBack_By_ID(&opt, &handle), c.expected);
        if (c.expected == 0) {
            ++accepted;
            EXPECT_EQ(KelSms_StopPlayBack(handle), 0);
        } else {
            EXPECT_EQ(handle, -7);
        }
        // The count of playback requests grows only with accepted starts, so a refused start never
        // reaches the relay.
        EXPECT_EQ(relay.requests(FC_PLAYBACK_BY_ID).size(), accepted);
    }
}

// A restart asks for the same range again, whatever the caller did with its
// texts since; while the server refuses, the running playback stays.
TEST_F(Playback, ARestartRepeatsTheRequestFromItsOwnCopy) {
    // The texts sit in writable arrays so they can be overwritten after the call.
    char type[] = "hik", addr[] = "10.0.0.9", user[] = "admin", passw[] = "pw", chan[] = "ch2";
    KEL_PLAY_BACK_BY_ALL opt{loginHandle, type, addr, user, passw, chan, 0, 2026, 5, 6, 7, 8, 9, 2026, 5, 6, 8, 0, 0};
    int32_t handle = 0;
    ASSERT_EQ(KelSms_PlayBack(&opt, &handle), 0);
    for (char* text : {type, addr, user, passw, chan}) {
        // Overwrites every text with 'x' in place. The requests below must still carry the old
        // values.
        std::memset(text, 'x', std::strlen(text));
    }

    relay.setStreamAnswer(9);
    KelSmsPlayBackTime restart{handle, 0, 0, 0, 0, 0, 0};
    // The time fields are all zero, yet the restart asks for the original range. The relay's
    // refusal code 9 comes back as the result.
    EXPECT_EQ(KelSms_PlayBackSetOsdTime(&restart), 9);
    relay.setStreamAnswer(0);
    EXPECT_EQ(KelSms_PlayBackSetOsdTime(&restart), 0);
    // After the accepted restart, the time shown is again the range start, 07:08:09.
    ASSERT_EQ(KelSms_PlayBackGetOsdTime(&restart), 0);
    EXPECT_EQ(restart.hour, 7);
    EXPECT_EQ(restart.second, 9);

    const auto asked = relay.requests(FC_PLAYBACK_BY_DEVICE);
    // Three requests: the first start, the refused restart and the accepted one.
    ASSERT_EQ(asked.size(), 3u);
    for (const auto& r : asked) {
        EXPECT_EQ(textOf(r.doc->get(), "devtype"), "hik");
        EXPECT_EQ(textOf(r.doc->get(), "devaddr"), "10.0.0.9@admin:pw");
        EXPECT_EQ(textOf(r.doc->get(), "chnlname"), "ch2");
        EXPECT_EQ(textOf(r.doc->get(), "st"), "2026-05-06 07:08:09");
        EXPECT_EQ(textOf(r.doc->get(), "et"), "2026-05-06 08:00:00");
    }
    EXPECT_EQ(KelSms_CloseHandle(handle), 0);
    KelSmsPlayBackTime gone{handle, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(KelSms_PlayBackSetOsdTime(&gone), -1);
}

// Counts callbacks through user. The atomic lets the test poll the count while frames arrive.
struct Counter {
    std::atomic<int> frames{0};
    static void onFrame(RealData* d) { ++static_cast<Counter*>(d->user)->frames; }
};

// More playbacks than the worker pool has threads, each with a frame no
// decoder takes, offered again and again: a live stream still gets its frames.
TEST_F(Playback, RefusedFramesWaitWithoutHoldingAThread) {
    // Every playback gets a frame of stream type 99 of 1000 bytes.
    relay.setFrames({mediaFrame(99, 0, 1000, 1)}, true, 1);
    std::vector<int32_t> playbacks;
    // 40 playbacks, each holding such a frame.
    for (int i = 0; i < 40; ++i) {
        KEL_PLAY_BACK_BY_ID opt = byId(2026, 1, 1, 0, 0, 0);
        int32_t handle = 0;
        ASSERT_EQ(KelSms_PlayBack_By_ID(&opt, &handle), 0);
        playbacks.push_back(handle);
    }
    Counter live;
    KelSmsRealStreamByIdOpt opt{loginHandle, "cam-1", 0, &Counter::onFrame, &live};
    int32_t stream = 0;
    ASSERT_EQ(KelSms_GetrealStreamByID(&opt, &stream), 0);
    // At least 50 live frames must get through while the 40 playbacks are open.
    EXPECT_TRUE(FakeRelay::waitFor([&] { return live.frames.load() >= 50; }));
    EXPECT_EQ(KelSms_Stoprealstream(stream), 0);
    for (int32_t h : playbacks) {
        EXPECT_EQ(KelSms_StopPlayBack(h), 0);
    }
    // every playback's connection ends although its frame was never taken
    EXPECT_TRUE(FakeRelay::waitFor([&] { return relay.openConnections() == 1; }));
}

}  // namespace
}  // namespace test
}  // namespace sms

/*
 * SetPlayerSpeed drives the player type through its static Pause, Play, Fast and Slow, and the
 * journal turns each call into letters. From the cases, a factor below 0.1 or negative only
 * pauses. Any other factor unpauses and plays, then adds Slow for 0.5, 0.25 and 0.125 (one to
 * three) or Fast for 2, 4 and 8 (one to three, no more). NaN makes no call.
 */
#include <ov/pluginkit/player_speed.h>

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace {

// The calls a player was given, in order: "p1" pause, "p0" unpause, "P"
// play, "F" fast, "S" slow.
std::string g_calls;
OV::WindowHandle g_window = 0;

struct JournalPlayer {
    static void Pause(int32_t, bool paused) { g_calls += paused ? "p1" : "p0"; }
    static void Play(int32_t, OV::WindowHandle window) {
        g_calls += "P";
        g_window = window;
    }
    static void Fast(int32_t) { g_calls += "F"; }
    static void Slow(int32_t) { g_calls += "S"; }
};

TEST(PlayerSpeedTest, FactorsMapOntoPauseOrStepsCountedFromNormalPlay) {
    struct Case {
        float factor;
        const char* calls;
    } cases[] = {
        {0.0f, "p1"},    {0.0625f, "p1"}, {0.1f, "p0PSSS"}, {0.125f, "p0PSSS"}, {0.25f, "p0PSS"},
        {0.5f, "p0PS"},  {0.75f, "p0P"},  {1.0f, "p0P"},    {1.99f, "p0P"},     {2.0f, "p0PF"},
        {4.0f, "p0PFF"}, {7.9f, "p0PFF"}, {8.0f, "p0PFFF"}, {64.0f, "p0PFFF"},  {INFINITY, "p0PFFF"},
        {-1.0f, "p1"},   {NAN, ""},
    };
    for (const Case& c : cases) {
        g_calls.clear();
        EXPECT_EQ(0, OV::pluginkit::SetPlayerSpeed<JournalPlayer>(7, 42, c.factor));
        EXPECT_EQ(c.calls, g_calls) << c.factor;
    }
    // The window handed to SetPlayerSpeed reaches Play.
    EXPECT_EQ(42u, g_window);
}

}  // namespace

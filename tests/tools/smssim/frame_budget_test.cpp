// The bound on waiting live frames: what it takes, what it drops, and that a
// loss is followed by drops up to the next key frame only.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame_budget.h"

namespace {

using smssim::FrameBudget;

// One step: a frame offered ("k" key, "p" other, with its bytes), or one
// released ("r"); the letters the offers give: T taken, S skipped, O overflow.
struct Step {
    char what;
    std::size_t bytes;
};

std::string run(FrameBudget& budget, const std::vector<Step>& steps) {
    std::string got;
    for (const Step& step : steps) {
        if (step.what == 'r') {
            budget.release(step.bytes);
            continue;
        }
        switch (budget.admit(step.bytes, step.what == 'k')) {
            case FrameBudget::Admission::Taken:
                got += 'T';
                break;
            case FrameBudget::Admission::Skipped:
                got += 'S';
                break;
            case FrameBudget::Admission::Overflow:
                got += 'O';
                break;
        }
    }
    return got;
}

TEST(FrameBudget, DropsFromAnOverflowUpToTheNextKeyFrameThatFits) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::string want;
    };
    const Case cases[] = {
        {"within both limits", {{'k', 10}, {'p', 10}, {'p', 10}}, "TTT"},
        {"the frame limit, then skipping to a key frame",
         {{'k', 1}, {'p', 1}, {'p', 1}, {'p', 1}, {'r', 1}, {'p', 1}, {'k', 1}},
         "TTTOST"},
        {"the byte limit", {{'k', 60}, {'p', 50}, {'k', 40}}, "TOT"},
        {"a key frame without room is lost too, and skipping goes on",
         {{'k', 1}, {'p', 1}, {'p', 1}, {'k', 1}, {'r', 1}, {'r', 1}, {'p', 1}, {'k', 1}},
         "TTTOST"},
        {"an empty budget takes a frame larger than its limit", {{'k', 500}, {'r', 500}, {'p', 500}}, "TT"},
    };
    for (const Case& c : cases) {
        FrameBudget budget(3, 100);
        EXPECT_EQ(c.want, run(budget, c.steps)) << c.what;
    }
}

TEST(FrameBudget, FramesAddedWhateverTheBoundStillCountAgainstIt) {
    FrameBudget budget(2, 100);
    budget.add(90);
    budget.add(90);
    EXPECT_EQ(2u, budget.frames());
    EXPECT_EQ(180u, budget.bytes());
    EXPECT_EQ("O", run(budget, {{'k', 1}}));
    budget.clear();
    EXPECT_EQ("T", run(budget, {{'k', 1}}));
}

TEST(FrameBudget, ALateViewerSkipsToAKeyFrameWithoutALoss) {
    FrameBudget budget(4, 100);
    budget.skipToKey();
    EXPECT_EQ("SST", run(budget, {{'p', 1}, {'p', 1}, {'k', 1}}));
}

}  // namespace

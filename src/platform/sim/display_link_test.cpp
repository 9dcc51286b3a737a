#include "platform/display_link.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "platform/clock.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"

namespace platform {
namespace {

using sim::SimDesktop;

class DisplayLinkTest : public testing::Test {
  protected:
    void SetUp() override { desktop = SimDesktop::reset(); }

    Screen screenAt(int rate, bool ticks = true) {
        desktop->addScreen({.frame = {0, 0, 1440, 900},
                            .maximumFramesPerSecond = rate,
                            .displayLinkTicks = ticks});
        return screens().back();
    }

    // A link that records the timestamps of each tick.
    std::shared_ptr<DisplayLink> recordingLink(const Screen& screen) {
        return displayLink(screen, [this](DisplayLink& link) {
            shown.push_back(link.timestamp());
            prepared.push_back(link.targetTimestamp());
        });
    }

    std::shared_ptr<SimDesktop> desktop;
    std::vector<double> shown, prepared;
};

TEST_F(DisplayLinkTest, TicksOnFrameBoundariesAtTheScreensMaximumRate) {
    struct Case {
        int rate;
        double seconds;
        std::size_t ticks;
    };
    const std::vector<Case> cases = {
        {60, 0.5, 30}, {120, 0.5, 60}, {144, 0.25, 36}, {0, 0.5, 30} /* unknown rate: 60 */};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        desktop = SimDesktop::reset();
        shown.clear();
        prepared.clear();
        auto link = recordingLink(screenAt(c.rate));
        const double start = mediaTime();
        link->add(RunLoop::main());
        // To the first tick, then on by the span and half a frame (so that rounding of
        // the boundaries cannot change the count).
        const double frame = 1.0 / (c.rate > 0 ? c.rate : 60);
        ASSERT_TRUE(RunLoop::main().nextFireDate());
        RunLoop::main().advance(*RunLoop::main().nextFireDate() - mediaTime());
        ASSERT_EQ(shown.size(), 1u);
        RunLoop::main().advance(c.seconds + frame / 2);
        ASSERT_EQ(shown.size(), c.ticks + 1);
        EXPECT_NEAR(link->duration(), frame, 1e-12);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_NEAR(prepared[i] - shown[i], frame, 1e-9);
            EXPECT_GT(shown[i], start);
            if (i > 0) {
                EXPECT_NEAR(shown[i] - shown[i - 1], frame, 1e-9);
            }
            // Each boundary is a whole number of frames on the media clock.
            EXPECT_NEAR(std::remainder(shown[i], frame), 0, 1e-9);
        }
        link->invalidate();
    }
}

TEST_F(DisplayLinkTest, TicksOnlyAfterBeingAddedAndInEveryModeOfTheCommonModes) {
    auto link = recordingLink(screenAt(60));
    RunLoop::main().advance(0.1);
    EXPECT_TRUE(shown.empty());

    link->add(RunLoop::main());
    link->add(RunLoop::main());  // a second add changes nothing
    RunLoop::main().advance(0.1, RunLoopMode::eventTracking);
    EXPECT_EQ(shown.size(), 6u);
    link->invalidate();
}

TEST_F(DisplayLinkTest, InvalidatingEndsTheTicksAlsoFromInsideATick) {
    auto link = displayLink(screenAt(60), [&](DisplayLink& l) {
        shown.push_back(l.timestamp());
        if (shown.size() == 3) l.invalidate();
    });
    link->add(RunLoop::main());
    RunLoop::main().advance(0.5);
    EXPECT_EQ(shown.size(), 3u);
    EXPECT_FALSE(link->isValid());

    link->add(RunLoop::main());  // an invalid link cannot be started again
    RunLoop::main().advance(0.5);
    EXPECT_EQ(shown.size(), 3u);
}

TEST_F(DisplayLinkTest, LetGoOfItsLastOwnerItStopsTicking) {
    auto link = recordingLink(screenAt(60));
    link->add(RunLoop::main());
    RunLoop::main().advance(0.05);
    const auto ticks = shown.size();
    link.reset();
    RunLoop::main().advance(0.5);
    EXPECT_EQ(shown.size(), ticks);
}

TEST_F(DisplayLinkTest, AScreenCanBeMadeWhoseLinksNeverTick) {
    auto link = recordingLink(screenAt(120, /*ticks=*/false));
    link->add(RunLoop::main());
    RunLoop::main().advance(2.0);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(link->isValid());
    EXPECT_EQ(link->timestamp(), 0);
}

TEST_F(DisplayLinkTest, TellsTheFrameItsNextTickPreparesFromTheAddOn) {
    std::vector<std::optional<double>> announced;
    auto link = displayLink(screenAt(120), [&](DisplayLink& l) {
        prepared.push_back(l.targetTimestamp());
        announced.push_back(l.nextTargetTimestamp());
    });
    EXPECT_EQ(link->nextTargetTimestamp(), std::nullopt);
    link->add(RunLoop::main());
    const std::optional<double> first = link->nextTargetTimestamp();
    RunLoop::main().advance(0.05);
    ASSERT_GE(prepared.size(), 3u);
    EXPECT_EQ(first, prepared[0]);
    for (std::size_t i = 0; i + 1 < prepared.size(); ++i) EXPECT_EQ(announced[i], prepared[i + 1]);
    link->invalidate();
    EXPECT_EQ(link->nextTargetTimestamp(), std::nullopt);

    auto still = recordingLink(screenAt(120, /*ticks=*/false));
    still->add(RunLoop::main());
    EXPECT_EQ(still->nextTargetTimestamp(), std::nullopt);
}

TEST_F(DisplayLinkTest, CountsTheLinksThatTickNow) {
    // From adding to the end of the ticks, however it comes; a link that never ticks
    // is not counted.
    enum class End { invalidate, letGo, twiceAdded, neverTicks };
    struct Case {
        const char* name;
        End end;
        int whileAdded;
    };
    const Case cases[] = {
        {"invalidated", End::invalidate, 1},
        {"let go", End::letGo, 1},
        {"added twice", End::twiceAdded, 1},
        {"on a screen whose links never tick", End::neverTicks, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        desktop = SimDesktop::reset();
        const int before = DisplayLink::ticking();
        auto link = recordingLink(screenAt(60, c.end != End::neverTicks));
        EXPECT_EQ(DisplayLink::ticking(), before);
        link->add(RunLoop::main());
        if (c.end == End::twiceAdded) link->add(RunLoop::main());
        RunLoop::main().advance(0.05);
        EXPECT_EQ(DisplayLink::ticking(), before + c.whileAdded);
        if (c.end == End::letGo)
            link.reset();
        else
            link->invalidate();
        EXPECT_EQ(DisplayLink::ticking(), before);
        if (link) {
            link->add(RunLoop::main());  // an ended link does not start again
            EXPECT_EQ(DisplayLink::ticking(), before);
        }
    }
}

TEST_F(DisplayLinkTest, KeepsThePreferredFrameRateRange) {
    auto link = recordingLink(screenAt(120));
    const FrameRateRange range{30, 120, 120};
    link->setPreferredFrameRateRange(range);
    EXPECT_EQ(link->preferredFrameRateRange(), range);
}

TEST_F(DisplayLinkTest, ATickRunLateBehindOtherWorkPreparesAFrameStillAhead) {
    const Screen screen = screenAt(60);
    const double frame = 1.0 / 60;
    double first = (std::floor(mediaTime() / frame) + 1) * frame;  // where the link starts
    if (first <= mediaTime()) first += frame;
    // Work of the loop due at the same moment and run before the tick: it takes a tenth
    // of a second.
    auto busy = RunLoop::main().addTimer(first, 0, [](Timer&) { VirtualClock::advanceBy(0.1); });
    std::vector<double> ranAt;
    auto link = displayLink(screen, [&](DisplayLink& l) {
        prepared.push_back(l.targetTimestamp());
        ranAt.push_back(mediaTime());
    });
    link->add(RunLoop::main());
    RunLoop::main().advance(0.1 + 3.5 * frame);
    ASSERT_GE(ranAt.size(), 3u);
    for (std::size_t i = 0; i < ranAt.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(prepared[i], ranAt[i]) << "a frame already gone";
        EXPECT_NEAR(std::remainder(prepared[i], frame), 0, 1e-9);
        // The ticks missed meanwhile are not made up in a burst.
        if (i > 0) EXPECT_GT(ranAt[i] - ranAt[i - 1], frame / 2);
    }
    link->invalidate();
}

}  // namespace
}  // namespace platform

#include "engine/kesta_animator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/engine_test_support.h"
#include "platform/clock.h"

namespace kesta {
namespace {

using platform::AXValue;
using platform::Point;
using platform::Rect;
using platform::RunLoop;
using platform::Size;
using platform::WindowID;
using platform::sim::AXMessage;
using platform::sim::SimScreen;
using platform::sim::SimWindow;

// One write that reached a window: what, when.
struct Written {
    std::string attribute;
    std::optional<Point> position;
    std::optional<Size> size;
    double time = 0;
};

class KestaAnimatorTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        editor = desktop->launch({.localizedName = "Editor"});
        windowID = desktop->addWindow({.pid = editor, .bounds = start});
        connection = connect(editor);
        animator = KestaAnimator::create();
        animator->onFinal = [this](const WindowKey& key, const Rect& r) {
            finals.emplace_back(key, r);
        };
        animator->onIdle = [this] { ++idles; };
        // The test looks at the windows a quarter frame after each display frame, once the
        // connection has written that frame (it drains frames an eighth of a frame late).
        RunLoop::main().advance(0.25 / 120);
    }

    void TearDown() override {
        animator->cancelAll();
        EngineTest::TearDown();
    }

    WindowKey key(WindowID id) const { return {editor, id}; }
    KestaAnimator::Move move(Rect from, Rect to, WindowID id = 0) const {
        return {key(id ? id : windowID), connection, from, to, std::nullopt};
    }

    // One display frame of the 120 Hz screen, with the connection's drain done before the
    // next one.
    void frame(double seconds = 1.0 / 120) {
        RunLoop::main().advance(seconds);
        connection->runLoop()->waitUntilIdle();
        RunLoop::main().runUntilIdle();
    }
    // Frames until the animator is idle (a glide never takes much more than a second).
    int glide(int limit = 240) {
        int frames = 0;
        while (animator->isAnimating() && frames < limit) {
            frame();
            ++frames;
        }
        frame();  // the last drain
        return frames;
    }

    std::vector<Written> writes(WindowID id = 0) const {
        std::vector<Written> out;
        for (const auto& m : desktop->axMessages()) {
            if (m.kind != AXMessage::Kind::set || m.window != (id ? id : windowID)) continue;
            Written w{m.attributes.front(), std::nullopt, std::nullopt, m.time};
            if (auto* v = m.value->axValue()) {
                w.position = v->pointValue();
                w.size = v->sizeValue();
            }
            out.push_back(w);
        }
        return out;
    }
    Rect frameOf(WindowID id = 0) const { return desktop->window(id ? id : windowID)->bounds; }

    const Rect start{100, 100, 800, 600};
    pid_t editor = 0;
    WindowID windowID = 0;
    std::shared_ptr<AXAppConnection> connection;
    std::shared_ptr<KestaAnimator> animator;
    std::vector<std::pair<WindowKey, Rect>> finals;
    int idles = 0;
};

TEST_F(KestaAnimatorTest, GlidesOnWholePointsAndEndsExactlyOnTheTarget) {
    const Rect target{620, 25, 820, 875};  // larger: no size before the move
    animator->animateMoves(move(start, target));
    ASSERT_TRUE(animator->isAnimating());
    EXPECT_EQ(animator->targetOf(key(windowID)), target);
    const int frames = glide();
    EXPECT_FALSE(animator->isAnimating());
    EXPECT_EQ(animator->targetOf(key(windowID)), std::nullopt);
    EXPECT_EQ(frameOf(), target);

    const auto w = writes();
    ASSERT_GE(w.size(), 4u);
    // The path: whole points, moving towards the target without overshoot.
    double lastX = start.minX();
    for (std::size_t i = 0; i + 3 < w.size(); ++i) {
        ASSERT_EQ(w[i].attribute, "AXPosition");
        EXPECT_EQ(w[i].position->x, std::round(w[i].position->x));
        EXPECT_EQ(w[i].position->y, std::round(w[i].position->y));
        EXPECT_GE(w[i].position->x, lastX);
        EXPECT_LE(w[i].position->x, target.minX());
        lastX = w[i].position->x;
    }
    // The last write is the exact final frame: size, position, size.
    const std::size_t n = w.size();
    EXPECT_EQ(w[n - 3].size, target.size);
    EXPECT_EQ(w[n - 2].position, target.origin);
    EXPECT_EQ(w[n - 1].size, target.size);

    // At most one write of the position per window per display frame.
    std::map<long, int> perFrame;
    for (const auto& x : w)
        if (x.attribute == "AXPosition") ++perFrame[std::lround(std::floor(x.time * 120 + 1e-6))];
    for (const auto& [index, count] : perFrame) EXPECT_LE(count, 1) << "frame " << index;

    // The glide is done well within the one-second limit.
    EXPECT_LT(frames, 120);
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals.front(), std::pair(key(windowID), target));
    EXPECT_EQ(idles, 1);
    ASSERT_EQ(animator->history().size(), 1u);
    const auto& m = animator->history().back();
    EXPECT_FALSE(m.instant);
    EXPECT_EQ(m.reason, "");
    EXPECT_FALSE(m.cancelled);
    EXPECT_EQ(m.positionsSent, static_cast<long>(n - 3));
    EXPECT_EQ(m.sizesSent, 0);
    EXPECT_EQ(m.framesWritten, m.ticks);  // 120 Hz: no frame skipped
    EXPECT_EQ(m.skippedByPacing, 0);
    EXPECT_EQ(m.startRate, 120);
    EXPECT_EQ(m.endRate, 120);
    EXPECT_EQ(m.dropped, 0);
    EXPECT_GT(m.duration, 0);
    ASSERT_TRUE(m.windows.contains(key(windowID)));
    const auto& mw = m.windows.at(key(windowID));
    EXPECT_DOUBLE_EQ(mw.distance, std::hypot(520, -75));
    EXPECT_EQ(mw.frames, m.positionsSent);
    EXPECT_EQ(mw.retargets, 0);
    EXPECT_GT(mw.duration, 0);
    EXPECT_LE(mw.duration, 1.0);
}

TEST_F(KestaAnimatorTest, WindowsOfManyApplicationsGlideFrameForFrameAlike) {
    // A frame that wakes many connections at once must leave none of them behind.
    const Rect target{620, 25, 820, 875};
    std::vector<std::pair<WindowID, std::shared_ptr<AXAppConnection>>> others;
    for (int i = 0; i < 5; ++i) {
        const pid_t pid = desktop->launch({.localizedName = "Other"});
        others.emplace_back(desktop->addWindow({.pid = pid, .bounds = start}), connect(pid));
    }
    animator->animateMoves(move(start, target));
    for (const auto& [id, c] : others)
        animator->animateMoves({{c->pid(), id}, c, start, target, std::nullopt});
    for (int frames = 0; frames < 240; ++frames) {
        const bool last = !animator->isAnimating();
        RunLoop::main().advance(1.0 / 120);
        for (const auto& c : connections) c->runLoop()->waitUntilIdle();
        RunLoop::main().runUntilIdle();
        if (last) break;
    }
    ASSERT_FALSE(animator->isAnimating());

    auto path = [](const std::vector<Written>& w) {
        std::vector<std::pair<std::optional<Point>, double>> out;
        for (const auto& x : w) out.emplace_back(x.position ? x.position : std::nullopt, x.time);
        return out;
    };
    const auto expected = path(writes());
    ASSERT_GE(expected.size(), 4u);
    const auto& m = animator->history().back();
    for (const auto& [id, c] : others) {
        SCOPED_TRACE(id);
        EXPECT_EQ(frameOf(id), target);
        EXPECT_EQ(path(writes(id)), expected);  // the same points at the same times
        EXPECT_EQ(m.windows.at({c->pid(), id}).frames, m.windows.at(key(windowID)).frames);
    }
    EXPECT_EQ(m.positionsSent, static_cast<long>(6 * (expected.size() - 3)));
    EXPECT_EQ(finals.size(), 6u);
}

// The first frame goes out right after the glide starts, before the display link's first
// tick; that tick counts as the frame it prepared and sends nothing again, so the glide's
// frames and counts are those it would have had.
TEST_F(KestaAnimatorTest, TheFirstFrameIsWrittenBeforeTheLinksFirstTick) {
    const Rect target{620, 25, 820, 875};
    const double started = platform::mediaTime();
    animator->animateMoves(move(start, target));
    RunLoop::main().runUntilIdle();
    connection->runLoop()->waitUntilIdle();
    auto w = writes();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].attribute, "AXPosition");
    EXPECT_EQ(w[0].time, started);  // no time has passed
    EXPECT_NE(w[0].position, start.origin);
    ASSERT_TRUE(animator->current());
    EXPECT_EQ(animator->current()->ticks, 0);
    EXPECT_EQ(animator->current()->framesWritten, 1);
    EXPECT_EQ(animator->current()->positionsSent, 1);

    frame();  // the first tick: the frame it prepares is out already
    EXPECT_EQ(writes().size(), 1u);
    EXPECT_EQ(animator->current()->ticks, 1);
    EXPECT_EQ(animator->current()->framesWritten, 1);
    EXPECT_EQ(animator->current()->skippedByPacing, 0);
    frame();  // the next one writes the next frame
    w = writes();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_NE(w[1].position, w[0].position);
    EXPECT_EQ(animator->current()->framesWritten, 2);

    glide();
    EXPECT_EQ(frameOf(), target);
    const auto& m = animator->history().back();
    EXPECT_EQ(m.framesWritten, m.ticks);  // 120 Hz: no frame skipped, none written twice
    EXPECT_EQ(m.positionsSent, m.windows.at(key(windowID)).frames);
}

// A glide that starts in the display frame where the window took another glide's final
// write still has its first frame written at once: that frame is the next display frame's.
TEST_F(KestaAnimatorTest, AGlideRightAfterAnotherWritesItsFirstFrameAtOnce) {
    const Rect there{620, 25, 820, 875};
    animator->animateMoves(move(start, there));
    frame();
    frame();
    animator->finishAll(KestaAnimator::Cancelled::yes);  // a click: the final write at once
    RunLoop::main().runUntilIdle();
    connection->runLoop()->waitUntilIdle();
    ASSERT_EQ(frameOf(), there);
    const double lastAt = writes().back().time;
    const double now = platform::mediaTime();
    ASSERT_EQ(std::floor(now * 120), std::floor(lastAt * 120)) << "the same display frame";

    const std::size_t before = writes().size();
    animator->animateMoves(move(there, {100, 100, 820, 875}));  // the same size: no shrink
    RunLoop::main().runUntilIdle();
    connection->runLoop()->waitUntilIdle();
    const auto w = writes();
    ASSERT_EQ(w.size(), before + 1);
    EXPECT_EQ(w.back().attribute, "AXPosition");
    EXPECT_EQ(w.back().time, now);
}

TEST_F(KestaAnimatorTest, AShrinkingMoveSendsItsSmallerSizeWithTheFirstFrame) {
    const Rect target{900, 200, 400, 700};
    animator->animateMoves(move(start, target));
    glide();
    const auto w = writes();
    ASSERT_GE(w.size(), 5u);
    // Narrower at once (the height, growing, waits for the end), size before position.
    EXPECT_EQ(w[0].size, (Size{400, 600}));
    EXPECT_EQ(w[1].attribute, "AXPosition");
    for (std::size_t i = 2; i + 3 < w.size(); ++i) EXPECT_EQ(w[i].attribute, "AXPosition");
    EXPECT_EQ(frameOf(), target);
    EXPECT_EQ(animator->history().back().sizesSent, 1);
}

TEST_F(KestaAnimatorTest, AMoveThatHasNotSettledEndsAfterOneSecond) {
    animator->spring = CriticalSpring(3.0);  // far too slow to settle in a second
    const double began = platform::mediaTime();
    const Rect target{1000, 25, 400, 300};
    animator->animateMoves(move(start, target));
    glide();
    EXPECT_EQ(frameOf(), target);
    const auto w = writes();
    ASSERT_GE(w.size(), 3u);
    // The final write goes out with the first written frame past the limit.
    const double finalAt = w[w.size() - 2].time;
    EXPECT_GT(finalAt - began, 1.0 - 2.0 / 120);
    EXPECT_LE(finalAt - began, 1.0 + 2.0 / 120);
    // It was still far from the target before.
    EXPECT_LT(w[w.size() - 4].position->x, 900);
    const auto& mw = animator->history().back().windows.at(key(windowID));
    EXPECT_NEAR(mw.duration, 1.0, 2.0 / 120);
}

TEST_F(KestaAnimatorTest, AStallOfTheMainThreadIsWaitedOutRatherThanCuttingTheGlideShort) {
    const Rect target{620, 25, 820, 875};  // larger: no size before the move
    animator->animateMoves(move(start, target));
    for (int i = 0; i < 3; ++i) frame();
    const std::size_t before = writes().size();
    ASSERT_GE(before, 2u);
    const Point last = *writes().back().position;
    // The main loop busy for longer than the whole spring takes: it runs again only then.
    platform::VirtualClock::advanceBy(0.4);
    glide();
    EXPECT_EQ(frameOf(), target);
    const auto w = writes();
    ASSERT_GE(w.size(), before + 3);
    std::vector<Point> resumed;  // the glide's positions after the stall
    for (std::size_t i = before; i + 3 < w.size(); ++i) resumed.push_back(*w[i].position);
    ASSERT_GE(resumed.size(), 5u) << "cut short";
    // It goes on from where it stood: a step of the glide, not most of the way.
    const auto distance = [](Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); };
    EXPECT_LT(distance(last, resumed.front()), distance(last, target.origin) / 2);
}

TEST_F(KestaAnimatorTest, ReaimingKeepsTheFirstStartAndShrinksForASmallerTarget) {
    animator->animateMoves(move(start, {620, 25, 820, 875}));
    for (int i = 0; i < 6; ++i) frame();
    const Rect smaller{0, 25, 600, 400};
    animator->animateMoves(move(frameOf(), smaller));  // the window still glides
    EXPECT_EQ(animator->targetOf(key(windowID)), smaller);
    desktop->clearAXMessages();
    frame();
    const auto first = writes();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].size, (Size{600, 400}));
    glide();
    EXPECT_EQ(frameOf(), smaller);
    const auto& m = animator->history().back();
    EXPECT_EQ(m.windows.at(key(windowID)).retargets, 1);
    EXPECT_EQ(m.sizesSent, 1);

    // A re-aim with the slow spring still ends one second after the first start.
    animator->spring = CriticalSpring(3.0);
    const double began = platform::mediaTime();
    animator->animateMoves(move(smaller, {800, 400, 600, 400}));
    for (int i = 0; i < 60; ++i) frame();
    animator->animateMoves(move(frameOf(), {900, 450, 600, 400}));
    glide();
    const auto& slow = animator->history().back().windows.at(key(windowID));
    EXPECT_LE(slow.duration, 1.0 + 2.0 / 120);
    EXPECT_GT(platform::mediaTime() - began, 1.0);
    EXPECT_EQ(frameOf(), (Rect{900, 450, 600, 400}));
}

TEST_F(KestaAnimatorTest, MovesThatNeedNoGlideAreWrittenAtOnce) {
    struct Case {
        const char* name;
        bool enabled;
        Rect to;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"animation off", false, {720, 25, 720, 875}, "animation off"},
        {"corner within 2 points", true, {102, 98, 500, 400}, "size only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        desktop->updateWindow(windowID, [&](SimWindow& w) { w.bounds = start; });
        desktop->clearAXMessages();
        finals.clear();
        animator->enabled = c.enabled;
        animator->animateMoves(move(start, c.to));
        EXPECT_FALSE(animator->isAnimating());
        EXPECT_EQ(animator->displayLink(), nullptr);
        frame();
        EXPECT_EQ(frameOf(), c.to);
        const auto w = writes();
        ASSERT_EQ(w.size(), 3u);  // one final write: size, position, size
        EXPECT_EQ(w[1].position, c.to.origin);
        const auto& m = animator->history().back();
        EXPECT_TRUE(m.instant);
        EXPECT_EQ(m.reason, c.reason);
        EXPECT_EQ(m.ticks, 0);
        EXPECT_EQ(finals.size(), 1u);
    }
    EXPECT_EQ(animator->history().size(), 2u);
    EXPECT_EQ(idles, 0);  // moves written at once never start an animation
}

TEST_F(KestaAnimatorTest, ASizeOnlyMoveOfAGlidingWindowReaimsItsTrack) {
    const Rect target{720, 25, 720, 875};
    animator->animateMoves(move(start, target));
    frame();
    const Rect resized{720, 25, 500, 875};
    animator->animateMoves(move(target, resized));
    EXPECT_TRUE(animator->isAnimating());
    EXPECT_EQ(animator->targetOf(key(windowID)), resized);
    glide();
    EXPECT_EQ(frameOf(), resized);
    EXPECT_EQ(animator->history().size(), 1u);
    EXPECT_EQ(animator->history().back().windows.at(key(windowID)).retargets, 1);
}

TEST_F(KestaAnimatorTest, TheLinkAsksForTheScreensRateDownTo30) {
    struct Case {
        int screenRate;
        platform::FrameRateRange range;
        double pacedRate;
    };
    const std::vector<Case> cases = {
        {120, {30, 120, 120}, 120},
        {60, {30, 60, 60}, 60},
        {240, {30, 240, 240}, 120},
        {24, {30, 30, 30}, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screenRate);
        desktop->updateScreen(platform::mainDisplayID(),
                              [&](SimScreen& s) { s.maximumFramesPerSecond = c.screenRate; });
        animator->animateMoves(
            move(frameOf(), {frameOf().minX() > 500 ? 0.0 : 700.0, 25, 600, 400}));
        ASSERT_NE(animator->displayLink(), nullptr);
        EXPECT_EQ(animator->displayLink()->preferredFrameRateRange(), c.range);
        EXPECT_EQ(animator->pacing().rate(), c.pacedRate);
        glide(600);
        const auto& m = animator->history().back();
        EXPECT_EQ(m.startRate, c.pacedRate);
        // A 240 Hz screen ticks twice for each frame written at 120.
        if (c.screenRate == 240) {
            EXPECT_NEAR(m.skippedByPacing, m.framesWritten, 2);
        } else {
            EXPECT_EQ(m.skippedByPacing, 0);
        }
    }
}

TEST_F(KestaAnimatorTest, ALinkThatNeverTicksIsCaughtByTheWatchdog) {
    desktop->updateScreen(platform::mainDisplayID(),
                          [](SimScreen& s) { s.displayLinkTicks = false; });
    const Rect target{720, 25, 720, 875};
    animator->animateMoves(move(start, target));
    frame(0.24);
    EXPECT_TRUE(animator->isAnimating());
    EXPECT_TRUE(writes().empty());
    frame(0.01);
    EXPECT_FALSE(animator->isAnimating());
    EXPECT_EQ(frameOf(), target);
    EXPECT_EQ(animator->displayLink(), nullptr);
    const auto& m = animator->history().back();
    EXPECT_EQ(m.reason, "no display link");
    EXPECT_EQ(m.ticks, 0);
    EXPECT_EQ(m.duration, 0);
    EXPECT_FALSE(m.cancelled);
    EXPECT_EQ(idles, 1);

    // Once the link ticks, the watchdog stays quiet.
    desktop->updateScreen(platform::mainDisplayID(),
                          [](SimScreen& s) { s.displayLinkTicks = true; });
    animator->animateMoves(move(target, start));
    glide();
    EXPECT_EQ(animator->history().back().reason, "");
}

TEST_F(KestaAnimatorTest, WithoutAScreenEveryTrackIsFinishedAtOnce) {
    desktop->removeScreen(platform::mainDisplayID());
    const Rect target{720, 25, 720, 875};
    animator->animateMoves(move(start, target));
    EXPECT_FALSE(animator->isAnimating());
    frame();
    EXPECT_EQ(frameOf(), target);
    EXPECT_EQ(finals.size(), 1u);
    EXPECT_EQ(idles, 1);
}

TEST_F(KestaAnimatorTest, AClickFinishesEveryGlideAtItsTargetWhilePausingLeavesThemWhereTheyAre) {
    const WindowID second = desktop->addWindow({.pid = editor, .bounds = {0, 25, 500, 400}});
    const Rect target{720, 25, 720, 875};
    const Rect secondTarget{900, 400, 500, 400};
    animator->animateMoves(move(start, target));
    animator->animateMoves(move({0, 25, 500, 400}, secondTarget, second));
    for (int i = 0; i < 5; ++i) frame();
    animator->finishAll(KestaAnimator::Cancelled::yes);
    frame();
    EXPECT_FALSE(animator->isAnimating());
    EXPECT_EQ(frameOf(), target);
    EXPECT_EQ(frameOf(second), secondTarget);
    EXPECT_TRUE(animator->history().back().cancelled);
    EXPECT_EQ(animator->history().back().windows.size(), 2u);
    EXPECT_EQ(finals.size(), 2u);

    animator->animateMoves(move(target, start));
    for (int i = 0; i < 5; ++i) frame();
    const Rect midway = frameOf();
    desktop->clearAXMessages();
    animator->cancelAll();
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(frameOf(), midway);
    EXPECT_NE(midway, start);
    EXPECT_TRUE(animator->history().back().cancelled);
    EXPECT_EQ(finals.size(), 2u);
    EXPECT_EQ(idles, 2);
}

TEST_F(KestaAnimatorTest, KeepsTheLatest40Measurements) {
    animator->enabled = false;
    for (int i = 0; i < 45; ++i)
        animator->animateMoves(move(start, {static_cast<double>(10 * i), 25, 500, 400}));
    EXPECT_EQ(animator->history().size(), 40u);
    EXPECT_DOUBLE_EQ(animator->history().back().windows.begin()->second.distance,
                     std::hypot(440 - 100, 25 - 100));
    EXPECT_DOUBLE_EQ(animator->history().front().windows.begin()->second.distance,
                     std::hypot(50 - 100, 25 - 100));
}

}  // namespace
}  // namespace kesta

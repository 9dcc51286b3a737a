#include "gestures/anywhere.h"

#include <vector>

#include <gtest/gtest.h>

namespace kesta {
namespace {

using platform::Rect;
using Decision = AnywhereGate::Decision;
using Gesture = AnywhereGate::Gesture;

constexpr KeyModifiers kControlOption{3};
constexpr KeyModifiers kControlOptionShift{7};

// A window check that counts how often the gate asked.
struct CountingCheck {
    bool answer = true;
    int calls = 0;
    AnywhereGate::WindowCheck fn() {
        return [this] {
            ++calls;
            return answer;
        };
    }
};

TEST(AnywhereGateTest, GateTableRowByRow) {
    struct Case {
        const char* name;
        AnywhereSettings settings;
        std::optional<Gesture> before;
        PointerPhase phase;
        PointerButton button;
        KeyModifiers held;
        bool windowUnderPointer;
        Decision decision;
        std::optional<Gesture> after;
        int checks;  // how often the window check must be made
    };
    const AnywhereSettings on{true, kControlOption};
    const Gesture moving{AnywhereKind::move, PointerButton::left};
    const Gesture resizing{AnywhereKind::resize, PointerButton::right};
    const Case cases[] = {
        {"left press starts a move", on, std::nullopt, PointerPhase::down, PointerButton::left,
         kControlOption, true,
         Decision{true, AnywhereEvent::began(AnywhereKind::move, PointerButton::left)}, moving, 1},
        {"right press starts a resize", on, std::nullopt, PointerPhase::down, PointerButton::right,
         kControlOption, true,
         Decision{true, AnywhereEvent::began(AnywhereKind::resize, PointerButton::right)}, resizing,
         1},
        {"switched off", AnywhereSettings{false, kControlOption}, std::nullopt, PointerPhase::down,
         PointerButton::left, kControlOption, true, Decision{}, std::nullopt, 0},
        {"empty modifier set", AnywhereSettings{true, KeyModifiers{}}, std::nullopt,
         PointerPhase::down, PointerButton::left, KeyModifiers{}, true, Decision{}, std::nullopt,
         0},
        {"extra shift held", on, std::nullopt, PointerPhase::down, PointerButton::left,
         kControlOptionShift, true, Decision{}, std::nullopt, 0},
        {"too few modifiers", on, std::nullopt, PointerPhase::down, PointerButton::left,
         KeyModifiers::control, true, Decision{}, std::nullopt, 0},
        {"no window under the pointer", on, std::nullopt, PointerPhase::down, PointerButton::left,
         kControlOption, false, Decision{}, std::nullopt, 1},
        {"second press of the same button ends", on, moving, PointerPhase::down,
         PointerButton::left, kControlOption, true, Decision{true, AnywhereEvent::ended()},
         std::nullopt, 0},
        {"press of the other button passes", on, moving, PointerPhase::down, PointerButton::right,
         kControlOption, true, Decision{}, moving, 0},
        {"drag of the gesture's button moves", on, moving, PointerPhase::dragged,
         PointerButton::left, KeyModifiers{}, true, Decision{true, AnywhereEvent::moved()}, moving,
         0},
        {"drag of the other button passes", on, moving, PointerPhase::dragged, PointerButton::right,
         kControlOption, true, Decision{}, moving, 0},
        {"drag without a gesture passes", on, std::nullopt, PointerPhase::dragged,
         PointerButton::left, kControlOption, true, Decision{}, std::nullopt, 0},
        {"release of the gesture's button ends", on, resizing, PointerPhase::up,
         PointerButton::right, KeyModifiers{}, true, Decision{true, AnywhereEvent::ended()},
         std::nullopt, 0},
        {"release of the other button passes", on, resizing, PointerPhase::up, PointerButton::left,
         kControlOption, true, Decision{}, resizing, 0},
        {"release without a gesture passes", on, std::nullopt, PointerPhase::up,
         PointerButton::left, kControlOption, true, Decision{}, std::nullopt, 0},
        // A gesture once begun ignores the settings.
        {"switched off mid-gesture still moves", AnywhereSettings{false, kControlOption}, moving,
         PointerPhase::dragged, PointerButton::left, KeyModifiers{}, true,
         Decision{true, AnywhereEvent::moved()}, moving, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnywhereGate gate(c.settings);
        gate.active = c.before;
        CountingCheck check{c.windowUnderPointer};
        EXPECT_EQ(gate.handle(c.phase, c.button, c.held, check.fn()), c.decision);
        EXPECT_EQ(gate.active, c.after);
        EXPECT_EQ(check.calls, c.checks);
    }
}

TEST(AnywhereGateTest, OtherButtonPassesThroughWholeGesture) {
    AnywhereGate gate(AnywhereSettings{true, kControlOption});
    CountingCheck check;
    ASSERT_EQ(gate.handle(PointerPhase::down, PointerButton::left, kControlOption, check.fn()),
              (Decision{true, AnywhereEvent::began(AnywhereKind::move, PointerButton::left)}));

    // Releasing the modifiers and using the right button changes nothing.
    const std::vector<PointerPhase> rightClick = {PointerPhase::down, PointerPhase::dragged,
                                                  PointerPhase::up};
    for (PointerPhase phase : rightClick) {
        SCOPED_TRACE(phase.rawValue());
        EXPECT_EQ(gate.handle(phase, PointerButton::right, kControlOption, check.fn()), Decision{});
    }
    EXPECT_EQ(gate.handle(PointerPhase::dragged, PointerButton::left, KeyModifiers{}, check.fn()),
              (Decision{true, AnywhereEvent::moved()}));
    EXPECT_EQ(gate.handle(PointerPhase::up, PointerButton::left, KeyModifiers{}, check.fn()),
              (Decision{true, AnywhereEvent::ended()}));
    EXPECT_EQ(gate.active, std::nullopt);
    EXPECT_EQ(check.calls, 1);
}

TEST(AnywhereGateTest, ResetDropsTheGesture) {
    AnywhereGate gate(AnywhereSettings{true, kControlOption});
    CountingCheck check;
    gate.handle(PointerPhase::down, PointerButton::right, kControlOption, check.fn());
    ASSERT_TRUE(gate.active);
    gate.reset();
    EXPECT_EQ(gate.active, std::nullopt);
    EXPECT_EQ(gate.handle(PointerPhase::up, PointerButton::right, KeyModifiers{}, check.fn()),
              Decision{});
}

TEST(AnywhereSettingsTest, DefaultsAndChoices) {
    EXPECT_EQ(AnywhereSettings{}, (AnywhereSettings{true, KeyModifiers{3}}));
    EXPECT_EQ(AnywhereSettings::defaultModifiers,
              (KeyModifiers{KeyModifiers::control, KeyModifiers::option}));
    std::vector<std::int64_t> raw;
    for (KeyModifiers m : AnywhereSettings::modifierChoices()) raw.push_back(m.rawValue());
    EXPECT_EQ(raw, (std::vector<std::int64_t>{3, 9, 10, 11, 5}));
}

TEST(AnywhereEventTest, EqualityAndHashFollowTheCase) {
    const auto began = AnywhereEvent::began(AnywhereKind::move, PointerButton::left);
    EXPECT_EQ(began, AnywhereEvent::began(AnywhereKind::move, PointerButton::left));
    EXPECT_NE(began, AnywhereEvent::began(AnywhereKind::resize, PointerButton::left));
    EXPECT_NE(began, AnywhereEvent::began(AnywhereKind::move, PointerButton::right));
    EXPECT_NE(AnywhereEvent::moved(), AnywhereEvent::ended());
    EXPECT_EQ(began.kind(), AnywhereKind::move);
    EXPECT_EQ(AnywhereEvent::moved().kind(), std::nullopt);
    std::hash<AnywhereEvent> h;
    EXPECT_EQ(h(began), h(AnywhereEvent::began(AnywhereKind::move, PointerButton::left)));
    EXPECT_NE(h(AnywhereEvent::moved()), h(AnywhereEvent::ended()));
}

TEST(AnywhereVocabularyTest, RawValuesRoundTrip) {
    for (auto b : PointerButton::allCases()) EXPECT_EQ(PointerButton::parse(b.rawValue()), b);
    for (auto p : PointerPhase::allCases()) EXPECT_EQ(PointerPhase::parse(p.rawValue()), p);
    for (auto k : AnywhereKind::allCases()) EXPECT_EQ(AnywhereKind::parse(k.rawValue()), k);
    for (auto c : ResizeCorner::allCases()) EXPECT_EQ(ResizeCorner::parse(c.rawValue()), c);
    EXPECT_EQ(PointerPhase::parse("dragged"), PointerPhase::dragged);
    EXPECT_EQ(ResizeCorner::parse("bottomRight"), ResizeCorner::bottomRight);
    EXPECT_EQ(PointerButton::parse("middle"), std::nullopt);
    EXPECT_EQ(AnywhereKind::parse("Move"), std::nullopt);
}

TEST(AnywhereGeometryTest, CornerNearestThePoint) {
    struct Case {
        platform::Point point;
        Rect frame;
        ResizeCorner corner;
    };
    const Case cases[] = {
        // The centre lines count as bottom and right.
        {{50, 50}, {0, 0, 100, 100}, ResizeCorner::bottomRight},
        {{49.9, 49.9}, {0, 0, 100, 100}, ResizeCorner::topLeft},
        {{50, 49.9}, {0, 0, 100, 100}, ResizeCorner::topRight},
        {{49.9, 50}, {0, 0, 100, 100}, ResizeCorner::bottomLeft},
        {{110, 390}, {100, 100, 400, 300}, ResizeCorner::bottomLeft},
        {{490, 110}, {100, 100, 400, 300}, ResizeCorner::topRight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point << " in " << c.frame);
        EXPECT_EQ(AnywhereGeometry::corner(c.point, c.frame), c.corner);
    }
}

TEST(AnywhereGeometryTest, ResizeKeepsTheOppositeCornerAndTheMinimum) {
    struct Case {
        const char* name;
        Rect start;
        ResizeCorner corner;
        double dx, dy;
        Rect expected;
    };
    const Rect frame{100, 100, 400, 300};
    const Case cases[] = {
        {"top left pushed past the minimum",
         frame,
         ResizeCorner::topLeft,
         500,
         500,
         {340, 300, 160, 100}},
        {"bottom right pulled past the minimum",
         frame,
         ResizeCorner::bottomRight,
         -1000,
         -1000,
         {100, 100, 160, 100}},
        {"bottom right grows", frame, ResizeCorner::bottomRight, 50, 20, {100, 100, 450, 320}},
        {"top right", frame, ResizeCorner::topRight, 30, -40, {100, 60, 430, 340}},
        {"bottom left", frame, ResizeCorner::bottomLeft, -30, 40, {70, 100, 430, 340}},
        {"top right past the minimum",
         frame,
         ResizeCorner::topRight,
         -900,
         900,
         {100, 300, 160, 100}},
        // 400.5 and 299.5 both go away from zero.
        {"half points round away from zero",
         frame,
         ResizeCorner::bottomRight,
         0.5,
         -0.5,
         {100, 100, 401, 300}},
        {"top left by halves", frame, ResizeCorner::topLeft, -0.5, -0.5, {100, 100, 401, 301}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            AnywhereGeometry::resized(c.start, c.corner, c.dx, c.dy, AnywhereGeometry::minimumSize),
            c.expected);
    }
}

TEST(AnywhereGeometryTest, MoveRoundsTheOriginOnly) {
    EXPECT_EQ(AnywhereGeometry::moved(Rect{100, 100, 400.25, 300.75}, 10.5, -10.5),
              (Rect{111, 90, 400.25, 300.75}));
    EXPECT_EQ(AnywhereGeometry::moved(Rect{0, 0, 10, 10}, -0.5, 0.4), (Rect{-1, 0, 10, 10}));
}

}  // namespace
}  // namespace kesta

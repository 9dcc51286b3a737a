#include "platform/accessibility.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <optional>
#include <vector>

#include "platform/clock.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "platform/thread.h"

namespace platform {
namespace {

using sim::SimApp;
using sim::SimDesktop;
using sim::SimWindow;

class AccessibilityTest : public testing::Test {
protected:
    void SetUp() override {
        desktop = SimDesktop::reset();
        desktop->addScreen({.name = "Main", .frame = {0, 0, 1440, 900}, .visibleFrame = {0, 0, 1440, 875}});
        editor = desktop->launch({.bundleIdentifier = "com.example.editor", .localizedName = "Editor"});
        notes = desktop->launch({.bundleIdentifier = "com.example.notes", .localizedName = "Notes"});
        back = desktop->addWindow({.pid = editor, .bounds = {100, 100, 800, 600}, .title = "Back"});
        front = desktop->addWindow({.pid = editor, .bounds = {200, 150, 700, 500}, .title = "Front"});
        noteWindow = desktop->addWindow({.pid = notes, .bounds = {50, 60, 400, 300}, .title = "Note"});
    }

    AXElement windowElement(pid_t pid, std::size_t index) {
        auto list = AXElement::application(pid).copyAttributeValue(AXAttribute::windows);
        EXPECT_TRUE(list.hasValue());
        return *list->arrayValue()->at(index).elementValue();
    }

    std::shared_ptr<SimDesktop> desktop;
    pid_t editor = 0, notes = 0;
    WindowID back = 0, front = 0, noteWindow = 0;
};

TEST_F(AccessibilityTest, ApplicationListsItsWindowsFrontToBackAndFocusesTheFrontOne) {
    auto app = AXElement::application(editor);
    auto list = app.copyAttributeValue(AXAttribute::windows);
    ASSERT_TRUE(list.hasValue());
    ASSERT_EQ(list->arrayValue()->size(), 2u);
    std::vector<std::uint32_t> numbers;
    for (const auto& v : *list->arrayValue()) numbers.push_back(*v.elementValue()->windowNumber());
    EXPECT_EQ(numbers, (std::vector<std::uint32_t>{front, back}));

    auto focused = app.copyAttributeValue(AXAttribute::focusedWindow);
    ASSERT_TRUE(focused.hasValue());
    EXPECT_EQ(*focused->elementValue(), *list->arrayValue()->front().elementValue());

    desktop->raiseWindow(back);
    EXPECT_EQ(*app.copyAttributeValue(AXAttribute::focusedWindow)->elementValue()->windowNumber(), back);
}

TEST_F(AccessibilityTest, WindowAttributesReadAsTheirKinds) {
    desktop->updateWindow(front, [](SimWindow& w) {
        w.minimizedAsNumber = true;
        w.minimized = true;
    });
    auto w = windowElement(editor, 0);  // minimised windows stay listed in their place
    EXPECT_EQ(*w.windowNumber(), front);
    struct Case {
        std::string_view attribute;
        Expected<AXAttributeValue, AXError> expected;
    };
    const Case cases[] = {
        {AXAttribute::role, AXAttributeValue("AXWindow")},
        {AXAttribute::subrole, AXAttributeValue("AXStandardWindow")},
        {AXAttribute::title, AXAttributeValue("Front")},
        {AXAttribute::position, AXAttributeValue(AXValue::point({200, 150}))},
        {AXAttribute::size, AXAttributeValue(AXValue::size({700, 500}))},
        {AXAttribute::minimized, AXAttributeValue(AXNumber{1})},
        {AXAttribute::fullScreen, AXAttributeValue(false)},
        {"AXNoSuchThing", unexpected(AXError::attributeUnsupported)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attribute);
        auto got = w.copyAttributeValue(c.attribute);
        ASSERT_EQ(got.hasValue(), c.expected.hasValue());
        if (got) EXPECT_EQ(*got, *c.expected);
        else EXPECT_EQ(got.error(), c.expected.error());
    }
}

TEST_F(AccessibilityTest, CopyMultipleKeepsOneSlotPerNameWithErrorValuesInPlace) {
    desktop->updateWindow(front, [](SimWindow& w) {
        w.unsupportedAttributes.insert("AXSubrole");
        w.title.reset();
    });
    auto w = windowElement(editor, 0);
    const std::array<std::string_view, 4> names{AXAttribute::role, AXAttribute::subrole, AXAttribute::title,
                                                AXAttribute::size};
    auto values = w.copyMultipleAttributeValues(names);
    ASSERT_TRUE(values.hasValue());
    EXPECT_EQ(*values, (std::vector<AXAttributeValue>{AXAttributeValue("AXWindow"),
                                                     AXValue::error(AXError::attributeUnsupported),
                                                     AXValue::error(AXError::noValue),
                                                     AXValue::size({700, 500})}));

    auto stopped = w.copyMultipleAttributeValues(names, AXElement::CopyMultipleOptions::stopOnError);
    ASSERT_FALSE(stopped.hasValue());
    EXPECT_EQ(stopped.error(), AXError::attributeUnsupported);
}

TEST_F(AccessibilityTest, ElementsCompareByIdentityAndGoStaleAfterTheWindowChanges) {
    auto a = windowElement(editor, 0);
    auto b = windowElement(editor, 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_NE(a, windowElement(editor, 1));
    EXPECT_EQ(AXElement::application(editor), AXElement::application(editor));
    EXPECT_NE(AXElement::application(editor), AXElement::application(notes));

    desktop->updateWindow(front, [](SimWindow& w) { w.ignoresStaleElementWrites = true; });
    auto fresh = windowElement(editor, 0);
    EXPECT_NE(a, fresh);
    // The stale element's write is accepted and ignored; the fresh one's takes.
    EXPECT_TRUE(a.setAttributeValue(AXAttribute::position, AXValue::point({10, 20})).ok());
    EXPECT_EQ(desktop->window(front)->bounds, Rect(200, 150, 700, 500));
    EXPECT_TRUE(fresh.setAttributeValue(AXAttribute::position, AXValue::point({10, 20})).ok());
    EXPECT_EQ(desktop->window(front)->bounds, Rect(10, 20, 700, 500));
}

TEST_F(AccessibilityTest, SizeWritesFollowTheWindowsLimitsAndSteps) {
    struct Case {
        const char* name;
        std::optional<Size> minimum, maximum, increment;
        Size asked, expected;
    };
    const Case cases[] = {
        {"free", {}, {}, {}, {640, 480}, {640, 480}},
        {"refuses to shrink below its minimum", Size{500, 400}, {}, {}, {300, 300}, {500, 400}},
        {"stops at its maximum", {}, Size{1000, 700}, {}, {1200, 800}, {1000, 700}},
        {"whole character cells above the minimum", Size{20, 10}, {}, Size{7, 14}, {700, 500}, {699, 500}},
    };
    auto w = windowElement(editor, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        desktop->updateWindow(front, [&](SimWindow& sw) {
            sw.minimumSize = c.minimum;
            sw.maximumSize = c.maximum;
            sw.sizeIncrement = c.increment;
        });
        EXPECT_TRUE(w.setAttributeValue(AXAttribute::size, AXValue::size(c.asked)).ok());
        EXPECT_EQ(desktop->window(front)->bounds.size, c.expected);
    }
}

TEST_F(AccessibilityTest, RefusedAndMalformedWritesReportTheirErrors) {
    desktop->updateWindow(front, [](SimWindow& w) { w.positionSettable = false; });
    auto w = windowElement(editor, 0);
    EXPECT_EQ(*w.isAttributeSettable(AXAttribute::position), false);
    EXPECT_EQ(*w.isAttributeSettable(AXAttribute::size), true);
    EXPECT_EQ(w.setAttributeValue(AXAttribute::position, AXValue::point({0, 0})).error(),
              AXError::attributeUnsupported);
    EXPECT_EQ(w.setAttributeValue(AXAttribute::size, AXValue::point({0, 0})).error(), AXError::illegalArgument);
    EXPECT_EQ(w.setAttributeValue(AXAttribute::size, "wide").error(), AXError::illegalArgument);

    auto app = AXElement::application(editor);
    EXPECT_EQ(app.copyAttributeValue(AXAttribute::enhancedUserInterface).error(), AXError::attributeUnsupported);
    desktop->updateApp(editor, [](SimApp& a) { a.enhancedUserInterface = true; });
    EXPECT_TRUE(app.setAttributeValue(AXAttribute::enhancedUserInterface, false).ok());
    EXPECT_EQ(desktop->app(editor)->enhancedUserInterface, false);
}

TEST_F(AccessibilityTest, GoneWindowsAndApplicationsAndMissingTrustFail) {
    auto w = windowElement(editor, 0);
    desktop->closeWindow(front);
    EXPECT_EQ(w.copyAttributeValue(AXAttribute::role).error(), AXError::invalidUIElement);
    desktop->terminate(editor);
    EXPECT_EQ(AXElement::application(editor).copyAttributeValue(AXAttribute::windows).error(),
              AXError::cannotComplete);

    desktop->updateApp(notes, [](SimApp& a) { a.windowsError = AXError::noValue; a.reportsFocusedWindow = false; });
    auto app = AXElement::application(notes);
    EXPECT_EQ(app.copyAttributeValue(AXAttribute::windows).error(), AXError::noValue);
    EXPECT_EQ(app.copyAttributeValue(AXAttribute::focusedWindow).error(), AXError::noValue);

    desktop->setTrusted(false);
    EXPECT_FALSE(axIsProcessTrusted());
    EXPECT_EQ(app.copyAttributeValue(AXAttribute::role).error(), AXError::apiDisabled);
    EXPECT_FALSE(axIsProcessTrustedWithOptions(true));
    EXPECT_EQ(desktop->trustPromptCount(), 1);
    desktop->setTrusted(true);
    EXPECT_EQ(*app.copyAttributeValue(AXAttribute::role), AXAttributeValue("AXApplication"));
}

TEST_F(AccessibilityTest, SystemWideElementNamesTheFrontApplicationAndSetsTheDefaultTimeout) {
    auto focused = AXElement::systemWide().copyAttributeValue(AXAttribute::focusedApplication);
    ASSERT_TRUE(focused.hasValue());
    EXPECT_EQ(*focused->elementValue(), AXElement::application(editor));

    EXPECT_TRUE(AXElement::systemWide().setMessagingTimeout(1.0).ok());
    EXPECT_EQ(desktop->globalMessagingTimeout(), 1.0);
    EXPECT_EQ(AXElement::application(editor).setMessagingTimeout(-1).error(), AXError::illegalArgument);
}

// A message to a hung application on a connection thread waits for the element's timeout
// of virtual time, and only that long; another application's messages on another thread
// answer meanwhile.
TEST_F(AccessibilityTest, HungApplicationTimesOutOnTheVirtualClockWithoutBlockingOthers) {
    desktop->updateApp(editor, [](SimApp& a) { a.hung = true; });
    std::optional<Expected<AXAttributeValue, AXError>> hungResult;
    double hungTook = -1;
    Thread hungThread("hung", QualityOfService::userInteractive, [&] {
        auto app = AXElement::application(editor);
        (void)app.setMessagingTimeout(0.25);
        const double start = mediaTime();
        hungResult.emplace(app.copyAttributeValue(AXAttribute::windows));
        hungTook = mediaTime() - start;
    });
    hungThread.start();
    desktop->waitUntilMessagesWait(1);

    std::optional<Expected<AXAttributeValue, AXError>> otherResult;
    Thread other("other", QualityOfService::userInteractive,
                 [&] { otherResult.emplace(AXElement::application(notes).copyAttributeValue(AXAttribute::title)); });
    other.start();
    other.join();
    ASSERT_TRUE(otherResult && otherResult->hasValue());
    EXPECT_EQ(**otherResult, AXAttributeValue("Notes"));
    EXPECT_EQ(desktop->waitingMessages(), 1);

    RunLoop::main().advance(0.25);
    hungThread.join();
    ASSERT_TRUE(hungResult.has_value());
    EXPECT_EQ(hungResult->error(), AXError::cannotComplete);
    EXPECT_DOUBLE_EQ(hungTook, 0.25);
}

TEST_F(AccessibilityTest, AdvancingPastTheTimeoutStillEndsTheWaitAtTheTimeout) {
    desktop->updateApp(editor, [](SimApp& a) { a.hung = true; });
    (void)AXElement::systemWide().setMessagingTimeout(1.0);
    double answeredAt = 0;
    const double start = mediaTime();
    Thread t("hung", QualityOfService::userInteractive, [&] {
        auto r = AXElement::application(editor).copyAttributeValue(AXAttribute::role);
        EXPECT_EQ(r.error(), AXError::cannotComplete);
        answeredAt = desktop->axMessages().back().time;
    });
    t.start();
    desktop->waitUntilMessagesWait(1);
    RunLoop::main().advance(5.0);
    t.join();
    EXPECT_GE(answeredAt - start, 1.0);
}

TEST_F(AccessibilityTest, AnswerLatencyPassesOnTheVirtualClock) {
    desktop->updateApp(notes, [](SimApp& a) { a.answerLatency = 0.05; });
    std::optional<Expected<AXAttributeValue, AXError>> result;
    Thread t("slow", QualityOfService::userInteractive,
             [&] { result.emplace(AXElement::application(notes).copyAttributeValue(AXAttribute::title)); });
    t.start();
    desktop->waitUntilMessagesWait(1);
    EXPECT_FALSE(result.has_value());
    RunLoop::main().advance(0.05);
    t.join();
    ASSERT_TRUE(result && result->hasValue());
    EXPECT_EQ(**result, AXAttributeValue("Notes"));
}

// A message already waiting on a slow application is answered as soon as the application
// answers promptly again, with no time passing: nothing else would move the clock for it.
TEST_F(AccessibilityTest, AWaitingMessageIsAnsweredWhenTheApplicationAnswersPromptlyAgain) {
    desktop->updateApp(notes, [](SimApp& a) { a.answerLatency = 0.05; });
    std::optional<Expected<AXAttributeValue, AXError>> result;
    Thread t("slow", QualityOfService::userInteractive,
             [&] { result.emplace(AXElement::application(notes).copyAttributeValue(AXAttribute::title)); });
    t.start();
    desktop->waitUntilMessagesWait(1);
    const double start = mediaTime();
    desktop->updateApp(notes, [](SimApp& a) { a.answerLatency = 0; });
    t.join();
    ASSERT_TRUE(result && result->hasValue());
    EXPECT_EQ(**result, AXAttributeValue("Notes"));
    EXPECT_EQ(mediaTime(), start);
}

TEST_F(AccessibilityTest, OnTheMainThreadAWaitingMessageMovesTheVirtualClockItself) {
    desktop->updateApp(editor, [](SimApp& a) { a.hung = true; });
    auto app = AXElement::application(editor);
    (void)app.setMessagingTimeout(1.0);
    const double start = mediaTime();
    EXPECT_EQ(app.copyAttributeValue(AXAttribute::role).error(), AXError::cannotComplete);
    EXPECT_DOUBLE_EQ(mediaTime() - start, 1.0);

    desktop->updateApp(editor, [](SimApp& a) {
        a.hung = false;
        a.answerLatency = 2.0;  // slower than the timeout
    });
    EXPECT_EQ(app.copyAttributeValue(AXAttribute::role).error(), AXError::cannotComplete);
    EXPECT_DOUBLE_EQ(mediaTime() - start, 2.0);
}

TEST_F(AccessibilityTest, ManyConnectionThreadsReadAndWriteAtOnce) {
    std::vector<pid_t> pids;
    std::vector<WindowID> windows;
    for (int i = 0; i < 6; ++i) {
        pids.push_back(desktop->launch({.localizedName = "App " + std::to_string(i)}));
        windows.push_back(desktop->addWindow({.pid = pids.back(), .bounds = {0, 0, 300, 200}}));
    }
    std::atomic<int> failures{0};
    std::vector<std::unique_ptr<Thread>> threads;
    for (int i = 0; i < 6; ++i) {
        threads.push_back(std::make_unique<Thread>("conn", QualityOfService::userInteractive, [&, i] {
            auto app = AXElement::application(pids[i]);
            for (int k = 0; k < 200; ++k) {
                auto list = app.copyAttributeValue(AXAttribute::windows);
                if (!list || list->arrayValue()->size() != 1) { ++failures; continue; }
                auto w = *list->arrayValue()->front().elementValue();
                if (!w.setAttributeValue(AXAttribute::position, AXValue::point({double(k), double(i)})).ok())
                    ++failures;
            }
        }));
        threads.back()->start();
    }
    for (int k = 0; k < 50; ++k) desktop->addWindow({.pid = editor, .bounds = {0, 0, 10, 10}});
    for (auto& t : threads) t->join();
    EXPECT_EQ(failures.load(), 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(desktop->window(windows[i])->bounds.origin, (Point{199, double(i)}));
}

}  // namespace
}  // namespace platform

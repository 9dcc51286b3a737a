// Confirmation dialogs: answered by a click, by Escape or by a script, always closing
// before the chosen action runs, and holding off clicks meant for what lies under them.
#include "view/windows/confirmation_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "view/controls.h"
#include "view/host.h"
#include "view/input.h"
#include "view/state.h"
#include "view/windows/application.h"
#include "view/windows/window.h"

namespace view {
namespace {

// A page with a button that asks, and the log of what ran (with whether the dialog
// still showed when the action ran).
View askingPage(std::vector<std::string>& log) {
    return StatefulView<bool>("Asking", false, [&log](State<bool> asking, const Environment&) {
        View base = VStack({.spacing = 8},
                           Button("Delete…",
                                  [asking, &log] {
                                      log.push_back("asked");
                                      asking.set(true);
                                  })
                               .id("ask"),
                           Spacer())
                        .frame(400, 300);
        return confirmationDialog(
            base, asking.binding(),
            {.title = "Delete \u201cWork\u201d?",
             .message = "Only the saved layout goes.",
             .actions = {{.title = "Delete Layout",
                          .role = DialogAction::Role::destructive,
                          .run = [asking, &log] {
                              log.push_back(asking() ? "deleted while shown" : "deleted");
                          }}}});
    });
}

void click(ViewHost& h, Point p) {
    h.handlePointer({.kind = PointerEvent::Kind::down, .location = p});
    h.handlePointer({.kind = PointerEvent::Kind::up, .location = p});
    h.update();
}

void clickID(ViewHost& h, std::string_view id) {
    const Element* e = h.find(id);
    ASSERT_NE(e, nullptr) << id;
    click(h, e->frame.center());
}

TEST(ConfirmationDialog, EachWayOfAnsweringClosesItFirst) {
    struct Case {
        std::string what;
        std::function<void(ViewHost&)> answer;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"click the action",
         [](ViewHost& h) { clickID(h, "dialog.Delete Layout"); },
         {"asked", "deleted"}},
        {"click Cancel", [](ViewHost& h) { clickID(h, "dialog.Cancel"); }, {"asked"}},
        {"press Escape",
         [](ViewHost& h) {
             h.handleKey({.keyCode = KeyCode::escape});
             h.update();
         },
         {"asked"}},
        {"script the action",
         [](ViewHost& h) {
             EXPECT_TRUE(answerDialog("Delete Layout"));
             h.update();
         },
         {"asked", "deleted"}},
        {"script Cancel",
         [](ViewHost& h) {
             EXPECT_TRUE(answerDialog("Cancel"));
             h.update();
         },
         {"asked"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> log;
        ViewHost h;
        h.setRoot(askingPage(log));
        h.layout({400, 300});
        EXPECT_EQ(presentedDialogs(), std::vector<PresentedDialog>{});
        clickID(h, "ask");
        ASSERT_NE(h.find("dialog"), nullptr);
        EXPECT_EQ(presentedDialogs(),
                  (std::vector<PresentedDialog>{{"Delete \u201cWork\u201d?",
                                                 "Only the saved layout goes.",
                                                 {"Delete Layout", "Cancel"}}}));
        c.answer(h);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(h.find("dialog"), nullptr);
        EXPECT_EQ(presentedDialogs(), std::vector<PresentedDialog>{});
    }
}

TEST(ConfirmationDialog, HoldsOffWhatLiesUnderAndUnknownAnswers) {
    std::vector<std::string> log;
    ViewHost h;
    h.setRoot(askingPage(log));
    h.layout({400, 300});
    EXPECT_FALSE(answerDialog("Cancel"));  // nothing shows yet
    clickID(h, "ask");
    const Point under = h.find("ask")->frame.center();
    click(h, under);  // the backdrop takes it
    EXPECT_FALSE(answerDialog("Keep"));
    EXPECT_EQ(log, (std::vector<std::string>{"asked"}));
    EXPECT_NE(h.find("dialog"), nullptr);
}

TEST(ConfirmationDialog, AGoneHostLeavesNoDialogBehind) {
    std::vector<std::string> log;
    {
        ViewHost h;
        h.setRoot(askingPage(log));
        h.layout({400, 300});
        clickID(h, "ask");
        ASSERT_EQ(presentedDialogs().size(), 1u);
    }
    EXPECT_EQ(presentedDialogs(), std::vector<PresentedDialog>{});
    EXPECT_FALSE(answerDialog("Delete Layout"));
    EXPECT_EQ(log, (std::vector<std::string>{"asked"}));
}

TEST(ConfirmationDialog, ClickableOnTheSimulatedDesktop) {
    auto desktop = platform::sim::SimDesktop::reset();
    Application::reset();
    desktop->addScreen({.frame = {0, 0, 800, 600}, .visibleFrame = {0, 0, 800, 576}});
    std::vector<std::string> log;
    const Rect frame{100, 100, 400, 300};
    Window window({.frame = frame, .styleMask = StyleMask::borderless});
    window.setContent(askingPage(log));
    window.makeKeyAndOrderFront();
    auto run = [] { platform::RunLoop::main().runUntilIdle(); };
    run();
    // Host points (top-left origin) to the desktop's bottom-left global points.
    auto press = [&](std::string_view id) {
        const Element* e = window.host().find(id);
        ASSERT_NE(e, nullptr) << id;
        const Point c = e->frame.center();
        const Point global{frame.minX() + c.x, frame.maxY() - c.y};
        desktop->mouseDown(global);
        desktop->mouseUp(global);
        run();
    };
    press("ask");
    ASSERT_EQ(presentedDialogs().size(), 1u);
    press("dialog.Delete Layout");
    EXPECT_EQ(log, (std::vector<std::string>{"asked", "deleted"}));
    EXPECT_EQ(presentedDialogs(), std::vector<PresentedDialog>{});
}

}  // namespace
}  // namespace view

// A tooltip is also what assistive tools read as the view's hint, so it shows in the
// accessibility dump where the tooltip window would not.
#include <gtest/gtest.h>

#include "platform/sim/sim_desktop.h"
#include "view/controls.h"
#include "view/host.h"
#include "view/windows/application.h"

namespace view {
namespace {

TEST(Help, TheTooltipIsTheHintOfTheViewItIsOn) {
    platform::sim::SimDesktop::reset();
    Application::reset();
    struct Case {
        const char* name;
        View view;
        const char* dump;
    } cases[] = {
        {"button", help(Button("Default", [] {}), "Recommended: ⌃⌥←"),
         "group \"Default\" hint=\"Recommended: ⌃⌥←\" traits=[button]\n"},
        {"text", help(Text("Default"), "No shortcut by default"),
         "staticText \"Default\" hint=\"No shortcut by default\"\n"},
        {"two texts", help(HStack({}, Text("A"), Text("B")), "Both"),
         "group hint=\"Both\"\n  staticText \"A\"\n  staticText \"B\"\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewHost host;
        host.setRoot(c.view);
        host.layout({300, 100});
        EXPECT_EQ(host.accessibilityDump(), c.dump);
    }
}

}  // namespace
}  // namespace view

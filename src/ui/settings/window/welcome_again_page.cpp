#include "ui/settings/window/welcome_again_page.h"

#include "app/shell_services.h"
#include "ui/settings/kesta_page_kit.h"
#include "ui/settings/kesta_rows.h"

namespace kesta {

using namespace view;

void showWelcomeAgain() {
    const KestaWelcomeLink& link = KestaWelcomeLink::shared();
    if (link.startWelcome) link.startWelcome();
    if (link.showWelcomeWindow) link.showWelcomeWindow();
}

View WelcomeAgainPage(SettingsContext c) {
    const KestaGeneralTopic topic = KestaGeneralTopic::welcome;
    View head = KestaPageHead(
        "hand.wave", topic.color(), "Show the welcome again",
        "Accessibility, your shortcuts, macOS’s own tiling, and a first try, one step at a time.",
        KestaPillButton(
            "Show Welcome", [] { showWelcomeAgain(); }, true)
            .id("welcome.show"));
    return KestaInspectorPage("Welcome", "The short tour from your first launch", {head}, {},
                              *c.router);
}

}  // namespace kesta

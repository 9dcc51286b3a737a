#include "ui/welcome/tiling_try_steps.h"

#include <algorithm>
#include <utility>

#include "kit/house/controls.h"
#include "kit/house/palette.h"
#include "platform/locale.h"
#include "ui/controls/key_caps.h"
#include "ui/panel/pictograms.h"
#include "ui/welcome/hello_access_steps.h"
#include "ui/welcome/welcome_blocks.h"
#include "ui/welcome/welcome_page.h"
#include "ui/welcome/welcome_palette.h"
#include "ui/welcome/welcome_texts.h"
#include "view/animation.h"
#include "view/controls.h"
#include "view/observing_animated.h"

namespace kesta {

using namespace view;
namespace Palette = KestaWelcomePalette;

View MacTilingStep(KestaWelcome& welcome) {
    KestaController& controller = welcome.controller();
    return Observing("MacTilingStep", {&welcome, &controller}, [&welcome, &controller](const Environment&) {
        const bool off = !controller.state->macTilingOn && !controller.state->macTilingHeld;
        View badge = ZStack(Alignment::center(), Circle().fill(off ? Palette::successTint() : Palette::accentTint()),
                            off ? Symbol("checkmark", {.pointSize = 30, .weight = FontWeight::semibold})
                                      .foregroundStyle(Palette::successText())
                                : Symbol("macwindow.on.rectangle", {.pointSize = 28, .weight = FontWeight::semibold})
                                      .foregroundStyle(Palette::accentText()))
                         .frame(72, 72)
                         .accessibilityHidden();
        std::vector<View> parts{
            badge,
            KestaWelcomeTitle(off ? "macOS’s own tiling is off" : "macOS tiles windows too").padding(Edge::top, 18),
            KestaWelcomeText(off ? "Dragging a window to a screen’s edge is left to Orrinvel Kesta’s snap areas. "
                                   "Nothing to change."
                                 : "Dragging a window to a screen’s edge also tiles it in macOS, which fights snap "
                                   "areas.",
                             420)};
        if (!off) {
            const bool hands = welcome.handsOverTiling.get();
            auto choose = [&welcome](bool value) {
                return [&welcome, value] {
                    withAnimation(house::animation(house::OrrinvelMotion::quick()),
                                  [&] { welcome.handsOverTiling.set(value); });
                };
            };
            parts.push_back(
                VStack(VStackOptions{.spacing = 10},
                       KestaWelcomeChoice("rectangle.dashed", "Hand it to Orrinvel Kesta",
                                          "macOS’s edge tiling is off while snap areas are on. Yours comes back when "
                                          "you quit.",
                                          hands, choose(true)),
                       KestaWelcomeChoice("macwindow.on.rectangle", "Leave it on",
                                          "Both will try to place a window you drag to an edge.", !hands, choose(false)))
                    .padding(Edge::top, 20));
        }
        parts.push_back(Text("Change it later in Settings › General › macOS tiling.")
                            .font(Font::system(12))
                            .foregroundStyle(Palette::inkTertiary())
                            .padding(Edge::top, 14));
        return WelcomePage(welcome, {.width = 560, .minHeight = off ? 440.0 : 520.0, .showsBack = true},
                           VStack(VStackOptions{.spacing = 0}, std::move(parts)), ContinueButton(welcome, "Continue"));
    });
}

View TryStep(KestaWelcome& welcome) {
    KestaController& controller = welcome.controller();
    KestaPreferences& preferences = controller.preferences();
    return ObservingAnimated(
        "TryStep", {&welcome, &preferences, &controller},
        [&welcome]() -> std::optional<Animation> {
            if (auto a = welcome.changeAnimation()) return house::animation(*a);
            return std::nullopt;
        },
        [&welcome, &controller, &preferences](const Environment&) {
            const double aspect = ui::snapSceneAspect(controller.state->displays);
            const auto left = preferences.actionShortcut(WindowAction::leftHalf);
            const auto& taken = controller.state->engine.shortcutsTaken;
            const bool leftTaken =
                std::find(taken.begin(), taken.end(), ShortcutTarget(WindowAction(WindowAction::leftHalf))) != taken.end();
            const auto& phase = welcome.tryPhase.get();
            const WindowAction shownAction = phase.action.value_or(WindowAction::leftHalf);
            ui::ScreenSceneOptions scene{
                .places = {ui::pictogramRect(shownAction, aspect)},
                .aspect = aspect,
                .label = phase.isWaiting() ? std::string(WindowAction(WindowAction::leftHalf).title()) : phase.title,
                .symbol = phase.isWaiting() ? std::optional<std::string>("keyboard") : std::nullopt,
                .gap = 10,
                .cornerRadius = 16};
            const std::string text = WelcomeTexts::tryText(
                {.leftHalf = left,
                 .leftHalfTaken = leftTaken,
                 .movedTitle = phase.isWaiting() ? std::nullopt : std::optional<std::string>(phase.title),
                 .others = phase.isWaiting() ? std::string()
                                             : WelcomeTexts::tryOthersText(preferences,
                                                                           platform::currentLocaleIdentifier())});
            std::vector<View> parts{
                WelcomePicture(ui::ScreenScene(scene), 300, 186),
                KestaWelcomeTitle(phase.isWaiting() ? "Try it" : "There it goes").padding(Edge::top, 22),
                contentTransition(KestaWelcomeText(text, 420), text)};
            if (phase.isWaiting() && left && !leftTaken)
                parts.push_back(
                    transition(ui::KeyCaps(left->keyCaps(), 15).padding(Edge::top, 18), Transition::opacity())
                        .id("caps"));
            View done = Button("Done", [&welcome] { welcome.finishWelcome(); },
                               {.style = KestaWelcomeButtonStyle{KestaWelcomeButtonStyle::Kind::primary}.style(),
                                .isDefaultAction = true});
            return WelcomePage(welcome, {.width = 540, .minHeight = 500, .showsBack = true},
                               VStack(VStackOptions{.spacing = 0}, std::move(parts)), done);
        });
}

}  // namespace kesta

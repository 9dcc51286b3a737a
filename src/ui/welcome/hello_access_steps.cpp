#include "ui/welcome/hello_access_steps.h"

#include <utility>

#include "kit/house/controls.h"
#include "kit/house/palette.h"
#include "platform/os_version.h"
#include "ui/panel/marks.h"
#include "ui/panel/pictograms.h"
#include "ui/welcome/welcome_blocks.h"
#include "ui/welcome/welcome_page.h"
#include "ui/welcome/welcome_palette.h"
#include "ui/welcome/welcome_texts.h"
#include "view/animation.h"
#include "view/controls.h"
#include "view/observing_animated.h"
#include "view/scale_effect.h"
#include "view/state.h"

namespace kesta {

using namespace view;
namespace Palette = KestaWelcomePalette;

View WelcomePicture(View scene, double width, double height) {
    return std::move(scene)
        .frame(width, height)
        .clipShape(Shape::roundedRectangle(16))
        .overlay(RoundedRectangle(16).strokeBorder(Color::black(0.08), 0.5));
}

View HelloStep(KestaWelcome& welcome) {
    KestaController& controller = welcome.controller();
    KestaPreferences& preferences = controller.preferences();
    return Observing("HelloStep", {&preferences, &controller}, [&welcome, &controller, &preferences](const Environment&) {
        const double aspect = ui::snapSceneAspect(controller.state->displays);
        View picture = WelcomePicture(
            ui::ScreenScene({.places = {ui::pictogramRect(WindowAction::leftHalf, aspect),
                                        ui::pictogramRect(WindowAction::topRight, aspect),
                                        ui::pictogramRect(WindowAction::bottomRight, aspect)},
                             .aspect = aspect,
                             .label = std::string(WindowAction(WindowAction::leftHalf).title()),
                             .gap = 10,
                             .cornerRadius = 16}),
            320, 200);
        View rows = VStack(
            VStackOptions{.spacing = 0},
            KestaWelcomeFeatureRow("keyboard", WelcomeFeatureColors::teal, "Shortcuts",
                                   WelcomeTexts::shortcutsDetail(preferences.actionShortcut(WindowAction::leftHalf),
                                                                 preferences.actionShortcut(WindowAction::maximize)),
                                   true),
            KestaWelcomeFeatureRow("rectangle.dashed", WelcomeFeatureColors::blue, "Snap areas",
                                   "Drag a window to an edge or a corner", false),
            KestaWelcomeFeatureRow("arrow.up.and.down.and.arrow.left.and.right", WelcomeFeatureColors::indigo,
                                   "Move from anywhere",
                                   WelcomeTexts::moveFromAnywhereDetail(preferences.anywhere().modifiers), false));
        View content = VStack(VStackOptions{.spacing = 0}, picture,
                              KestaWelcomeTitle("Welcome to Orrinvel Kesta").padding(Edge::top, 22),
                              KestaWelcomeText("Send a window to a half, a third, a corner or the whole screen, "
                                               "with a shortcut or a drag. It glides there.",
                                               420),
                              KestaWelcomeWhiteCard(420, 14, rows).padding(Edge::top, 20));
        return WelcomePage(welcome, {.width = 560, .minHeight = 540, .showsBack = false}, content,
                           ContinueButton(welcome, "Continue"));
    });
}

namespace {

View pathRow() {
    View badge = ZStack(Alignment::center(), RoundedRectangle(5).fill(WelcomeFeatureColors::blue),
                        Symbol("accessibility", {.pointSize = 11, .weight = FontWeight::semibold})
                            .foregroundStyle(Color::white()))
                     .frame(20, 20);
    View path = Text("Privacy & Security › " + WelcomeTexts::accessibilityPane(platform::osMajorVersion()))
                    .font(Font::system(13, FontWeight::semibold))
                    .lineLimit(1)
                    .minimumScaleFactor(0.8)
                    .layoutPriority(1);
    return HStack(HStackOptions{.spacing = 8}, badge, path, Spacer())
        .padding(Edge::horizontal, 14)
        .frame({.height = 40})
        .background(Rectangle().fill(house::House::dynamicColor(Color::rgb255(246, 246, 248), Color::white(0.06))))
        .overlay(Rectangle().fill(Palette::separator()).frame({.height = 0.5}), Alignment::bottom());
}

// Grows from 60 % to its size as it first appears.
View poppingIn(View content) {
    return StatefulView<bool>("PoppingIn", false, [content](State<bool> shown, const Environment&) {
        return onAppear(scaleEffect(content, shown() ? 1 : 0.6), [shown] {
            withAnimation(house::animation(house::OrrinvelMotion::standard()), [&] { shown.set(true); });
        });
    });
}

View appRow(KestaWelcome& welcome, bool allowed) {
    View texts = VStack(VStackOptions{.spacing = 1, .alignment = HAlign::leading},
                        Text("Orrinvel Kesta").font(Font::system(13, FontWeight::semibold)),
                        contentTransition(Text(allowed ? "Switched on" : "Moves and sizes your windows")
                                              .font(Font::system(11.5))
                                              .foregroundStyle(Palette::inkTertiary()),
                                          allowed ? "on" : "off"))
                     .layoutPriority(1);
    View end = allowed
                   ? transition(poppingIn(Symbol("checkmark.circle.fill", {.pointSize = 22})
                                              .foregroundStyle(Palette::success())
                                              .accessibilityLabel("Allowed")),
                                Transition::opacity())
                         .id("allowed")
                   : transition(Button("Allow…", [&welcome] { welcome.askForAccessibility(); },
                                       {.style = KestaWelcomeButtonStyle{KestaWelcomeButtonStyle::Kind::primary}.style()}),
                                Transition::opacity())
                         .id("allow");
    return HStack(HStackOptions{.spacing = 10}, ui::KestaMarkTile(26), texts, Spacer(), end)
        .padding(Edge::horizontal, 14)
        .frame({.height = 56})
        .background(Rectangle().fill(allowed ? ColorValue(Color::clear()) : Palette::accent().opacity(0.06)));
}

}  // namespace

View AccessStep(KestaWelcome& welcome) {
    return ObservingAnimated(
        "AccessStep", {&welcome},
        [&welcome]() -> std::optional<Animation> {
            if (auto a = welcome.changeAnimation()) return house::animation(*a);
            return std::nullopt;
        },
        [&welcome](const Environment&) {
            const bool allowed = welcome.accessibilityAllowed.get();
            View card = KestaWelcomeWhiteCard(420, 14, VStack(VStackOptions{.spacing = 0}, pathRow(), appRow(welcome, allowed)))
                            .clipShape(Shape::roundedRectangle(14))
                            .shadow(Palette::shadow().opacity(0.08), 10, 0, 6);
            View content = VStack(
                VStackOptions{.spacing = 0}, card,
                KestaWelcomeTitle(allowed ? "Orrinvel Kesta is allowed" : "Allow Orrinvel Kesta").padding(Edge::top, 22),
                KestaWelcomeText("macOS asks before an app can move other apps’ windows. Orrinvel Kesta uses it to "
                                 "move and size your windows, nothing more.",
                                 420),
                KestaWelcomeStatus(allowed ? "Allowed" : "It never sees what’s in your windows, and needs no screen "
                                                         "recording.",
                                   allowed)
                    .padding(Edge::top, 16));
            return WelcomePage(welcome, {.width = 560, .minHeight = 460, .showsBack = true}, content,
                               ContinueButton(welcome, allowed ? "Continue" : "Later"));
        });
}

}  // namespace kesta

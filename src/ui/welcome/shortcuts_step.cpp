#include "ui/welcome/shortcuts_step.h"

#include <utility>

#include "platform/locale.h"
#include "ui/controls/key_caps.h"
#include "ui/panel/pictograms.h"
#include "ui/welcome/welcome_blocks.h"
#include "ui/welcome/welcome_page.h"
#include "ui/welcome/welcome_palette.h"
#include "ui/welcome/welcome_texts.h"
#include "view/state.h"

namespace kesta {

using namespace view;
namespace Palette = KestaWelcomePalette;

namespace {

// Where a tile's pictogram puts its box, with its symbol.
struct TilePlace {
    platform::Rect place;
    std::optional<std::string> symbol;
};

TilePlace tilePlace(const ShortcutTarget& target, double aspect) {
    std::optional<std::string> symbol;
    if (auto name = ui::symbolName(target)) symbol = std::string(*name);
    switch (target.kind()) {
        case ShortcutTarget::Kind::action: return {ui::pictogramRect(*target.action(), aspect), symbol};
        case ShortcutTarget::Kind::todo: return {{0.75, 0, 0.25, 1}, symbol};
        case ShortcutTarget::Kind::layout:
        case ShortcutTarget::Kind::sizePicker: return {{0, 0, 1, 1}, symbol};
    }
    return {{0, 0, 1, 1}, symbol};
}

}  // namespace

View ShortcutTile(const ShortcutTarget& target, const std::optional<KeyShortcut>& shortcut, double aspect) {
    TilePlace p = tilePlace(target, aspect);
    View keys = shortcut ? ui::KeyCaps(shortcut->keyCaps(), 11)
                         : Text("No shortcut")
                               .font(Font::system(12))
                               .foregroundStyle(Palette::inkTertiary())
                               .frame({.height = 21});
    View stack = VStack(VStackOptions{.spacing = 0}, ui::PlacePictogram(p.place, p.symbol, aspect, 54, false),
                        Text(WelcomeTexts::tileTitle(target))
                            .font(Font::system(12.5, FontWeight::semibold))
                            .lineLimit(1)
                            .padding(Edge::top, 9),
                        keys.padding(Edge::top, 6))
                     .frame({.maxWidth = infinity})
                     .padding(Edge::vertical, 12);
    return stack
        .background(RoundedRectangle(14)
                        .fill(Palette::whiteCard())
                        .shadow(Palette::shadow().opacity(0.08), 10, 0, 6))
        .overlay(RoundedRectangle(14).strokeBorder(Palette::whiteCardBorder(), 0.5))
        .accessibilityElement(View::AXChildren::ignore)
        .accessibilityLabel(WelcomeTexts::tileAccessibilityLabel(target, shortcut));
}

View ShortcutsStep(KestaWelcome& welcome) {
    KestaController& controller = welcome.controller();
    KestaPreferences& preferences = controller.preferences();
    return Observing("ShortcutsStep", {&preferences, &controller}, [&welcome, &controller, &preferences](const Environment&) {
        const double aspect = ui::snapSceneAspect(controller.state->displays);
        std::vector<View> tiles;
        for (const auto& row : WelcomeTexts::recommendedGroups())
            for (const auto& target : row) tiles.push_back(ShortcutTile(target, preferences.effectiveShortcut(target), aspect));
        const size_t columns = WelcomeTexts::recommendedGroups().front().size();
        View grid = Grid({.columns = std::vector<GridColumn>(columns, GridColumn{}), .spacing = 10, .rowSpacing = 10},
                         std::move(tiles))
                        .frame({.maxWidth = 440});
        const auto conflicts = WelcomeTexts::shortcutConflicts(controller.state->engine.shortcutsTaken);
        View line = conflicts.empty()
                        ? KestaWelcomeStatus("Change any of them later in Settings › Shortcuts.", false)
                        : Text(*WelcomeTexts::conflictLine(conflicts, preferences, platform::currentLocaleIdentifier()))
                              .font(Font::system(12.5))
                              .foregroundStyle(Palette::warning())
                              .fixedSize(false, true);
        View content = VStack(VStackOptions{.spacing = 0}, grid,
                              KestaWelcomeTitle("Your shortcuts").padding(Edge::top, 24),
                              KestaWelcomeText("Control-Option and an arrow send the front window to that half. "
                                               "Thirds, corners and other displays have shortcuts too.",
                                               420),
                              line.padding(Edge::top, 16));
        return WelcomePage(welcome, {.width = 580, .minHeight = 540, .showsBack = true}, content,
                           ContinueButton(welcome, "Continue"));
    });
}

}  // namespace kesta

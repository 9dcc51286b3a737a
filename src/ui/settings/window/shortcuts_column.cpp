#include "ui/settings/window/shortcuts_column.h"

#include "kit/house/controls.h"
#include "kit/house/palette.h"
#include "ui/panel/pictograms.h"
#include "ui/settings/kesta_page_kit.h"
#include "ui/settings/kesta_rows.h"
#include "ui/settings/settings_topics.h"
#include "ui/settings/window/shortcut_texts.h"
#include "view/animation.h"
#include "view/input.h"
#include "view/state.h"

namespace kesta {

using namespace view;

namespace {

Animation standardSpring() { return house::animation(house::OrrinvelMotion::standard()); }
Animation quickSpring() { return house::animation(house::OrrinvelMotion::quick()); }

View rowLabel(const ShortcutColumnRowOptions& o) {
    auto symbol = ui::symbolName(o.target);
    View pictogram = ui::PlacePictogram(shortcutRowPlace(o.target, o.aspect, o.side),
                                        symbol ? std::optional<std::string>(std::string(*symbol)) : std::nullopt,
                                        o.aspect, 34, false)
                         .frame(36, 30);
    std::vector<View> texts{Text(shortcutTitle(o.target)).font(Font::system(13.5, FontWeight::semibold)).lineLimit(1)};
    if (o.taken)
        texts.push_back(Text("Another app is using these keys")
                            .font(Font::system(12))
                            .foregroundStyle(ColorValue(takenAmber()))
                            .lineLimit(1)
                            .id("row.taken"));
    View keys = Text(keyTextOrDash(o.shortcut))
                    .font(Font::system(12.5, FontWeight::medium, FontDesign::rounded))
                    .foregroundStyle(house::House::inkSoft())
                    .lineLimit(1);
    if (!o.shortcut) keys = keys.opacity(0.6);
    return HStack({.spacing = 12, .alignment = VAlign::center}, pictogram,
                  VStack({.spacing = 1, .alignment = HAlign::leading}, std::move(texts))
                      .frame({.maxWidth = infinity, .alignment = Alignment::leading()}),
                  keys.id("row.keys"))
        .padding(EdgeInsets{.leading = 9, .trailing = 12})
        .frame({.height = 44})
        .contentShape(Shape::rectangle());
}

}  // namespace

View ShortcutColumnRow(ShortcutColumnRowOptions options) {
    const std::string id = "shortcut-row:" + options.target.id();
    return StatefulView("ShortcutColumnRow", false, [o = std::move(options)](State<bool> hovering, const Environment&) {
        const std::string spoken = o.shortcut ? spokenKeyText(*o.shortcut) : "no shortcut";
        View button = Button(rowLabel(o), o.choose,
                             {.style = plainButtonStyle(), .accessibilityLabel = shortcutTitle(o.target) + ", " + spoken});
        if (o.selected) button = button.accessibilityAddTraits("selected");
        const ColorValue fill = o.selected   ? ColorValue(shortcutsTint()).opacity(0.16)
                                : hovering() ? house::House::wash()
                                             : ColorValue(Color::clear());
        View highlight = animation(animation(RoundedRectangle(14).fill(fill).padding(Edge::vertical, 2), quickSpring(),
                                             hovering()),
                                   standardSpring(), o.selected);
        return onHover(button.background(highlight), [hovering](bool in) {
            withAnimation(quickSpring(), [&] { hovering.set(in); });
        });
    }).id(id);
}

namespace {

View restoreButton(SettingsContext c) {
    return transition(HStack({.spacing = 0}, Spacer(),
                             KestaPillButton("Restore Recommended Shortcuts", [c] { restoreRecommendedShortcuts(c); })
                                 .id("shortcuts.restore"),
                             Spacer())
                          .padding(Edge::top, 10),
                      Transition::opacity());
}

// Everything a list row shows; its action follows from the router and target.
struct RowInputs {
    ShortcutTarget target{WindowAction(WindowAction::leftHalf)};
    std::optional<KeyShortcut> shortcut;
    bool taken = false;
    double aspect = 1.6;
    TodoStrip::Side side = TodoStrip::Side::right;
    bool selected = false;
    KestaSettingsRouter* router = nullptr;
    friend bool operator==(const RowInputs&, const RowInputs&) = default;
};

View shortcutsList(SettingsContext c) {
    KestaPreferences& prefs = c.preferences();
    const KestaState state = *c.controller->state;
    const double aspect = ui::snapSceneAspect(state.displays);
    const TodoStrip::Side side = prefs.todoStrip().side;
    KestaSettingsRouter* router = c.router;
    // A row is built again only when what it shows changed: one recorded key or a
    // new selection leaves the other rows as they are.
    auto row = [&](const ShortcutTarget& target) {
        RowInputs in{.target = target,
                     .shortcut = prefs.effectiveShortcut(target),
                     .taken = isShortcutTaken(state.engine, target),
                     .aspect = aspect,
                     .side = side,
                     .selected = router->shortcut() == target,
                     .router = router};
        const std::string title = shortcutTitle(target);
        return KestaFoundRow(Component("ShortcutRowInputs", std::move(in), [](const RowInputs& in, const Environment&) {
            return ShortcutColumnRow({.target = in.target,
                                      .shortcut = in.shortcut,
                                      .taken = in.taken,
                                      .aspect = in.aspect,
                                      .side = in.side,
                                      .selected = in.selected,
                                      .choose = [router = in.router, target = in.target] {
                                          router->setShortcut(target);
                                      }});
        }), title, KestaSettingsSection::shortcuts, *router);
    };
    // A group is its heading and its rows, found as one by its title.
    auto group = [&](std::string title, double top, std::vector<View> rows) {
        View both = VStack({.spacing = 8, .alignment = HAlign::leading}, KestaModuleLabel(title, std::nullopt, top),
                           KestaRowModule(std::move(rows)));
        return KestaFoundRow(std::move(both), title, KestaSettingsSection::shortcuts, *router);
    };
    std::vector<View> stack;
    for (WindowAction::Group g : WindowAction::Group::allCases()) {
        std::vector<View> rows;
        for (WindowAction action : g.actions()) rows.push_back(row(ShortcutTarget(action)));
        stack.push_back(group(std::string(g.title()), g == WindowAction::Group::halves ? 0 : 8, std::move(rows)));
    }
    std::vector<View> todoRows;
    for (TodoCommand command : TodoCommand::allCases()) todoRows.push_back(row(ShortcutTarget(command)));
    stack.push_back(group("Todo mode", 8, std::move(todoRows)));
    stack.push_back(group("Size picker", 8, {row(ShortcutTarget::sizePicker())}));
    const bool changed = !prefs.shortcutOverrides().empty();
    if (changed) stack.push_back(restoreButton(c));
    return animation(VStack({.spacing = 8, .alignment = HAlign::leading}, std::move(stack)).padding(Edge::top, 14),
                     standardSpring(), changed);
}

}  // namespace

View ShortcutsColumn(SettingsContext c) {
    return Observing("ShortcutsColumn", {c.router, &c.preferences(), c.controller}, [c](const Environment&) {
        View content = VStack({.spacing = 0, .alignment = HAlign::leading}, shortcutsList(c),
                              KestaNote("Each shortcut can be changed or cleared. Where another app has the same "
                                        "keys, whichever opened first has them"));
        return KestaColumnPage("Shortcuts", shortcutsSubtitle(c.preferences().shortcutOverrides().size()), content,
                               *c.router);
    });
}

}  // namespace kesta

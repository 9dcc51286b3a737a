#include "ui/settings/window/shortcut_inspector.h"

#include "kit/house/controls.h"
#include "kit/house/environment_keys.h"
#include "ui/controls/app_icon.h"
#include "ui/panel/pictograms.h"
#include "ui/panel/settings_controls.h"
#include "ui/settings/kesta_page_kit.h"
#include "ui/settings/kesta_rows.h"
#include "ui/settings/settings_topics.h"
#include "ui/settings/window/shortcut_recorder.h"
#include "ui/settings/window/shortcut_texts.h"
#include "ui/settings/window/size_picker_scene.h"
#include "view/animation.h"
#include "view/state.h"

namespace kesta {

using namespace view;

namespace {

std::optional<std::string> symbolOf(const ShortcutTarget& target) {
    auto symbol = ui::symbolName(target);
    return symbol ? std::optional<std::string>(std::string(*symbol)) : std::nullopt;
}

// The saved windows where they stood on the layout's display, front first.
View layoutMiniature(const SavedLayout& layout, double aspect) {
    std::vector<platform::Rect> places;
    for (const LayoutWindow& w : layout.windows) places.push_back(layout.thumbnailRect(w));
    return ui::ScreenScene({.places = std::move(places), .aspect = aspect, .gap = 10, .cornerRadius = 14});
}

View miniature(SettingsContext c, const ShortcutTarget& target, double aspect) {
    KestaPreferences& prefs = c.preferences();
    switch (target.kind()) {
        case ShortcutTarget::Kind::action: {
            const WindowAction action = *target.action();
            return ui::ScreenScene({.places = {ui::pictogramRect(action, aspect)},
                                    .aspect = aspect,
                                    .label = shortcutTitle(target),
                                    .symbol = symbolOf(target),
                                    .gap = 10,
                                    .cornerRadius = 14});
        }
        case ShortcutTarget::Kind::todo: {
            const TodoStrip::Side side = prefs.todoStrip().side;
            const auto& app = prefs.todoApp();
            return ui::ScreenScene({.places = {todoStripPlace(side), todoRestPlace(side)},
                                    .aspect = aspect,
                                    .label = app ? ui::KestaAppIcon::appName(*app) : std::string("Todo app"),
                                    .symbol = symbolOf(target),
                                    .gap = 10,
                                    .cornerRadius = 14});
        }
        case ShortcutTarget::Kind::layout: {
            auto layout = prefs.savedLayout(*target.layoutID());
            if (!layout) return EmptyView();
            return layoutMiniature(*layout, aspect);
        }
        case ShortcutTarget::Kind::sizePicker: break;
    }
    return SizePickerScene(prefs.pickerGrid(), aspect);
}

View actionPart(SettingsContext c, WindowAction action) {
    auto hint = action.repeatHint(c.preferences().repeatMode());
    if (!hint) return EmptyView();
    return KestaSettingRow({.symbol = "arrow.triangle.2.circlepath",
                            .title = "Pressing again",
                            .subtitle = std::string(*hint) + ", as set in General"})
        .id("shortcut.repeats");
}

View todoPart(SettingsContext c, TodoCommand command) {
    KestaSettingsRouter* router = c.router;
    return KestaSettingRow({.symbol = "checklist", .title = "Todo mode", .subtitle = std::string(command.detail())},
                           KestaPillButton("Set Up…", [router] { openTodoSetUp(*router); }).id("shortcut.setUp"));
}

View layoutPart(SettingsContext c, const std::string& id) {
    auto layout = c.preferences().savedLayout(id);
    KestaSettingsRouter* router = c.router;
    return KestaSettingRow({.symbol = "rectangle.3.group",
                            .title = layout ? layout->name : std::string("Layout"),
                            .subtitle = "Brings back where every window of this layout was"},
                           KestaPillButton("Show Layout", [router, id] { showLayoutInList(*router, id); })
                               .id("shortcut.showLayout"));
}

View sizePickerPart(SettingsContext c) {
    const PickerGrid grid = c.preferences().pickerGrid();
    std::vector<ui::KestaSegment<PickerGrid>> options;
    for (const PickerGrid& g : PickerGrid::presets()) options.push_back({g, g.title(), {}, {}});
    View segments = ui::KestaSegmented<PickerGrid>(grid, std::move(options), 30, false,
                                                   [c](PickerGrid g) { chooseSizePickerGrid(c, g); });
    View module = ui::SettingModule("square.grid.3x2", "Grid",
                                    "Columns and rows across the screen. On a screen turned on its side they swap, so "
                                    "the cells stay about square.",
                                    grid.title(), segments.id("grid.segments"))
                      .id("shortcut.grid");
    View keys = KestaSettingRow({.symbol = "hand.draw",
                                 .title = "Drag, or use the keys",
                                 .subtitle = "Drag across the cells and let go. Or the arrows move the pick, Shift "
                                             "with an arrow resizes it, Return puts the window there and Esc closes "
                                             "the grid."});
    return VStack({.spacing = kInspectorStackSpacing, .alignment = HAlign::leading}, module, keys);
}

View kindPart(SettingsContext c, const ShortcutTarget& target) {
    switch (target.kind()) {
        case ShortcutTarget::Kind::action: return actionPart(c, *target.action());
        case ShortcutTarget::Kind::todo: return todoPart(c, *target.todoCommand());
        case ShortcutTarget::Kind::layout: return layoutPart(c, std::string(*target.layoutID()));
        case ShortcutTarget::Kind::sizePicker: break;
    }
    return sizePickerPart(c);
}

View inspectorPage(SettingsContext c, const ShortcutTarget& target) {
    KestaPreferences& prefs = c.preferences();
    const KestaState state = *c.controller->state;
    const double aspect = ui::snapSceneAspect(state.displays);
    const auto keys = prefs.effectiveShortcut(target);
    const bool isLayout = target.kind() == ShortcutTarget::Kind::layout;
    const std::string detail = shortcutDetail({.isLayout = isLayout,
                                               .keys = keys,
                                               .taken = isShortcutTaken(state.engine, target),
                                               .usesDefault = prefs.usesDefaultShortcut(target)});
    View shortcut = ui::SettingModule("keyboard", "Shortcut", detail, std::nullopt,
                                      ShortcutRecorder(target, c).padding(Edge::leading, 46))
                        .id("shortcut.module");
    std::vector<View> content{miniature(c, target, aspect).id("shortcut.scene"), shortcut, kindPart(c, target),
                              KestaNote("Click Record, then hold the keys you want and press one. Esc stops, Delete "
                                        "clears it")};
    View page = KestaInspectorPage(shortcutTitle(target), keys ? keyText(*keys) : "No shortcut", std::move(content), {},
                                   *c.router);
    return animation(page.environment(house::settingTint, ColorValue(shortcutsTint())),
                     house::animation(house::OrrinvelMotion::standard()), keyTextOrDash(keys));
}

}  // namespace

View ShortcutInspector(SettingsContext c, ShortcutTarget target) {
    return Observing("ShortcutInspector", {&c.preferences(), c.controller, c.router},
                     [c, target](const Environment&) { return inspectorPage(c, target); });
}

void chooseSizePickerGrid(SettingsContext c, PickerGrid grid) {
    c.preferences().setPickerGrid(grid.columns, grid.rows);
    c.controller->refreshState();
    c.controller->engine().preferencesChanged(KestaPreferenceChange::sizePicker, c.preferences());
}

// The section and its open flag change together with the item, so the history takes
// one place for the whole move.
void openTodoSetUp(KestaSettingsRouter& router) {
    router.setSection(KestaSettingsSection::general);
    router.placeChanged();
    router.placeChanged();
    router.setGeneralTopic(KestaGeneralTopic::todo);
}

void showLayoutInList(KestaSettingsRouter& router, std::string layoutID) {
    router.setLayout(std::move(layoutID));
    router.setSection(KestaSettingsSection::layouts);
    router.placeChanged();
    router.placeChanged();
}

}  // namespace kesta

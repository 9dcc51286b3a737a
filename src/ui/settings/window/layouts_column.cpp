#include "ui/settings/window/layouts_column.h"

#include "kit/house/controls.h"
#include "kit/house/palette.h"
#include "platform/dispatch.h"
#include "ui/controls/kesta_card.h"
#include "ui/panel/panel_layouts.h"
#include "ui/settings/kesta_page_kit.h"
#include "ui/settings/kesta_rows.h"
#include "view/animation.h"
#include "view/controls.h"
#include "view/windows/menu.h"
#include "view/state.h"
#include "view/windows/application.h"

namespace kesta {

using namespace view;
namespace House = house::House;

namespace {

Animation standardSpring() {
    return house::animation(house::OrrinvelMotion::standard());
}
Animation quickSpring() {
    return house::animation(house::OrrinvelMotion::quick());
}

bool usable(const KestaState& s) {
    return s.isEnabled && s.hasAccessibility && !s.isLocked;
}

struct SaveState {
    bool saving = false;
    bool nothing = false;
    friend bool operator==(const SaveState&, const SaveState&) = default;
};

void save(SettingsContext c, State<SaveState> st, std::optional<std::string> displayUUID) {
    st.set({.saving = true, .nothing = false});
    KestaSettingsRouter* router = c.router;
    c.controller->saveLayout(
        std::nullopt, std::move(displayUUID), [st, router](std::optional<SavedLayout> layout) {
            if (!layout) {
                withAnimation(standardSpring(),
                              [&] { st.set({.saving = false, .nothing = true}); });
                // Whichever note shows by then goes: an earlier timer also ends a later note.
                platform::mainQueue().asyncAfter(kNothingToSaveDuration, [st] {
                    withAnimation(standardSpring(),
                                  [&] { st.set({.saving = st().saving, .nothing = false}); });
                });
                return;
            }
            st.set({.saving = false, .nothing = false});
            const std::string id = layout->id;
            withAnimation(standardSpring(), [&] { router->setLayout(id); });
        });
}

}  // namespace

const Color& layoutsTint() {
    static const Color tint{0.961, 0.624, 0.039, 1};
    return tint;
}

std::string layoutsSubtitle(std::size_t count) {
    if (count == 0) return "Where your windows are, saved";
    return std::to_string(count) + " saved";
}

std::optional<std::string> selectedLayoutID(const KestaPreferences& preferences,
                                            const std::optional<std::string>& routerLayout) {
    if (routerLayout && preferences.savedLayout(*routerLayout)) return routerLayout;
    if (preferences.layouts().empty()) return std::nullopt;
    return preferences.layouts().front().id;
}

View SaveLayoutButton(SettingsContext c, bool prominent) {
    return Observing("SaveLayoutButtonState", {c.controller}, [c, prominent](const Environment&) {
        return StatefulView<SaveState>(
            "SaveLayoutButton", SaveState{},
            [c, prominent](State<SaveState> st, const Environment&) {
                const KestaState state = *c.controller->state;
                const auto& displays = state.displays;
                View label = KestaPillLabel("plus", "Save Layout");
                const ButtonStyle style = KestaPillStyle{.prominent = prominent}.style();
                View control;
                if (displays.size() < 2) {
                    std::optional<std::string> screen;
                    if (!displays.empty()) screen = displays.front().uuid;
                    control = Button(label, [c, st, screen] { save(c, st, screen); },
                                     {.style = style, .accessibilityLabel = "Save Layout"});
                } else {
                    Menu menu;
                    menu.items.push_back(MenuItem::header("Save the windows on"));
                    for (const auto& d : displays) {
                        const std::string uuid = d.uuid;
                        menu.items.push_back(
                            {.title = d.name, .action = [c, st, uuid] { save(c, st, uuid); }});
                    }
                    control = Button(label, [menu] { Application::shared().popUpMenu(menu); },
                                     {.style = style, .accessibilityLabel = "Save Layout"});
                }
                control = help(control.fixedSize(), "Saves where every window on the screen is now")
                              .id("layouts.save")
                              .disabled(st().saving || !usable(state));
                std::vector<View> items{control};
                if (st().nothing)
                    items.push_back(transition(Text(kNothingToSaveText)
                                                   .font(Font::system(12))
                                                   .foregroundStyle(House::inkSoft())
                                                   .lineLimit(1)
                                                   .id("layouts.nothing"),
                                               Transition::opacity()));
                return animation(HStack({.spacing = 10}, std::move(items)), standardSpring(),
                                 st().nothing);
            });
    });
}

View LayoutColumnRow(LayoutColumnRowOptions o) {
    const std::string summary = ui::layoutSummary(o.layout);
    const bool selected = o.selected;
    std::vector<View> items{
        ui::LayoutPictogram(o.layout, 34).frame(36, 30),
        VStack({.spacing = 1, .alignment = HAlign::leading},
               Text(o.layout.name).font(Font::system(13.5, FontWeight::semibold)).lineLimit(1),
               Text(summary).font(Font::system(12)).foregroundStyle(House::inkSoft()).lineLimit(1))
            .frame({.maxWidth = infinity, .alignment = Alignment::leading()})};
    if (o.shortcut)
        items.push_back(Text(o.shortcut->description())
                            .font(Font::system(12.5, FontWeight::medium, FontDesign::rounded))
                            .foregroundStyle(House::inkSoft())
                            .lineLimit(1)
                            .fixedSize()
                            .id("shortcut"));
    View label = HStack({.spacing = 12}, std::move(items))
                     .padding(EdgeInsets{0, 9, 0, 12})
                     .frame({.height = 50})
                     .contentShape(Shape::rectangle());
    ButtonStyle style = [selected](const ButtonConfiguration& b, const Environment&) {
        View fill;
        if (selected)
            fill = RoundedRectangle(15).fill(ColorValue(layoutsTint()).opacity(0.16));
        else if (b.isHovering)
            fill = RoundedRectangle(15).fill(House::wash());
        View look = b.label.background(fill.padding(Edge::vertical, 2));
        return animation(look, quickSpring(), b.isHovering);
    };
    View row = Button(label, o.choose,
                      {.style = style, .accessibilityLabel = o.layout.name + ", " + summary});
    if (selected) row = row.accessibilityAddTraits("selected");
    return animation(row, standardSpring(), selected);
}

View LayoutsColumn(SettingsContext c) {
    return Observing("LayoutsColumn", {c.router, &c.preferences()}, [c](const Environment&) {
        const KestaPreferences& prefs = c.preferences();
        const auto& layouts = prefs.layouts();
        const auto selected = selectedLayoutID(prefs, c.router->layout());
        std::vector<View> stack{HStack({.spacing = 8}, SaveLayoutButton(c, true), Spacer(8))
                                    .padding(Edge::horizontal, 4),
                                KestaModuleLabel("Saved", std::nullopt, 8)};
        std::string ids;
        if (layouts.empty()) {
            stack.push_back(
                ui::kestaCard(
                    Text("None yet: put your windows where you like them, then Save Layout.")
                        .font(Font::system(12.5))
                        .foregroundStyle(House::inkSoft())
                        .multilineTextAlignment(TextAlignment::center)
                        .fixedSize(false, true)
                        .frame({.maxWidth = infinity})
                        .padding(18),
                    12)
                    .id("layouts.none"));
        } else {
            std::vector<View> rows;
            for (const auto& layout : layouts) {
                ids += layout.id + ",";
                const std::string id = layout.id;
                const auto stored = prefs.savedLayout(id);
                KestaSettingsRouter* router = c.router;
                rows.push_back(
                    LayoutColumnRow({.layout = layout,
                                     .shortcut = stored ? stored->shortcut : std::nullopt,
                                     .selected = selected == id,
                                     .choose = [router, id] { router->setLayout(id); }})
                        .id("layout." + id));
            }
            stack.push_back(KestaRowModule(std::move(rows)));
        }
        View list = animation(VStack({.spacing = 8, .alignment = HAlign::leading}, std::move(stack))
                                  .padding(Edge::top, 14),
                              standardSpring(), ids);
        View content = VStack(
            {.spacing = 0, .alignment = HAlign::leading}, list,
            KestaNote("A layout brings back where each window was, for the apps that are open. "
                      "Apps that aren\u2019t open are left out, never opened"));
        return KestaColumnPage("Layouts", layoutsSubtitle(layouts.size()), content, *c.router);
    });
}

}  // namespace kesta

#include "ui/settings/window/snap_areas_column.h"

#include "kit/house/controls.h"
#include "kit/house/environment_keys.h"
#include "kit/house/palette.h"
#include "ui/settings/kesta_page_kit.h"
#include "ui/settings/kesta_rows.h"
#include "ui/settings/window/area_page.h"
#include "ui/settings/window/area_pictogram.h"
#include "ui/settings/window/snapping_page.h"
#include "view/animation.h"
#include "view/controls.h"
#include "view/input.h"
#include "view/state.h"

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
}  // namespace

std::string snapAreasSwitchSubtitle(bool on, SnapSkipKey key) {
    if (!on) return "Off";
    if (key == SnapSkipKey::none) return "On";
    return "On · hold " + snapSkipKeyLabel(key) + " to skip";
}

View AreaColumnRow(AreaColumnRowOptions o) {
    const std::string key = KestaSnapTopic::area(o.orientation, o.directional).key();
    return StatefulView<bool>(
               "AreaColumnRow", false,
               [o](State<bool> hovering, const Environment&) {
                   const double width = o.orientation == ScreenOrientation::landscape ? 34 : 20;
                   const std::string subtitle(o.choice.title());
                   View texts =
                       VStack({.spacing = 1, .alignment = HAlign::leading},
                              Text(std::string(o.directional.title()))
                                  .font(Font::system(13.5, FontWeight::semibold))
                                  .foregroundStyle(o.enabled ? House::ink() : House::inkSoft())
                                  .lineLimit(1),
                              contentTransition(Text(subtitle)
                                                    .font(Font::system(12))
                                                    .foregroundStyle(House::inkSoft())
                                                    .lineLimit(1),
                                                subtitle))
                           .frame({.maxWidth = infinity, .alignment = Alignment::leading()});
                   View label = HStack({.spacing = 12},
                                       AreaPictogram(o.directional, o.choice, o.aspect, width)
                                           .frame(36, 34)
                                           .opacity(o.enabled ? 1 : 0.5)
                                           .id("area.pictogram"),
                                       texts)
                                    .padding(EdgeInsets{0, 9, 0, 12})
                                    .frame({.height = 50})
                                    .contentShape(Shape::rectangle());
                   View highlight = o.selected   ? View(RoundedRectangle(15).fill(
                                                       ColorValue(snapAreasTint().opacity(0.16))))
                                    : hovering() ? View(RoundedRectangle(15).fill(House::wash()))
                                                 : EmptyView();
                   View button = Button(label, o.choose, {.style = plainButtonStyle()})
                                     .background(highlight.padding(Edge::vertical, 2));
                   if (o.selected) button = button.accessibilityAddTraits("selected");
                   button = onHover(button, [hovering](bool in) { hovering.set(in); });
                   return animation(animation(button, quickSpring(), hovering()), standardSpring(),
                                    o.selected);
               })
        .id("area-row:" + key);
}

View SnapAreasColumn(SettingsContext c) {
    return Observing(
        "SnapAreasColumn", {c.router, &c.preferences(), c.controller}, [c](const Environment&) {
            KestaPreferences& prefs = c.preferences();
            KestaSettingsRouter* router = c.router;
            const bool on = prefs.snapAreasOn();
            const KestaSnapTopic topic = router->snapTopic();
            Binding<bool> isOn{[on] { return on; }, [c](bool v) { setSnapAreasOn(c, v); }};
            std::vector<View> stack;
            stack.push_back(KestaRowModule({KestaFoundRow(KestaColumnRow(
                {.symbol = "rectangle.dashed",
                 .color = ColorValue(snapAreasTint()),
                 .title = "Snap areas",
                 .subtitle = snapAreasSwitchSubtitle(on, prefs.skipKey()),
                 .selected = topic.isSnapping(),
                 .isOn = true,
                 .choose = [router] { router->setSnapTopic(KestaSnapTopic::snapping()); },
                 .trailing = KestaSwitch("Snap areas", isOn).id("snapAreas.switch"),
                 .id = "snapping"}), "Snap areas", KestaSettingsSection::snapAreas, *router)}));
            const auto& displays = c.controller->state->displays;
            for (ScreenOrientation orientation : ScreenOrientation::allCases()) {
                const bool portrait = orientation == ScreenOrientation::portrait;
                const std::string title = portrait ? "Portrait screens" : "Landscape screens";
                const SnapAreaLayout& layout = prefs.snapAreaLayout(portrait);
                const double aspect = areaAspect(orientation, displays);
                std::vector<View> rows;
                for (SnapDirectional d : SnapDirectional::allCases()) {
                    const KestaSnapTopic mine = KestaSnapTopic::area(orientation, d);
                    rows.push_back(
                        AreaColumnRow({.orientation = orientation,
                                       .directional = d,
                                       .choice = layout.choice(d),
                                       .aspect = aspect,
                                       .enabled = on,
                                       .selected = topic == mine,
                                       .choose = [router, mine] { router->setSnapTopic(mine); }}));
                }
                // The heading and its rows, found as one by the heading.
                View group = VStack({.spacing = 8, .alignment = HAlign::leading},
                                    KestaModuleLabel(title, std::nullopt, 8), KestaRowModule(std::move(rows)));
                stack.push_back(KestaFoundRow(std::move(group), title, KestaSettingsSection::snapAreas, *router));
            }
            View content = VStack(
                {.spacing = 0, .alignment = HAlign::leading},
                VStack({.spacing = 8, .alignment = HAlign::leading}, std::move(stack))
                    .environment(house::moduleStackSpacing, 8.0)
                    .padding(Edge::top, 14),
                KestaNote("Dragging a snapped window away gives it back its size from before"));
            return KestaColumnPage("Snap Areas", on ? "Drag a window to an edge or corner" : "Off",
                                   content, *router);
        });
}

View SnapAreaInspector(SettingsContext c, const KestaSnapTopic& topic) {
    View page = topic.isSnapping() ? SnappingPage(c)
                                   : AreaPage(c, *topic.orientation(), *topic.directional());
    return page.environment(house::settingTint, ColorValue(snapAreasTint()));
}

}  // namespace kesta

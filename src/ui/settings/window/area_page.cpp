#include "ui/settings/window/area_page.h"

#include <algorithm>

#include "kit/house/controls.h"
#include "kit/house/palette.h"
#include "kit/house/primitives.h"
#include "ui/settings/kesta_page_kit.h"
#include "ui/settings/kesta_rows.h"
#include "view/animation.h"
#include "view/windows/popup_button.h"
#include "view/state.h"

namespace kesta {

using namespace view;
using platform::Rect;
namespace House = house::House;

namespace {
Animation standardSpring() {
    return house::animation(house::OrrinvelMotion::standard());
}
bool isPortrait(ScreenOrientation o) {
    return o == ScreenOrientation::portrait;
}
}  // namespace

double areaAspect(ScreenOrientation orientation, double sceneAspect) {
    if (orientation == ScreenOrientation::portrait) return sceneAspect < 1 ? sceneAspect : 0.625;
    return sceneAspect >= 1 ? sceneAspect : 1.6;
}

double areaAspect(ScreenOrientation orientation, const std::vector<KestaDisplay>& displays) {
    return areaAspect(orientation, ui::snapSceneAspect(displays));
}

std::vector<Rect> separatedPlaces(const std::vector<Rect>& rects) {
    std::vector<Rect> kept;
    for (const Rect& r : rects) {
        const bool covers = std::any_of(kept.begin(), kept.end(), [&](const Rect& k) {
            const double w = std::min(r.maxX(), k.maxX()) - std::max(r.minX(), k.minX());
            const double h = std::min(r.maxY(), k.maxY()) - std::max(r.minY(), k.minY());
            return w > 0 && h > 0 && w * h > 0.0001;
        });
        if (!covers) kept.push_back(r);
    }
    return kept;
}

std::string snapAreaChoiceDetail(const SnapAreaChoice& choice) {
    switch (choice.kind()) {
        case SnapAreaChoice::Kind::none:
            return "Nothing: a window dragged here stays where it’s dropped";
        case SnapAreaChoice::Kind::action:
            return std::string(choice.windowAction()->title());
        case SnapAreaChoice::Kind::compound:
            return std::string(choice.compoundArea()->detail());
    }
    return "";
}

std::string snapAreaChoiceMenuTitle(const SnapAreaChoice& choice) {
    if (choice.kind() == SnapAreaChoice::Kind::none) return std::string(choice.title());
    return snapAreaChoiceDetail(choice);
}

std::vector<WindowAction> areaActions(const SnapAreaChoice& choice) {
    if (auto a = choice.windowAction()) return {*a};
    if (auto c = choice.compoundArea()) {
        const auto actions = c->actions();
        return {actions.begin(), actions.end()};
    }
    return {};
}

std::string areaPageSubtitle(ScreenOrientation orientation, const SnapAreaChoice& choice) {
    return std::string(isPortrait(orientation) ? "Portrait" : "Landscape") + " screens · " +
           std::string(choice.title());
}

std::string picksOneOfText(const std::vector<WindowAction>& actions) {
    std::string text;
    for (WindowAction a : actions) {
        if (!text.empty()) text += ", ";
        text += a.title();
    }
    return text;
}

std::string restoreDefaultTitle(ScreenOrientation orientation) {
    return std::string("Restore Default ") + (isPortrait(orientation) ? "Portrait" : "Landscape") +
           " Areas";
}

ui::ScreenSceneOptions areaSceneOptions(SnapDirectional directional, const SnapAreaChoice& choice,
                                        double aspect) {
    const auto actions = areaActions(choice);
    std::vector<Rect> rects;
    for (WindowAction a : actions) rects.push_back(ui::pictogramRect(a, aspect));
    ui::ScreenSceneOptions o{.places = separatedPlaces(rects),
                             .aspect = aspect,
                             .area = directional,
                             .gap = 10,
                             .cornerRadius = 14};
    if (!actions.empty()) o.label = std::string(actions.front().title());
    return o;
}

Menu areaChoiceMenu(SnapDirectional directional, ScreenOrientation orientation,
                    const SnapAreaChoice& current, std::function<void(SnapAreaChoice)> choose) {
    const auto offered = CompoundSnapArea::available(directional, orientation);
    auto item = [&](const SnapAreaChoice& c) {
        return MenuItem{
            .title = snapAreaChoiceMenuTitle(c), .checked = c == current, .action = [choose, c] {
                if (choose) choose(c);
            }};
    };
    auto isOffered = [&](const SnapAreaChoice& c) {
        return std::find(offered.begin(), offered.end(), c) != offered.end();
    };
    Menu menu;
    menu.items.push_back(item(SnapAreaChoice::none()));
    std::vector<MenuItem> compounds;
    for (const SnapAreaChoice& c : offered)
        if (c.kind() == SnapAreaChoice::Kind::compound) compounds.push_back(item(c));
    if (!compounds.empty()) {
        menu.items.push_back(MenuItem::header("Along the edge"));
        menu.items.insert(menu.items.end(), compounds.begin(), compounds.end());
    }
    for (WindowAction::Group group : WindowAction::Group::allCases()) {
        std::vector<MenuItem> items;
        for (WindowAction a : group.actions())
            if (isOffered(SnapAreaChoice::action(a)))
                items.push_back(item(SnapAreaChoice::action(a)));
        if (items.empty()) continue;
        menu.items.push_back(MenuItem::header(std::string(group.title())));
        menu.items.insert(menu.items.end(), items.begin(), items.end());
    }
    return menu;
}

void chooseSnapArea(SettingsContext c, ScreenOrientation orientation, SnapDirectional directional,
                    SnapAreaChoice choice) {
    withAnimation(standardSpring(), [&] {
        c.preferences().setSnapArea(choice, directional, isPortrait(orientation));
        c.controller->refreshState();
        c.controller->engine().preferencesChanged(KestaPreferenceChange::snapAreas,
                                                  c.preferences());
    });
}

void restoreDefaultSnapAreas(SettingsContext c, ScreenOrientation orientation) {
    withAnimation(standardSpring(), [&] {
        c.preferences().resetSnapAreas(isPortrait(orientation));
        c.controller->refreshState();
        c.controller->engine().preferencesChanged(KestaPreferenceChange::snapAreas,
                                                  c.preferences());
    });
}

bool differsFromDefault(const KestaPreferences& preferences, ScreenOrientation orientation) {
    return !(preferences.snapAreaLayout(isPortrait(orientation)) ==
             SnapAreaLayout::defaultFor(orientation));
}

View AreaChoiceMenu(SettingsContext c, ScreenOrientation orientation, SnapDirectional directional,
                    SnapAreaChoice choice) {
    return StatefulView<bool>(
        "AreaChoiceMenu", false, [=](State<bool> hovering, const Environment&) {
            const std::string title(choice.title());
            View label =
                HStack(
                    {.spacing = 7},
                    contentTransition(Text(title).font(Font::system(13)).lineLimit(1), title),
                    Symbol("chevron.up.chevron.down", {.pointSize = 9, .weight = FontWeight::bold})
                        .foregroundStyle(House::inkSoft()))
                    .foregroundStyle(House::ink())
                    .padding(EdgeInsets{0, 14, 0, 12})
                    .frame(View::FrameOptions{.height = 30})
                    .background(house::HouseModule(Shape::capsule(), hovering(), false, false));
            auto menu = [c, orientation, directional, choice] {
                return areaChoiceMenu(directional, orientation, choice,
                                      [c, orientation, directional](SnapAreaChoice next) {
                                          chooseSnapArea(c, orientation, directional, next);
                                      });
            };
            return PopUpButton(label, menu,
                               {.showsIndicator = false,
                                .onHover = [hovering](bool in) { hovering.set(in); },
                                .accessibilityValue = title,
                                .hitShape = Shape::capsule()})
                .fixedSize()
                .accessibilityLabel("Does");
        });
}

View AreaPage(SettingsContext c, ScreenOrientation orientation, SnapDirectional directional) {
    return Observing("AreaPage", {&c.preferences(), c.controller}, [=](const Environment&) {
        KestaPreferences& prefs = c.preferences();
        const SnapAreaChoice choice =
            prefs.snapAreaLayout(isPortrait(orientation)).choice(directional);
        const double aspect = areaAspect(orientation, c.controller->state->displays);
        const auto actions = areaActions(choice);
        View scene =
            ui::ScreenScene(areaSceneOptions(directional, choice, aspect)).id("area.scene");
        if (isPortrait(orientation)) scene = scene.frame({.maxWidth = 300});
        std::vector<View> content;
        content.push_back(scene.frame({.maxWidth = infinity}));
        content.push_back(
            KestaSettingRow({.symbol = "rectangle.dashed",
                             .symbolOn = false,
                             .title = "Does",
                             .subtitle = snapAreaChoiceDetail(choice)},
                            AreaChoiceMenu(c, orientation, directional, choice).id("area.menu"))
                .id("area.does"));
        if (choice.kind() == SnapAreaChoice::Kind::compound)
            content.push_back(KestaSettingRow({.symbol = "list.bullet",
                                               .symbolOn = false,
                                               .title = "Picks one of",
                                               .subtitle = picksOneOfText(actions)})
                                  .id("area.picks"));
        if (differsFromDefault(prefs, orientation))
            content.push_back(
                transition(HStack({}, Spacer(),
                                  KestaPillButton(
                                      restoreDefaultTitle(orientation),
                                      [c, orientation] { restoreDefaultSnapAreas(c, orientation); })
                                      .id("area.restore"),
                                  Spacer()),
                           Transition::opacity())
                    .id("area.restoreRow"));
        View page = KestaInspectorPage(std::string(directional.title()),
                                       areaPageSubtitle(orientation, choice), std::move(content),
                                       {}, *c.router);
        return animation(page, standardSpring(), choice.storageText());
    });
}

}  // namespace kesta

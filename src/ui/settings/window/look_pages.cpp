#include "ui/settings/window/look_pages.h"

#include <algorithm>
#include <cmath>

#include "geometry/sub_action.h"
#include "kit/house/controls.h"
#include "kit/house/environment_keys.h"
#include "ui/panel/settings_controls.h"
#include "ui/settings/kesta_page_kit.h"
#include "ui/settings/kesta_rows.h"
#include "view/animation.h"
#include "view/state.h"

namespace kesta {

using namespace view;

namespace {
Animation standardSpring() {
    return house::animation(house::OrrinvelMotion::standard());
}

const char* symbolOf(KestaLookTopic topic) {
    switch (topic) {
        case KestaLookTopic::moves:
            return "wind";
        case KestaLookTopic::preview:
            return "text.below.photo";
        case KestaLookTopic::gaps:
            return "square.split.2x1";
    }
    return "wind";
}

ColorValue colourOf(KestaLookTopic topic) {
    switch (topic) {
        case KestaLookTopic::moves:
            return ColorValue(lookTint());
        case KestaLookTopic::preview:
            return ColorValue(previewTint());
        case KestaLookTopic::gaps:
            return ColorValue(gapsTint());
    }
    return ColorValue(lookTint());
}
}  // namespace

std::string gapText(double gap, GapUnit unit) {
    if (!std::isfinite(gap) || gap == 0) return "None";
    return std::to_string(static_cast<long long>(std::trunc(gap))) +
           (unit == GapUnit::pt ? " pt" : " points");
}

std::string movesSubtitle(bool animates) {
    return animates ? "Glide into place" : "At once";
}
std::string previewSubtitle(bool showsLabel) {
    return showsLabel ? "Glass, with the place’s name" : "Glass";
}

std::string lookTitle(KestaLookTopic topic) {
    switch (topic) {
        case KestaLookTopic::moves:
            return "Moves";
        case KestaLookTopic::preview:
            return "Preview";
        case KestaLookTopic::gaps:
            return "Gaps";
    }
    return "";
}

std::string lookRowSubtitle(KestaLookTopic topic, const KestaPreferences& p) {
    switch (topic) {
        case KestaLookTopic::moves:
            return movesSubtitle(p.animates());
        case KestaLookTopic::preview:
            return previewSubtitle(p.showsLabel());
        case KestaLookTopic::gaps:
            return gapText(p.gap(), GapUnit::pt);
    }
    return "";
}

std::string lookPageSubtitle(KestaLookTopic topic, const KestaPreferences& p) {
    if (topic == KestaLookTopic::gaps) return gapText(p.gap(), GapUnit::points);
    return lookRowSubtitle(topic, p);
}

ui::ScreenSceneOptions movesSceneOptions(bool animates, double aspect) {
    return {.places = {ui::pictogramRect(WindowAction::leftHalf, aspect),
                       ui::pictogramRect(WindowAction::center, aspect)},
            .aspect = aspect,
            .label = animates ? std::string("Gliding to the left half")
                              : std::string(WindowAction(WindowAction::leftHalf).title()),
            .gap = 10,
            .cornerRadius = 14};
}

ui::ScreenSceneOptions previewSceneOptions(bool showsLabel, double aspect) {
    ui::ScreenSceneOptions o{.places = {ui::pictogramRect(WindowAction::lastTwoThirds, aspect)},
                             .aspect = aspect,
                             .area = SnapDirectional::bottom,
                             .gap = 10,
                             .cornerRadius = 14};
    if (showsLabel) o.label = std::string(SubAction(SubAction::rightTwoThirds).title());
    return o;
}

ui::ScreenSceneOptions gapsSceneOptions(double gap, double aspect) {
    // At gap 0 the windows still stand a point apart.
    return {.places = {ui::pictogramRect(WindowAction::leftHalf, aspect),
                       ui::pictogramRect(WindowAction::topRight, aspect),
                       ui::pictogramRect(WindowAction::bottomRight, aspect)},
            .aspect = aspect,
            .gap = std::max(1.0, gap),
            .cornerRadius = 14};
}

void setAnimates(SettingsContext c, bool on) {
    c.preferences().setAnimates(on);
    c.controller->refreshState();
    c.controller->engine().preferencesChanged(KestaPreferenceChange::behaviour, c.preferences());
}

void setShowsLabel(SettingsContext c, bool on) {
    c.preferences().setShowsLabel(on);
    c.controller->refreshState();
    c.controller->engine().preferencesChanged(KestaPreferenceChange::snapAreas, c.preferences());
}

void setGap(SettingsContext c, double points) {
    c.preferences().setGap(points);
    c.controller->refreshState();
    c.controller->engine().preferencesChanged(KestaPreferenceChange::behaviour, c.preferences());
}

View LookColumn(SettingsContext c) {
    return Observing("LookColumn", {c.router, &c.preferences()}, [c](const Environment&) {
        KestaSettingsRouter* router = c.router;
        std::vector<View> rows;
        for (KestaLookTopic topic : KestaLookTopic::allCases())
            rows.push_back(KestaFoundRow(
                KestaColumnRow({.symbol = symbolOf(topic),
                                .color = colourOf(topic),
                                .title = lookTitle(topic),
                                .subtitle = lookRowSubtitle(topic, c.preferences()),
                                .selected = router->lookTopic() == topic,
                                .isOn = true,
                                .choose = [router, topic] { router->setLookTopic(topic); },
                                .id = std::string(topic.rawValue())}),
                lookTitle(topic), KestaSettingsSection::look, *router));
        View content = VStack(
            {.spacing = 0, .alignment = HAlign::leading},
            VStack({.spacing = 8}, KestaRowModule(std::move(rows))).padding(Edge::top, 14),
            KestaNote(
                "Moves follow the same calm spring as everything in Orrinvel, and never bounce"));
        return KestaColumnPage("Look", "How windows move and sit", content, *router);
    });
}

namespace {

std::vector<View> movesContent(SettingsContext c, double aspect) {
    const bool on = c.preferences().animates();
    Binding<bool> isOn{[on] { return on; }, [c](bool v) { setAnimates(c, v); }};
    return {ui::ScreenScene(movesSceneOptions(on, aspect)).id("look.scene"),
            KestaPageHead("wind", ColorValue(lookTint()), "Glide into place",
                          on ? "Windows glide to their place on a calm spring, about a quarter of "
                               "a second, and never "
                               "bounce. A click stops it."
                             : "Windows jump to their place at once.",
                          KestaSwitch("Glide into place", isOn).id("look.switch")),
            KestaNote("A window’s size changes once, at the start or the end of the move, so apps "
                      "don’t stutter "
                      "laying themselves out")};
}

std::vector<View> previewContent(SettingsContext c, double aspect) {
    const bool on = c.preferences().showsLabel();
    Binding<bool> isOn{[on] { return on; }, [c](bool v) { setShowsLabel(c, v); }};
    return {ui::ScreenScene(previewSceneOptions(on, aspect)).id("look.scene"),
            KestaPageHead("text.below.photo", ColorValue(previewTint()), "Name the place",
                          "While you drag a window to a snap area, a pane of glass shows where it "
                          "will go. The name "
                          "says which place it is.",
                          KestaSwitch("Name the place", isOn).id("look.switch"))};
}

std::vector<View> gapsContent(SettingsContext c, double aspect) {
    const double gap = c.preferences().gap();
    View slider = ui::PointsSlider("Gaps", gap, 0, KestaPreferences::maximumGap, "minus", "plus",
                                   [c](double v) { setGap(c, v); })
                      .padding(Edge::leading, 46)
                      .id("look.slider");
    return {ui::ScreenScene(gapsSceneOptions(gap, aspect)).id("look.scene"),
            ui::SettingModule("square.split.2x1", "Gaps",
                              "Between windows side by side, and round the screen’s edges.",
                              gapText(gap, GapUnit::pt), slider)
                .id("look.gaps"),
            KestaNote("No gaps for Almost maximise, Centre and Make larger or smaller, which keep "
                      "their own sizes")};
}

}  // namespace

View LookInspector(SettingsContext c, KestaLookTopic topic) {
    return Observing(
        "LookInspector", {&c.preferences(), c.controller}, [c, topic](const Environment&) {
            const KestaPreferences& p = c.preferences();
            const double aspect = ui::snapSceneAspect(c.controller->state->displays);
            std::vector<View> content;
            switch (topic) {
                case KestaLookTopic::moves:
                    content = movesContent(c, aspect);
                    break;
                case KestaLookTopic::preview:
                    content = previewContent(c, aspect);
                    break;
                case KestaLookTopic::gaps:
                    content = gapsContent(c, aspect);
                    break;
            }
            View page = KestaInspectorPage(lookTitle(topic), lookPageSubtitle(topic, p),
                                           std::move(content), {}, *c.router)
                            .environment(house::settingTint, ColorValue(lookTint()));
            return animation(animation(page, standardSpring(), p.animates()), standardSpring(),
                             std::string(p.showsLabel() ? "label" : "glass"));
        });
}

}  // namespace kesta

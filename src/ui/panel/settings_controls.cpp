#include "ui/panel/settings_controls.h"

#include "kit/house/controls.h"
#include "kit/house/palette.h"
#include "kit/house/primitives.h"
#include "ui/controls/kesta_card.h"
#include "view/animation.h"
#include "view/controls.h"
#include "view/state.h"
#include "view/windows/application.h"

namespace ui {

using namespace view;
namespace House = house::House;

double segmentCornerRadius(double height, bool stacked) { return stacked ? 12 : 0.44 * height; }

namespace {

Animation quick() { return house::animation(house::OrrinvelMotion::quick()); }
Animation standard() { return house::animation(house::OrrinvelMotion::standard()); }

View segmentLabel(const SegmentLook& o, bool selected, bool stacked) {
    const FontWeight weight = selected ? FontWeight::semibold : FontWeight::medium;
    std::vector<View> parts;
    if (o.symbol)
        parts.push_back(Symbol(*o.symbol, {.pointSize = stacked ? 15.0 : 13.0, .weight = FontWeight::medium}));
    parts.push_back(Text(o.title).font(Font::system(stacked ? 11 : 13, weight)));
    View content = stacked ? VStack(VStackOptions{.spacing = 3}, std::move(parts))
                           : HStack(HStackOptions{.spacing = 6}, std::move(parts));
    return content.foregroundStyle(selected ? ColorValue(Color::white()) : House::ink())
        .opacity(selected || !o.unavailable ? 1 : 0.35)
        .lineLimit(1);
}

}  // namespace

View KestaSegmentedView(std::vector<SegmentLook> options, std::optional<int> selected, double height, bool stacked,
                        std::function<void(int)> choose) {
    const double r = segmentCornerRadius(height, stacked);
    return StatefulView<std::optional<int>>(
        "KestaSegmented", std::nullopt, [=](State<std::optional<int>> hovered, const Environment& env) {
            std::vector<View> segments;
            for (int i = 0; i < int(options.size()); ++i) {
                const SegmentLook& o = options[size_t(i)];
                const bool isSelected = selected == i;
                const bool washed = !o.unavailable && hovered() == i && !isSelected;
                View label = segmentLabel(o, isSelected, stacked)
                                 .frame({.maxWidth = infinity})
                                 .frame({.height = height})
                                 .background(washed ? View(RoundedRectangle(r).fill(House::wash())) : EmptyView())
                                 .contentShape(Shape::roundedRectangle(r));
                const bool available = !o.unavailable;
                View button = Button(label,
                                     [available, choose, i] {
                                         if (!available) return;
                                         withAnimation(standard(), [&] { choose(i); });
                                     },
                                     {.style = [](const ButtonConfiguration& c, const Environment&) { return c.label; },
                                      .accessibilityLabel = o.title});
                button = button.accessibilityHint(o.unavailable.value_or(""));
                if (isSelected) button = button.accessibilityAddTraits("selected");
                button = onHover(button, [hovered, i](bool in) {
                    if (in) hovered.set(i);
                    else if (hovered() == i) hovered.set(std::nullopt);
                });
                // The tooltip without help(): the hint stays the reason alone.
                const std::string tip = o.unavailable.value_or(o.title);
                button = withInput(button, {.hover = [tip](bool in) { Application::shared().hoverTooltip(tip, in); }});
                segments.push_back(button.id("segment." + std::to_string(i)));
            }
            View pill = RoundedRectangle(r).fill(House::accent()).shadow(House::accentShade(), 5, 0, 4);
            View pills = house::SegmentPill(int(options.size()), selected.value_or(0), 4, pill)
                             .opacity(env.isEnabled ? 1 : 0.5)
                             .id("segment.pill");
            View row = HStack(HStackOptions{.spacing = 4}, std::move(segments)).background(pills).padding(4);
            row = animation(row, quick(), hovered() ? std::to_string(*hovered()) : std::string("none"));
            row = animation(row, standard(), double(selected.value_or(0)));
            return house::houseModule(row, r + 4, false, false);
        });
}

View SettingModule(std::string symbol, std::string title, std::optional<std::string> detail,
                   std::optional<std::string> value, View control) {
    std::vector<View> texts{Text(title).font(Font::system(13, FontWeight::semibold)).id("module.title")};
    if (detail)
        texts.push_back(contentTransition(Text(*detail)
                                              .font(Font::system(12))
                                              .foregroundStyle(House::inkSoft())
                                              .fixedSize(false, true),
                                          *detail)
                            .id("module.detail"));
    std::vector<View> header{
        ZStack(Alignment::center(), Circle().fill(House::hairline()),
               Symbol(symbol, {.pointSize = 15, .weight = FontWeight::medium}))
            .frame(34, 34),
        VStack(VStackOptions{.spacing = 1, .alignment = HAlign::leading}, std::move(texts))
            .frame({.maxWidth = infinity, .alignment = Alignment::leading()})};
    if (value)
        header.push_back(contentTransition(Text(*value)
                                               .font(Font::system(13, FontWeight::medium).monospacedDigit())
                                               .foregroundStyle(House::inkSoft()),
                                           *value, ContentTransition::numericRoll)
                             .id("module.value"));
    View body = VStack(VStackOptions{.spacing = 12, .alignment = HAlign::leading},
                       HStack(HStackOptions{.spacing = 12}, std::move(header)).id("module.header"),
                       control.id("module.control"))
                    .padding(EdgeInsets{13, 12, 13, 14});
    return kestaCard(body, 12);
}

double wholePoints(double value) { return rounded(value); }

View PointsSlider(std::string title, double value, double lo, double hi, std::string low, std::string high,
                  std::function<void(double)> set) {
    auto end = [](const std::string& name) {
        return Symbol(name, {.pointSize = 11, .weight = FontWeight::semibold})
            .foregroundStyle(House::inkSoft())
            .accessibilityHidden(true);
    };
    house::HouseSlider slider{.title = title,
                              .value = Binding<double>{[value] { return value; },
                                                       [set](double v) {
                                                           if (set) set(wholePoints(v));
                                                       }},
                              .lo = lo,
                              .hi = hi,
                              .knob = 22};
    return HStack(HStackOptions{.spacing = 10}, end(low), house::HouseSliderControl(slider).id("points.slider"),
                  end(high));
}

}  // namespace ui

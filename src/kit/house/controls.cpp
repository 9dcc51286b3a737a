#include "kit/house/controls.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "view/format.h"
#include "view/input.h"
#include "view/state.h"
#include "view/symbols.h"

namespace house {

using namespace view;

view::Animation animation(const Spring& s) {
    return Animation::spring(s.response, s.dampingFraction, s.blendDuration);
}

View HouseSwitchControl(HouseSwitch s) {
    bool on = s.isOn();
    return onTapGesture(view::animation(s.body(), animation(HouseSwitch::animation()), on),
                        [s] { withAnimation(animation(HouseSwitch::animation()), [&] { s.toggle(); }); });
}

View HouseSliderControl(HouseSlider s) {
    return StatefulView<double>("HouseSliderControl", 0.0, [s](State<double> width, const Environment& env) {
        bool enabled = env.isEnabled;
        View v = withInput(s.body(), {.press = [s, width, enabled](bool) {},
                                      .drag = DragGesture{.minimumDistance = 0,
                                                          .onChanged =
                                                              [s, width, enabled](const DragValue& d) {
                                                                  s.drag(d.location.x, width(), enabled);
                                                              },
                                                          .onEnded = {}}});
        return onSizeChange(v, [width](Size size) { width.set(size.width); });
    });
}

View ButtonLabelFit(View label, std::optional<double> minWidth) {
    if (!minWidth) return label;
    double m = *minWidth >= 0 ? *minWidth : 0;  // NaN compares false: 0
    return label.lineLimit(1).fixedSize().frame({.minWidth = m}).fixedSize();
}

View PillLabel(std::string symbol, std::string title) {
    return HStack({.spacing = 6},
                  Symbol(std::move(symbol), {.pointSize = 12, .weight = FontWeight::semibold}),
                  Text(std::move(title)).font(Font::system(13)));
}

View PillButtonStyle::body(const ButtonConfiguration& c, const Environment& env) const {
    const bool hovering = c.isHovering && env.isEnabled;
    View label = c.label.font(Font::system(13, prominent ? FontWeight::semibold : FontWeight::regular));
    label = ButtonLabelFit(label, minWidth ? std::optional<double>(*minWidth - 24) : std::nullopt);
    label = label.foregroundStyle(prominent ? ColorValue(Color::white()) : House::ink())
                .padding(EdgeInsets{0, 11, 0, 13})
                .frame({.height = 30});
    Shape capsule = Shape::capsule(CornerStyle::continuous);
    View back;
    if (prominent) {
        double shift = c.isPressed ? -0.08 : (hovering ? 0.04 : 0);
        back = ZStack(Alignment::center(), ShapeView(capsule).fill(House::accent()),
                      TopEdgeHighlight(capsule, ColorValue(Color::white(0.28))))
                   .brightness(shift)
                   .shadow(House::accentShade(), 5, 0, 4);
    } else {
        back = HouseModule(capsule, hovering, c.isPressed, true);
    }
    View pill = label.background(back).contentShape(capsule).opacity(env.isEnabled ? 1.0 : 0.45);
    return view::animation(pill, animation(OrrinvelMotion::quick()), hovering);
}

ButtonStyle PillButtonStyle::style() const {
    PillButtonStyle self = *this;
    return [self](const ButtonConfiguration& c, const Environment& env) { return self.body(c, env); };
}

namespace {

class SegmentPillNode : public Node {
  public:
    SegmentPillNode(int count, int index, double spacing, View pill)
        : count_(count), index_(index), spacing_(spacing), pill_(std::move(pill)) {}
    std::string_view typeName() const override { return "SegmentPill"; }
    std::vector<View> childViews(const Environment&) const override { return {pill_}; }
    Size sizeThatFits(Proposal p, Element&) const override {
        return {p.width.value_or(10), p.height.value_or(10)};
    }
    double slotWidth(double width) const {
        return (width - std::max(count_ - 1, 0) * spacing_) / std::max(count_, 1);
    }
    void placeChildren(Rect f, Element& e) const override {
        double w = slotWidth(f.width());
        Size s{std::max(w, 0.0), f.height()};
        Element* c = e.child(0);
        Size fit = c->measure(Proposal::of(s));
        double x = f.minX() + (w + spacing_) * index_;
        c->place({x + (s.width - fit.width) / 2, f.minY() + (s.height - fit.height) / 2, fit.width, fit.height});
    }
    // The pill takes no hits.
    const Element* hitTest(const Element&, Point) const override { return nullptr; }
    std::string dumpProperties(const Element& e) const override {
        return fmt::format("count={} index={} slot={}", count_, index_, formatNumber(slotWidth(e.frame.width())));
    }

  private:
    int count_, index_;
    double spacing_;
    View pill_;
};

}  // namespace

View SegmentPill(int count, int index, double spacing, View pill) {
    View v(std::make_shared<SegmentPillNode>(count, index, spacing, std::move(pill)));
    return view::animation(v, animation(OrrinvelMotion::standard()), static_cast<double>(index));
}

int selectedIndex(const std::vector<SegmentOption>& options, const std::string& selection) {
    for (size_t i = 0; i < options.size(); ++i)
        if (options[i].value == selection) return static_cast<int>(i);
    return 0;
}

View HouseSegmented(Binding<std::string> selection, std::vector<SegmentOption> options, double height,
                    std::function<void(std::optional<std::string>)> onHoverChange) {
    using Hovered = std::optional<std::string>;
    return StatefulView<Hovered>("HouseSegmented", Hovered{}, [=](State<Hovered> hovered, const Environment&) {
        const std::string current = selection();
        const double r = height * 0.44;
        Shape segmentShape = Shape::roundedRectangle(r, CornerStyle::continuous);
        std::vector<View> segments;
        for (const auto& o : options) {
            const bool selected = o.value == current;
            std::vector<View> parts;
            if (o.symbol) parts.push_back(Symbol(*o.symbol, {.pointSize = 13, .weight = FontWeight::medium}));
            parts.push_back(Text(o.title).font(Font::system(13, selected ? FontWeight::semibold : FontWeight::medium)));
            View label = HStack({.spacing = 6}, parts)
                             .lineLimit(1)
                             .foregroundStyle(selected ? ColorValue(Color::white()) : House::ink())
                             .frame({.height = height, .maxWidth = infinity});
            if (hovered() == o.value && !selected)
                label = label.background(ShapeView(segmentShape).fill(House::wash()));
            std::string value = o.value;
            auto setHover = [hovered, onHoverChange](Hovered next) {
                if (hovered() == next) return;
                hovered.set(next);
                if (onHoverChange) onHoverChange(next);
            };
            View seg = withInput(label.contentShape(segmentShape),
                                 {.hover = [value, hovered, setHover](bool in) {
                                      if (in) setHover(value);
                                      else if (hovered() == value) setHover(std::nullopt);
                                  },
                                  .tap = [selection, value] {
                                      withAnimation(animation(OrrinvelMotion::standard()), [&] { selection = value; });
                                  }});
            seg = seg.accessibilityElement(View::AXChildren::combine);
            if (selected) seg = seg.accessibilityAddTraits("selected");
            segments.push_back(seg.id("segment:" + o.value));
        }
        View pill = ShapeView(segmentShape).fill(House::accent()).shadow(House::accentShade(), 5, 0, 4);
        View row = HStack({.spacing = 4}, segments)
                       .background(SegmentPill(static_cast<int>(options.size()),
                                               selectedIndex(options, current), 4, pill));
        return view::animation(houseModule(row.padding(4), r + 4, false, true),
                               animation(OrrinvelMotion::quick()), hovered().value_or(""));
    });
}

Menu popupMenu(Binding<std::string> selection, const std::vector<PopupOption>& options) {
    Menu m;
    const std::string current = selection();
    for (const auto& o : options) {
        std::string value = o.value;
        m.items.push_back({.title = o.title, .checked = o.value == current, .action = [selection, value] {
                               withAnimation(animation(OrrinvelMotion::standard()), [&] { selection = value; });
                           }});
    }
    return m;
}

View PopupPill(Binding<std::string> selection, std::vector<PopupOption> options,
               std::function<void(const Menu&)> openMenu) {
    return StatefulView<bool>("PopupPill", false, [=](State<bool> hovering, const Environment&) {
        std::string title;
        for (const auto& o : options)
            if (o.value == selection()) {
                title = o.title;
                break;
            }
        Shape capsule = Shape::capsule(CornerStyle::continuous);
        View row = HStack({.spacing = 7}, contentTransition(Text(title).font(Font::system(13)), "title:" + title),
                          Symbol("chevron.up.chevron.down", {.pointSize = 9, .weight = FontWeight::bold})
                              .foregroundStyle(House::inkSoft()))
                       .foregroundStyle(House::ink())
                       .padding(EdgeInsets{0, 14, 0, 12})
                       .frame({.height = 30})
                       .fixedSize()
                       .background(HouseModule(capsule, hovering(), false, false))
                       .contentShape(capsule);
        View v = withInput(row, {.hover = [hovering](bool in) { hovering.set(in); },
                                 .tap = [selection, options, openMenu] {
                                     if (openMenu) openMenu(popupMenu(selection, options));
                                 }});
        return view::animation(v, animation(OrrinvelMotion::quick()), hovering());
    });
}

std::string tileStatus(bool on, const std::optional<std::string>& detail) {
    std::string s = on ? "On" : "Off";
    if (detail) s += " \u00B7 " + *detail;
    return s;
}

View HouseTile(std::string title, std::string symbol, std::optional<std::string> detail, Binding<bool> isOn) {
    return StatefulView<bool>("HouseTile", false, [=](State<bool> hovering, const Environment&) {
        const bool on = isOn();
        View icon = Symbol(symbol, {.pointSize = 15, .weight = FontWeight::medium})
                        .foregroundStyle(on ? ColorValue(Color::white()) : House::ink())
                        .frame(34, 34)
                        .background(Circle().fill(on ? House::accent() : House::hairline()));
        View text = VStack({.spacing = 1, .alignment = HAlign::leading},
                           Text(title).font(Font::system(13, FontWeight::semibold)).lineLimit(2),
                           contentTransition(Text(tileStatus(on, detail))
                                                 .font(Font::system(12))
                                                 .foregroundStyle(House::inkSoft())
                                                 .lineLimit(2),
                                             on ? "on" : "off"))
                        .frame({.maxWidth = infinity, .alignment = Alignment::leading()});
        Shape shape = Shape::roundedRectangle(21, CornerStyle::continuous);
        View tile = HStack({.spacing = 12}, icon, text)
                        .padding(12)
                        .frame({.maxWidth = infinity, .minHeight = 64})
                        .background(HouseModule(shape, hovering(), false, true))
                        .contentShape(shape);
        View v = withInput(tile, {.hover = [hovering](bool in) { hovering.set(in); },
                                  .tap = [isOn] {
                                      withAnimation(animation(OrrinvelMotion::quick()), [&] { isOn = !isOn(); });
                                  }});
        return view::animation(v, animation(OrrinvelMotion::quick()), std::string(on ? "1" : "0") + (hovering() ? "h" : ""))
            .accessibilityElement(View::AXChildren::ignore)
            .accessibilityLabel(title)
            .accessibilityValue(on ? "On" : "Off")
            .accessibilityAddTraits("toggle");
    });
}

}  // namespace house

#include "kit/house/settings_pages.h"

#include "kit/house/edge_scroll.h"
#include "kit/house/environment_keys.h"
#include "kit/house/palette.h"
#include "kit/house/primitives.h"
#include "view/animation.h"

namespace house {

using namespace view;

namespace {

constexpr double kPanelRadius = 24;

View pageTitle(std::string title) {
    return Text(std::move(title)).font(Font::system(18, FontWeight::bold)).tracking(-0.2);
}

View pageSubtitle(std::string subtitle) {
    return Text(std::move(subtitle)).font(Font::system(12)).foregroundStyle(House::inkSoft());
}

}  // namespace

bool isEmptyView(const View& v) {
    return !v.node() || v.node()->typeName() == "EmptyView";
}

View ColumnHeader(std::string title, std::string subtitle) {
    std::string key = subtitle;
    View sub = contentTransition(pageSubtitle(std::move(subtitle)), std::move(key),
                                 ContentTransition::crossFade);
    return VStack({.spacing = 1, .alignment = HAlign::leading}, pageTitle(std::move(title)), sub)
        .padding(EdgeInsets{0, 10, 2, 10})
        .frame({.height = 52, .alignment = Alignment::bottomLeading()});
}

View ColumnPage(std::string title, std::string subtitle, std::vector<View> content) {
    return EdgeScroll(ScrollIndicators::never,
                      VStack({.spacing = 0, .alignment = HAlign::leading}, std::move(content)),
                      ColumnHeader(std::move(title), std::move(subtitle)).padding(Edge::top, 10));
}

View InspectorHeader(std::string title, std::string subtitle, View trailing) {
    std::vector<View> row;
    row.push_back(VStack({.spacing = 1, .alignment = HAlign::leading},
                         pageTitle(std::move(title)).lineLimit(1),
                         pageSubtitle(std::move(subtitle)).lineLimit(1))
                      .frame({.maxWidth = infinity, .alignment = Alignment::leading()}));
    if (!isEmptyView(trailing)) row.push_back(trailing.fixedSize());
    return HStack({.spacing = 12, .alignment = VAlign::center}, std::move(row))
        .padding(EdgeInsets{0, 10, 0, 2})
        .frame({.height = 42, .alignment = Alignment::center()});
}

View InspectorPage(std::string title, std::string subtitle, std::vector<View> content) {
    return InspectorPage(std::move(title), std::move(subtitle), std::move(content), EmptyView(),
                         EmptyView());
}

View InspectorPage(std::string title, std::string subtitle, std::vector<View> content,
                   View trailing) {
    return InspectorPage(std::move(title), std::move(subtitle), std::move(content),
                         std::move(trailing), EmptyView());
}

View InspectorPage(std::string title, std::string subtitle, std::vector<View> content,
                   View trailing, View bar) {
    View stack = VStack({.spacing = 10, .alignment = HAlign::leading}, std::move(content))
                     .environment(moduleStackSpacing, 10.0)
                     .padding(EdgeInsets{8, 10, 0, 10});
    std::vector<View> top{
        InspectorHeader(std::move(title), std::move(subtitle), std::move(trailing))};
    if (!isEmptyView(bar)) top.push_back(std::move(bar));
    View pinned = VStack({.spacing = 8, .alignment = HAlign::leading}, std::move(top))
                      .padding(EdgeInsets{10, 10, 0, 10});
    return EdgeScroll(ScrollIndicators::automatic, stack, pinned);
}

View InspectorPanel(View content) {
    Shape shape = Shape::roundedRectangle(kPanelRadius, CornerStyle::continuous);
    // Rounded at the top and bottom; the middle of the sides lets overflow through.
    View mask =
        ZStack(Alignment::center(), ShapeView(shape).fill(ColorValue(Color::black())),
               Rectangle()
                   .fill(ColorValue(Color::black()))
                   .padding(EdgeInsets{kPanelRadius, -kPanelRadius, kPanelRadius, -kPanelRadius}));
    ColorValue shadow = House::dynamicColor(Color::rgb255(8, 24, 72, 0.14), Color::black(0.30));
    View rim = ZStack(Alignment::center(), TopEdgeHighlight(shape, House::frostHigh()),
                      ShapeView(shape).strokeBorder(House::frost(), 0.5),
                      ShapeView(shape.inset(-0.5)).stroke(House::navy(), 0.5))
                   .allowsHitTesting(false);
    return content
        .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top()})
        .mask(mask)
        .background(ShapeView(shape).fill(House::canvas()).shadow(shadow, 16, 0, 12))
        .overlay(rim);
}

}  // namespace house

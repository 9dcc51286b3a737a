#include "kit/house/edge_scroll.h"

#include <cmath>

#include <fmt/format.h>

#include "view/format.h"
#include "view/state.h"

namespace house {

using namespace view;

namespace {

class SoftEdgeBlurNode : public Node {
  public:
    SoftEdgeBlurNode(VerticalEdge edge, double radius) : edge_(edge), radius_(radius) {}
    std::string_view typeName() const override { return "SoftEdgeBlur"; }
    Size sizeThatFits(Proposal p, Element&) const override { return {p.width.value_or(0), p.height.value_or(0)}; }
    const Element* hitTest(const Element&, Point) const override { return nullptr; }
    std::string dumpProperties(const Element&) const override {
        return fmt::format("edge={} radius={}", edge_ == VerticalEdge::top ? "top" : "bottom", formatNumber(radius_));
    }

  private:
    VerticalEdge edge_;
    double radius_;
};

constexpr double kBottomEdge = 16;

}  // namespace

View SoftEdgeBlur(VerticalEdge edge, double radius) {
    return View(std::make_shared<SoftEdgeBlurNode>(edge, radius));
}

std::array<std::uint8_t, 64> softEdgeMask(VerticalEdge edge) {
    std::array<std::uint8_t, 64> column{};
    for (int row = 0; row < 64; ++row) {
        // A gradient from opaque at the named edge to clear at the other, sampled
        // at the pixel centres.
        double t = (row + 0.5) / 64;
        if (edge == VerticalEdge::bottom) t = 1 - t;
        column[static_cast<size_t>(row)] = static_cast<std::uint8_t>(std::lround(255 * (1 - t)));
    }
    return column;
}

void SoftEdgeBlurView::configure(VerticalEdge edge, double radius) {
    if (edge == edge_ && radius == radius_ && hasBackdrop_ && filterBuilt_) return;
    edge_ = edge;
    radius_ = radius;
    if (!hasBackdrop_ || !hasFilter_) return;
    ++builds_;
    filterBuilt_ = true;
}

View EdgeScroll(ScrollIndicators indicators, View content, View bar) {
    return StatefulView<double>("EdgeScroll", 0.0, [=](State<double> barHeight, const Environment&) {
        const double top = barHeight();
        const bool shows = indicators == ScrollIndicators::automatic || indicators == ScrollIndicators::visible;
        View scroll = ScrollView({.showsIndicators = shows,
                                  .contentMargins = {top, 0, kBottomEdge, 0},
                                  .clipsContent = false},
                                 content);
        ColorValue faint(Color::black(0.3)), solid(Color::black());
        View mask = VStack({.spacing = 0},
                           Rectangle().fill(Gradient::linear({{faint, 0}, {solid, 1}}, {0.5, 0}, {0.5, 1})).frame({.height = top}),
                           ColorFill(solid),
                           Rectangle()
                               .fill(Gradient::linear({{solid, 0}, {faint, 1}}, {0.5, 0}, {0.5, 1}))
                               .frame({.height = kBottomEdge}))
                        .padding(EdgeInsets{0, -24, 0, -24});
        View measuredBar = onSizeChange(bar.frame({.maxWidth = infinity, .alignment = Alignment::leading()}),
                                        [barHeight](Size s) { barHeight.set(s.height); });
        return scroll.mask(mask)
            .overlay(SoftEdgeBlur(VerticalEdge::top, 10).frame({.height = top}).allowsHitTesting(false),
                     Alignment::top())
            .overlay(SoftEdgeBlur(VerticalEdge::bottom, 6).frame({.height = kBottomEdge}).allowsHitTesting(false),
                     Alignment::bottom())
            .overlay(measuredBar, Alignment::top());
    });
}

}  // namespace house

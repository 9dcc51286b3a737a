#pragma once
// The settings pages' scroll container: content scrolling under a pinned bar,
// inset by the bar's measured height, faded to 30 % under the bar and along the
// bottom 16 points, with a soft progressive blur over both edges that takes no
// hits.

#include <array>
#include <cstdint>

#include "view/view.h"

namespace house {

enum class ScrollIndicators { automatic, visible, hidden, never };
enum class VerticalEdge { top, bottom };

view::View EdgeScroll(ScrollIndicators indicators, view::View content, view::View bar);

// The blur along one edge: full strength at `edge`, none at the opposite one.
// This system has no backdrop layer to blur what lies behind a view, so the blur
// lays out and takes no hits but draws nothing; the dump shows its edge and radius.
view::View SoftEdgeBlur(VerticalEdge edge, double radius);

// The blur's mask: one column of 64 alpha values, opaque at `edge` and clear at
// the opposite one.
std::array<std::uint8_t, 64> softEdgeMask(VerticalEdge edge);

// The state of one blur surface: its filter is rebuilt only when the edge or the
// radius change, or while it has none yet.
class SoftEdgeBlurView {
  public:
    // `hasBackdrop`/`hasFilter`: whether the system offers the backdrop layer and
    // the variable blur (this one does not).
    explicit SoftEdgeBlurView(bool hasBackdrop = false, bool hasFilter = false)
        : hasBackdrop_(hasBackdrop), hasFilter_(hasFilter) {}
    void configure(VerticalEdge edge, double radius);
    VerticalEdge edge() const { return edge_; }
    double radius() const { return radius_; }
    bool hasFilter() const { return filterBuilt_; }
    int filterBuilds() const { return builds_; }

  private:
    bool hasBackdrop_, hasFilter_;
    VerticalEdge edge_ = VerticalEdge::top;
    double radius_ = 0;
    bool filterBuilt_ = false;
    int builds_ = 0;
};

}  // namespace house

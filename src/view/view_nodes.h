#pragma once
// What the nodes of the view tree share across the files that define them:
// alignment, the base of single-child nodes, the one empty node, wrapping a node
// as a view. Only the view tree's own sources include it.

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "view/input.h"
#include "view/view.h"

namespace view::nodes {

inline double alignOffset(HAlign a, double outer, double inner) {
    switch (a) {
        case HAlign::leading:
            return 0;
        case HAlign::center:
            return (outer - inner) / 2;
        case HAlign::trailing:
            return outer - inner;
    }
    return 0;
}
inline double alignOffset(VAlign a, double outer, double inner) {
    switch (a) {
        case VAlign::top:
            return 0;
        case VAlign::center:
        case VAlign::firstTextBaseline:
            return (outer - inner) / 2;
        case VAlign::bottom:
            return outer - inner;
    }
    return 0;
}

inline Rect aligned(Rect outer, Size inner, Alignment a) {
    return {outer.minX() + alignOffset(a.horizontal, outer.width(), inner.width),
            outer.minY() + alignOffset(a.vertical, outer.height(), inner.height), inner.width,
            inner.height};
}

inline double orTen(std::optional<double> v) {
    return v ? (std::isinf(*v) ? 10 : *v) : 10;
}

// Base of nodes with exactly one child.
class SingleChild : public Node {
  public:
    explicit SingleChild(View child) : child_(std::move(child)) {}
    std::vector<View> childViews(const Environment&) const override { return {child_}; }
    const View& child() const { return child_; }

  private:
    View child_;
};

// The size of content of this aspect ratio fitted to or filling a proposal.
inline Size aspectSize(double ratio, ContentMode mode, Proposal p, Size ideal) {
    bool hw = p.width && !std::isinf(*p.width), hh = p.height && !std::isinf(*p.height);
    if (hw && hh) {
        double w = *p.width, h = *p.height;
        bool widthLimits = w / ratio <= h;
        if ((mode == ContentMode::fit) == widthLimits) return {w, w / ratio};
        return {h * ratio, h};
    }
    if (hw) return {*p.width, *p.width / ratio};
    if (hh) return {*p.height * ratio, *p.height};
    return ideal;
}

// The node every empty view shares: elements and placeholders make many.
const std::shared_ptr<const Node>& sharedEmptyNode();

inline View wrap(std::shared_ptr<const Node> n) {
    return View(std::move(n));
}

// Scroll views, for the host's routing of scroll input, keys and focus.
bool isScrollView(const Element& e);
// Moves the content of the scroll view `e` by `delta`; true when it moved (a
// view at the end it is pushed towards leaves the step to the views around it).
bool scrollBy(const Element& e, const ScrollDelta& delta);
// Page Up, Page Down, Home and End; true when taken.
bool scrollByKey(const Element& e, std::uint16_t keyCode);
// Scrolls `e` as little as it can so that `target` (host coordinates) is in
// sight; the target where it shows after the next layout.
Rect scrollToShow(const Element& e, Rect target);

}  // namespace view::nodes

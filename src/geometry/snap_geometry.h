#pragma once
// The small coordinate and screen-lookup operations that the calculator, the engine, the
// drag snapper and the layouts share.

#include <array>
#include <cstddef>
#include <optional>
#include <ostream>
#include <span>
#include <vector>

#include "geometry/gap.h"
#include "geometry/snap_screen.h"
#include "platform/geometry.h"

namespace kesta {

struct SnapGeometry {
    // The screens before and after one screen in reading order.
    struct Neighbours {
        int previous = 0;
        int next = 0;
        friend bool operator==(const Neighbours&, const Neighbours&) = default;
    };

    // Insets the rectangle by the gap on the given dimensions, then gives half a gap back
    // on the inner edges, so that two neighbouring windows end one whole gap apart while
    // the outer edges keep a whole gap. A gap larger than the rectangle gives the null
    // rectangle (the platform's inset rule); callers treat that as nothing to place.
    static platform::Rect applyGap(const platform::Rect& rect, GapDimension dimensions,
                                   GapEdges innerEdges, double gap);

    // Converts between bottom-left and top-left screen coordinates; `height` is the
    // primary screen's height (the largest y of the first screen's frame). Its own inverse.
    static platform::Rect flipped(const platform::Rect& rect, double height);
    static platform::Point flippedPoint(platform::Point point, double height);

    // The screen that holds the rectangle: the first whose frame contains it wholly, else
    // the one sharing the largest part of it, else 0 (also for no screens).
    static int screenIndex(std::span<const SnapScreen> screens, const platform::Rect& rect);
    // The first screen whose frame contains the point, edges included.
    static std::optional<int> screenIndexContaining(std::span<const SnapScreen> screens,
                                                    platform::Point point);

    // Screen indices, stably sorted top to bottom, then left to right among screens that
    // share some height.
    static std::vector<int> readingOrder(std::span<const SnapScreen> screens);
    // The previous and next screen in reading order, wrapping around; none for fewer than
    // two screens or an invalid index among three or more.
    static std::optional<Neighbours> neighbours(int current, std::span<const SnapScreen> screens);

    // Whether screen a comes before screen b in reading order.
    static bool readsBefore(const platform::Rect& a, const platform::Rect& b);
    // Writes the reading order into `out` (of the screens' count) without allocating.
    static void readingOrderInto(std::span<const SnapScreen> screens, std::span<int> out);
};

// The reading order of a list of screens, held inline for the usual handful of screens so
// that the calculator does not allocate.
class ScreenOrder {
  public:
    explicit ScreenOrder(std::span<const SnapScreen> screens);
    ScreenOrder(const ScreenOrder&) = delete;
    ScreenOrder& operator=(const ScreenOrder&) = delete;

    std::span<const int> indices() const { return order_; }
    // Position of a screen index in the order, or none.
    std::optional<std::size_t> position(int index) const;

  private:
    static constexpr std::size_t kInline = 16;
    std::array<int, kInline> inline_{};
    std::vector<int> heap_;
    std::span<int> order_;
};

std::ostream& operator<<(std::ostream& os, const SnapGeometry::Neighbours& n);

}  // namespace kesta

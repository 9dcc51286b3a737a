#pragma once
// On which dimensions and which sides a placed window keeps the configured gap.
// Both sets encode as their raw number.

#include <ostream>

#include "geometry/option_set.h"

namespace kesta {

struct GapDimension : OptionSet<GapDimension, int> {
    using OptionSet::OptionSet;
    static const GapDimension horizontal;  // 1
    static const GapDimension vertical;    // 2
    static const GapDimension both;        // 3
};

inline constexpr GapDimension GapDimension::horizontal{1};
inline constexpr GapDimension GapDimension::vertical{2};
inline constexpr GapDimension GapDimension::both{3};

// Edges that face a neighbouring window. Top and bottom are meant in bottom-left screen
// coordinates: top is the edge with the larger y.
struct GapEdges : OptionSet<GapEdges, int> {
    using OptionSet::OptionSet;
    static const GapEdges left;    // 1
    static const GapEdges right;   // 2
    static const GapEdges top;     // 4
    static const GapEdges bottom;  // 8
    static const GapEdges all;     // 15
};

inline constexpr GapEdges GapEdges::left{1};
inline constexpr GapEdges GapEdges::right{2};
inline constexpr GapEdges GapEdges::top{4};
inline constexpr GapEdges GapEdges::bottom{8};
inline constexpr GapEdges GapEdges::all{15};

inline std::ostream& operator<<(std::ostream& os, GapDimension d) {
    return os << "GapDimension(" << d.rawValue() << ")";
}
inline std::ostream& operator<<(std::ostream& os, GapEdges e) {
    return os << "GapEdges(" << e.rawValue() << ")";
}

}  // namespace kesta

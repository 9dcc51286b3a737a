#pragma once
// One screen as the snap calculator sees it: its frame, the part the system leaves for
// windows, and the strips this program keeps free on top of that. The engine builds the
// list afresh whenever it needs one; everything here is a plain value.
//
// Coordinates: bottom-left origin of the primary screen, y growing upwards, in points.

#include <array>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "geometry/todo_strip.h"
#include "platform/geometry.h"

namespace kesta {

// The Stage Manager strip along the left or right side of a screen.
struct StageStrip {
    class Side {
      public:
        enum Value { left, right };

        constexpr Side(Value v) : value_(v) {}
        constexpr operator Value() const { return value_; }

        static std::optional<Side> parse(std::string_view raw);
        std::string_view rawValue() const;

      private:
        Value value_;
    };

    // The width every strip found on a screen is given.
    static constexpr double defaultSize = 190;

    Side side = Side::left;
    // Points; a value above 0 and below 1 is a share of the area's width.
    double size = defaultSize;

    friend bool operator==(const StageStrip&, const StageStrip&) = default;
};

// The bar of app icons that the sibling app Orrinvel Tessel keeps along one edge. The
// system's visible frame does not leave it out, so the usable area does.
struct TesselStrip {
    class Edge {
      public:
        enum Value { bottom, left, right };

        constexpr Edge(Value v) : value_(v) {}
        constexpr operator Value() const { return value_; }

        static const std::array<Edge, 3>& allCases();
        static std::optional<Edge> parse(std::string_view raw);
        std::string_view rawValue() const;

      private:
        Value value_;
    };

    Edge edge = Edge::bottom;
    // How far the bar reaches into the screen from that edge of the frame, in points.
    double inset = 0;

    friend bool operator==(const TesselStrip&, const TesselStrip&) = default;
};

// Which strips a caller keeps inside the usable area; by default every strip is taken out.
struct UsableAreaOptions {
    bool leavesStageStripIn = false;  // the calculator's `center`
    bool leavesTodoStripIn = false;   // the Todo keeper, for the strip's own band
};

struct SnapScreen {
    std::string id;  // the display's UUID text
    platform::Rect frame;
    platform::Rect visibleFrame;
    std::optional<StageStrip> stage;
    std::optional<TesselStrip> tessel;
    std::optional<TodoStrip> todo;  // on at most one screen

    // Wider than tall; a square screen is portrait.
    bool landscape() const;

    // The rectangle inside which windows are placed: the visible frame less the Tessel
    // bar, the Stage Manager strip and the Todo strip (gaps are the calculator's). Width
    // and height never go below zero, whatever the strips' settings.
    platform::Rect usableArea(UsableAreaOptions options = {}) const;

    friend bool operator==(const SnapScreen&, const SnapScreen&) = default;
};

std::ostream& operator<<(std::ostream& os, const StageStrip& s);
std::ostream& operator<<(std::ostream& os, const TesselStrip& s);
std::ostream& operator<<(std::ostream& os, const SnapScreen& s);

}  // namespace kesta

template <>
struct std::hash<kesta::StageStrip> {
    std::size_t operator()(const kesta::StageStrip& s) const;
};
template <>
struct std::hash<kesta::TesselStrip> {
    std::size_t operator()(const kesta::TesselStrip& s) const;
};
template <>
struct std::hash<kesta::SnapScreen> {
    std::size_t operator()(const kesta::SnapScreen& s) const;
};

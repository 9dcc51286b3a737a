#pragma once
// The size picker's grid model: the grid size and its stored text, cells, arrow keys,
// selections, the selection covering a window at the start, the rectangle of a selection,
// and the pick, which turns a selection into where the window goes. A selection whose
// cells coincide with a window action becomes that action, so that the snap history,
// titles and repeats apply to it.
//
// Coordinates: the screen space of SnapScreen (bottom-left origin, y up). Columns count from
// the area's left edge, rows from its top edge: row 0 is the top row.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "geometry/size_limits.h"
#include "geometry/snap_request.h"
#include "geometry/snap_screen.h"
#include "geometry/sub_action.h"
#include "geometry/window_action.h"
#include "platform/geometry.h"

namespace kesta {

struct GridSelection;
struct GridPick;

// How many cells the grid has across and down.
struct PickerGrid {
    // What clamping and parsing allow on each axis.
    static constexpr int sizeRangeMin = 1;
    static constexpr int sizeRangeMax = 24;

    int columns = 6;
    int rows = 4;

    static const PickerGrid defaultGrid;  // 6 × 4
    // The grids the shortcut settings offer, in order: 4×3, 6×4, 8×6, 12×8.
    static const std::array<PickerGrid, 4>& presets();

    // Reads the stored text ("6x4"; case, blanks and "×" tolerated); none unless exactly
    // two whole numbers in 1…24 remain.
    static std::optional<PickerGrid> fromStorageText(std::string_view text);
    // "6x4": the stored text and the grid's identity.
    std::string storageText() const;
    std::string id() const { return storageText(); }
    // "6 × 4".
    std::string title() const;
    int cellCount() const { return columns * rows; }

    // Each axis brought into 1…24.
    PickerGrid clamping() const;
    // On an area taller than wide, columns and rows swap (and are clamped); otherwise the
    // grid as it is, unclamped. A square area counts as landscape.
    PickerGrid oriented(const platform::Rect& area) const;

    // Where the selection sends a window on the screen at `screenIndex`; none when the
    // index is outside the list or the grid has no cells. `settings` gives the user's gap
    // and repeat mode and the calculator's share and step.
    std::optional<GridPick> pick(const GridSelection& selection, const platform::Rect& window,
                                 const SnapSettings& settings, std::span<const SnapScreen> screens,
                                 int screenIndex, const std::optional<SizeLimits>& limits,
                                 bool resizable) const;

    // {"columns": n, "rows": n}. Decoding applies no range check beyond refusing a grid
    // without cells (zero or negative counts): such a value is none.
    nlohmann::ordered_json toJson() const;
    static std::optional<PickerGrid> fromJson(const nlohmann::ordered_json& j);

    friend bool operator==(const PickerGrid&, const PickerGrid&) = default;
};

inline constexpr PickerGrid PickerGrid::defaultGrid{6, 4};

struct GridCell {
    int column = 0;  // 0 is the leftmost
    int row = 0;     // 0 is the top
    friend bool operator==(const GridCell&, const GridCell&) = default;
};

// The four arrow keys and the step each makes.
class GridKey {
  public:
    enum Value { left, right, up, down };

    constexpr GridKey(Value v) : value_(v) {}
    constexpr operator Value() const { return value_; }

    static const std::array<GridKey, 4>& allCases();
    static std::optional<GridKey> parse(std::string_view raw);
    std::string_view rawValue() const;
    int columnStep() const;
    int rowStep() const;

  private:
    Value value_;
};

// A rectangle of cells between two corners: the anchor stays while the selection is
// extended, the active corner moves. Either may lie on either side of the other.
struct GridSelection {
    GridCell anchor;
    GridCell active;

    static GridSelection single(GridCell cell) { return {cell, cell}; }
    static GridSelection whole(int columns, int rows) { return {{0, 0}, {columns - 1, rows - 1}}; }
    // The selection under a window at the start, anchored at its top-left cell; the
    // single cell (0, 0) for an empty area, a grid without cells or a null window.
    static GridSelection covering(int columns, int rows, const platform::Rect& window,
                                  const platform::Rect& area);

    int minColumn() const;
    int maxColumn() const;
    int minRow() const;
    int maxRow() const;
    int width() const { return maxColumn() - minColumn() + 1; }
    int height() const { return maxRow() - minRow() + 1; }
    // "3 × 2".
    std::string sizeText() const;
    bool contains(GridCell cell) const;

    // Both corners brought into the grid.
    GridSelection clamped(int columns, int rows) const;
    // Slides one cell, keeping its size; an axis that would leave the grid stays.
    GridSelection moved(GridKey key, int columns, int rows) const;
    // Moves the active corner only (shift held), kept inside the grid.
    GridSelection extended(GridKey key, int columns, int rows) const;

    friend bool operator==(const GridSelection&, const GridSelection&) = default;
};

// What a selection means on a screen.
struct GridPick {
    // Clamped into the oriented grid.
    GridSelection selection;
    // Where the window goes.
    platform::Rect rect;
    // Before size limits and fitting: the calculator's rectangle for an action pick, the
    // cells' rectangle with gaps for a cell pick.
    platform::Rect calculated;
    std::optional<WindowAction> action;
    std::optional<SubAction> subAction;
    // The action's title, or the selection's size text.
    std::string title;
    int screenIndex = 0;
    // The calculator's bounds for an action pick; the screen's usable area otherwise.
    platform::Rect bounds;

    friend bool operator==(const GridPick&, const GridPick&) = default;
};

// The grid geometry.
struct SizeGrid {
    // The actions a pick may become: the first thirty, leftHalf to almostMaximize.
    static std::span<const WindowAction> candidateActions();
    static constexpr double matchTolerance = 1.5;

    // The rectangle of the selection's cells (clamped into the grid) on the area. Inner
    // grid lines fall on whole coordinates; the outer ones are the area's own edges.
    static platform::Rect cellsRect(const GridSelection& selection, int columns, int rows,
                                    const platform::Rect& area);
    // The cell at fractions of the grid (0 at the left and top edges, 1 at the right and
    // bottom), clamped into the grid.
    static GridCell cellAt(int columns, int rows, double horizontal, double vertical);
    // The cell under a point of the area; (0, 0) for an empty area.
    static GridCell cellAtPoint(int columns, int rows, platform::Point point,
                                const platform::Rect& area);
};

std::ostream& operator<<(std::ostream& os, const PickerGrid& g);
std::ostream& operator<<(std::ostream& os, const GridCell& c);
std::ostream& operator<<(std::ostream& os, GridKey k);
std::ostream& operator<<(std::ostream& os, const GridSelection& s);
std::ostream& operator<<(std::ostream& os, const GridPick& p);

}  // namespace kesta

template <>
struct std::hash<kesta::PickerGrid> {
    std::size_t operator()(const kesta::PickerGrid& g) const;
};
template <>
struct std::hash<kesta::GridCell> {
    std::size_t operator()(const kesta::GridCell& c) const;
};
template <>
struct std::hash<kesta::GridSelection> {
    std::size_t operator()(const kesta::GridSelection& s) const;
};
template <>
struct std::hash<kesta::GridPick> {
    std::size_t operator()(const kesta::GridPick& p) const;
};

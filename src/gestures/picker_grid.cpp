#include "gestures/picker_grid.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "geometry/hashing.h"

namespace kesta {

using platform::Rect;
using platform::roundHalfAwayFromZero;

namespace {

constexpr std::string_view kTimes = "\u00D7";

// A double brought into lo…hi as an int; NaN gives lo. Keeps outside rectangles (a window
// far off the area, an odd fraction) from turning into undefined conversions.
int clampToInt(double v, int lo, int hi) {
    if (!(v >= lo)) return lo;
    if (v > hi) return hi;
    return static_cast<int>(v);
}

int clampInt(int v, int lo, int hi) {
    return std::min(std::max(v, lo), hi);
}

// A decimal integer with an optional leading sign and nothing else.
std::optional<long long> parseInteger(std::string_view token) {
    std::string_view digits = token;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    long long value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return negative ? -value : value;
}

// Tokens between the separators "x" and "×", empty ones dropped.
std::vector<std::string_view> splitAtSeparators(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t start = 0, i = 0;
    auto cut = [&](std::size_t end) {
        if (end > start) tokens.push_back(text.substr(start, end - start));
    };
    while (i < text.size()) {
        if (text[i] == 'x') {
            cut(i);
            start = i = i + 1;
        } else if (text.substr(i, kTimes.size()) == kTimes) {
            cut(i);
            start = i = i + kTimes.size();
        } else {
            ++i;
        }
    }
    cut(text.size());
    return tokens;
}

// Vertical grid line k of n across the area.
double lineX(const Rect& a, int k, int n) {
    if (k <= 0) return a.minX();
    if (k >= n) return a.minX() + a.width();
    return roundHalfAwayFromZero(a.minX() + a.width() * k / n);
}

// Distance of horizontal grid line k of n from the area's top.
double lineDepth(const Rect& a, int k, int n) {
    if (k <= 0) return 0;
    if (k >= n) return a.height();
    return roundHalfAwayFromZero(a.minY() + a.height() * k / n) - a.minY();
}

}  // namespace

const std::array<PickerGrid, 4>& PickerGrid::presets() {
    static constexpr std::array<PickerGrid, 4> grids = {PickerGrid{4, 3}, PickerGrid{6, 4},
                                                        PickerGrid{8, 6}, PickerGrid{12, 8}};
    return grids;
}

std::optional<PickerGrid> PickerGrid::fromStorageText(std::string_view text) {
    std::string cleaned;
    cleaned.reserve(text.size());
    for (char c : text) {
        if (c == ' ') continue;
        cleaned += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    std::vector<long long> numbers;
    for (std::string_view token : splitAtSeparators(cleaned)) {
        if (auto n = parseInteger(token)) numbers.push_back(*n);
    }
    if (numbers.size() != 2) return std::nullopt;
    for (long long n : numbers) {
        if (n < sizeRangeMin || n > sizeRangeMax) return std::nullopt;
    }
    return PickerGrid{static_cast<int>(numbers[0]), static_cast<int>(numbers[1])};
}

std::string PickerGrid::storageText() const {
    return std::to_string(columns) + "x" + std::to_string(rows);
}

std::string PickerGrid::title() const {
    return std::to_string(columns) + " " + std::string(kTimes) + " " + std::to_string(rows);
}

PickerGrid PickerGrid::clamping() const {
    return {clampInt(columns, sizeRangeMin, sizeRangeMax),
            clampInt(rows, sizeRangeMin, sizeRangeMax)};
}

PickerGrid PickerGrid::oriented(const Rect& area) const {
    const Rect a = area.standardized();
    if (a.height() > a.width()) {
        return PickerGrid{rows, columns}.clamping();
    }
    return *this;
}

nlohmann::ordered_json PickerGrid::toJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["columns"] = columns;
    j["rows"] = rows;
    return j;
}

std::optional<PickerGrid> PickerGrid::fromJson(const nlohmann::ordered_json& j) {
    if (!j.is_object()) return std::nullopt;
    auto count = [&](const char* key) -> std::optional<int> {
        auto it = j.find(key);
        if (it == j.end() || !it->is_number_integer()) return std::nullopt;
        // A grid without cells would divide by zero wherever cells are measured.
        if (it->is_number_unsigned()) {
            auto v = it->get<std::uint64_t>();
            if (v == 0 || v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
                return std::nullopt;
            }
            return static_cast<int>(v);
        }
        auto v = it->get<std::int64_t>();
        if (v <= 0 || v > std::numeric_limits<int>::max()) return std::nullopt;
        return static_cast<int>(v);
    };
    auto columns = count("columns");
    auto rows = count("rows");
    if (!columns || !rows) return std::nullopt;
    return PickerGrid{*columns, *rows};
}

const std::array<GridKey, 4>& GridKey::allCases() {
    static constexpr std::array<GridKey, 4> cases = {left, right, up, down};
    return cases;
}

std::optional<GridKey> GridKey::parse(std::string_view raw) {
    for (GridKey k : allCases()) {
        if (k.rawValue() == raw) return k;
    }
    return std::nullopt;
}

std::string_view GridKey::rawValue() const {
    static constexpr std::array<std::string_view, 4> raw = {"left", "right", "up", "down"};
    return raw[value_];
}

int GridKey::columnStep() const {
    static constexpr std::array<int, 4> steps = {-1, 1, 0, 0};
    return steps[value_];
}

int GridKey::rowStep() const {
    static constexpr std::array<int, 4> steps = {0, 0, -1, 1};
    return steps[value_];
}

int GridSelection::minColumn() const {
    return std::min(anchor.column, active.column);
}
int GridSelection::maxColumn() const {
    return std::max(anchor.column, active.column);
}
int GridSelection::minRow() const {
    return std::min(anchor.row, active.row);
}
int GridSelection::maxRow() const {
    return std::max(anchor.row, active.row);
}

std::string GridSelection::sizeText() const {
    return std::to_string(width()) + " " + std::string(kTimes) + " " + std::to_string(height());
}

bool GridSelection::contains(GridCell cell) const {
    return cell.column >= minColumn() && cell.column <= maxColumn() && cell.row >= minRow() &&
           cell.row <= maxRow();
}

GridSelection GridSelection::clamped(int columns, int rows) const {
    // Raised to 0 first, then lowered to the last index (so a grid without cells gives -1).
    auto column = [&](int c) { return std::min(std::max(c, 0), columns - 1); };
    auto row = [&](int r) { return std::min(std::max(r, 0), rows - 1); };
    return {{column(anchor.column), row(anchor.row)}, {column(active.column), row(active.row)}};
}

GridSelection GridSelection::moved(GridKey key, int columns, int rows) const {
    GridSelection s = *this;
    const int dc = key.columnStep(), dr = key.rowStep();
    if (!(minColumn() + dc < 0 || maxColumn() + dc > columns - 1)) {
        s.anchor.column += dc;
        s.active.column += dc;
    }
    if (!(minRow() + dr < 0 || maxRow() + dr > rows - 1)) {
        s.anchor.row += dr;
        s.active.row += dr;
    }
    return s;
}

GridSelection GridSelection::extended(GridKey key, int columns, int rows) const {
    GridSelection s = *this;
    s.active.column = std::min(std::max(active.column + key.columnStep(), 0), columns - 1);
    s.active.row = std::min(std::max(active.row + key.rowStep(), 0), rows - 1);
    return s;
}

GridSelection GridSelection::covering(int columns, int rows, const Rect& window, const Rect& area) {
    const Rect a = area.standardized();
    if (!(a.width() > 0) || !(a.height() > 0) || window.isNull() || columns < 1 || rows < 1) {
        return single({0, 0});
    }
    const Rect w = window.standardized();
    const double cw = a.width() / columns;
    const double ch = a.height() / rows;
    const double c0 = roundHalfAwayFromZero((w.minX() - a.minX()) / cw);
    const double c1 = roundHalfAwayFromZero((w.maxX() - a.minX()) / cw) - 1;
    const double r0 = roundHalfAwayFromZero((a.maxY() - w.maxY()) / ch);
    const double r1 = roundHalfAwayFromZero((a.maxY() - w.minY()) / ch) - 1;
    const int anchorColumn = clampToInt(c0, 0, columns - 1);
    const int anchorRow = clampToInt(r0, 0, rows - 1);
    const int activeColumn = clampToInt(c1, anchorColumn, columns - 1);
    const int activeRow = clampToInt(r1, anchorRow, rows - 1);
    return {{anchorColumn, anchorRow}, {activeColumn, activeRow}};
}

std::span<const WindowAction> SizeGrid::candidateActions() {
    static constexpr std::size_t count = 30;
    return std::span<const WindowAction>(WindowAction::allCases().data(), count);
}

Rect SizeGrid::cellsRect(const GridSelection& selection, int columns, int rows, const Rect& area) {
    const Rect a = area.standardized();
    const GridSelection s = selection.clamped(columns, rows);
    const double x0 = lineX(a, s.minColumn(), columns);
    const double x1 = lineX(a, s.maxColumn() + 1, columns);
    const double d0 = lineDepth(a, s.minRow(), rows);
    const double d1 = lineDepth(a, s.maxRow() + 1, rows);
    return Rect{x0, a.maxY() - d1, x1 - x0, d1 - d0};
}

GridCell SizeGrid::cellAt(int columns, int rows, double horizontal, double vertical) {
    const int lastColumn = std::max(columns - 1, 0);
    const int lastRow = std::max(rows - 1, 0);
    return {clampToInt(std::floor(columns * horizontal), 0, lastColumn),
            clampToInt(std::floor(rows * vertical), 0, lastRow)};
}

GridCell SizeGrid::cellAtPoint(int columns, int rows, platform::Point point, const Rect& area) {
    const Rect a = area.standardized();
    if (!(a.width() > 0) || !(a.height() > 0)) return {0, 0};
    return cellAt(columns, rows, (point.x - a.minX()) / a.width(),
                  (a.maxY() - point.y) / a.height());
}

std::ostream& operator<<(std::ostream& os, const PickerGrid& g) {
    return os << "PickerGrid(" << g.columns << "x" << g.rows << ")";
}

std::ostream& operator<<(std::ostream& os, const GridCell& c) {
    return os << "(" << c.column << ", " << c.row << ")";
}

std::ostream& operator<<(std::ostream& os, GridKey k) {
    return os << k.rawValue();
}

std::ostream& operator<<(std::ostream& os, const GridSelection& s) {
    return os << "GridSelection(" << s.anchor << "-" << s.active << ")";
}

std::ostream& operator<<(std::ostream& os, const GridPick& p) {
    os << "GridPick(" << p.selection << ", rect " << p.rect << ", calculated " << p.calculated
       << ", ";
    if (p.action) {
        os << *p.action;
    } else {
        os << "cells";
    }
    if (p.subAction) os << "/" << *p.subAction;
    return os << ", \"" << p.title << "\", screen " << p.screenIndex << ", bounds " << p.bounds
              << ")";
}

}  // namespace kesta

std::size_t std::hash<kesta::PickerGrid>::operator()(const kesta::PickerGrid& g) const {
    std::size_t seed = 0;
    kesta::hashField(seed, g.columns);
    kesta::hashField(seed, g.rows);
    return seed;
}

std::size_t std::hash<kesta::GridCell>::operator()(const kesta::GridCell& c) const {
    std::size_t seed = 0;
    kesta::hashField(seed, c.column);
    kesta::hashField(seed, c.row);
    return seed;
}

std::size_t std::hash<kesta::GridSelection>::operator()(const kesta::GridSelection& s) const {
    std::size_t seed = 0;
    kesta::hashField(seed, s.anchor);
    kesta::hashField(seed, s.active);
    return seed;
}

std::size_t std::hash<kesta::GridPick>::operator()(const kesta::GridPick& p) const {
    std::size_t seed = 0;
    kesta::hashField(seed, p.selection);
    kesta::hashCombine(seed, kesta::hashRect(p.rect));
    kesta::hashCombine(seed, kesta::hashRect(p.calculated));
    kesta::hashCombine(seed, p.action ? std::hash<kesta::WindowAction>{}(*p.action) : 101);
    kesta::hashCombine(seed, p.subAction ? std::hash<kesta::SubAction>{}(*p.subAction) : 103);
    kesta::hashField(seed, p.title);
    kesta::hashField(seed, p.screenIndex);
    kesta::hashCombine(seed, kesta::hashRect(p.bounds));
    return seed;
}

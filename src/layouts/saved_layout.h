#pragma once
// Saved layouts: where the windows of one display stood at one moment, so that they can be
// put back later. Three plain value records, their one stored form (the JSON array kept
// under kesta.layouts), the name suggested for a new layout and the miniature rectangle of
// a window.
//
// Coordinates: bottom-left origin of the primary display, y up, in points.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "geometry/key_shortcut.h"
#include "geometry/snap_screen.h"
#include "platform/expected.h"
#include "platform/geometry.h"

namespace kesta {

// The display a layout was taken on.
struct LayoutDisplay {
    std::string id;  // the display's UUID text, as the SnapScreen id
    std::string name;
    platform::Rect frame;  // the whole display at capture
    platform::Rect area;   // its usable area at capture

    nlohmann::ordered_json toJson() const;
    friend bool operator==(const LayoutDisplay&, const LayoutDisplay&);
};

// One window of a layout.
struct LayoutWindow {
    std::string bundleID;
    std::string appName;
    std::optional<std::string> title;  // none when no title was read
    platform::Rect frame;
    // Place among the same app's captured windows on the display, front to back, from 0.
    std::int64_t order = 0;

    nlohmann::ordered_json toJson() const;
    friend bool operator==(const LayoutWindow&, const LayoutWindow&);
};

struct SavedLayout {
    std::string id;  // a UUID, 36 characters, upper case
    std::string name;
    std::optional<KeyShortcut> shortcut;
    LayoutDisplay display;
    // Front to back in the window server's stacking order at capture.
    std::vector<LayoutWindow> windows;
    bool restoresOnConnect = false;
    // Seconds since 2001-01-01 00:00:00 UTC of the last save.
    double savedAt = 0;

    // The distinct bundle identifiers of the windows, in order of first appearance.
    std::vector<std::string> bundleIDs() const;
    // For each of those, the app name of its first window.
    std::vector<std::string> appNames() const;
    // "Empty layout", "A", "A and B", "A, B and C", "A, B and 3 more".
    static std::string suggestedName(std::span<const std::string> appNames);
    // Where the window is drawn in the layout's miniature, as a unit rectangle with its
    // origin at the top left; the zero rectangle when it lies off the display.
    platform::Rect thumbnailRect(const LayoutWindow& window) const;
    // The first screen showing the layout's display; none when it is not connected.
    std::optional<int> savedScreenIndex(std::span<const SnapScreen> screens) const;

    // Compact JSON in field order; "shortcut" and a window's "title" are left out when
    // absent. None when a number is not finite (JSON cannot hold it).
    nlohmann::ordered_json toJson() const;
    // The stored array; the error says which layout holds a number JSON cannot hold.
    static platform::Expected<std::string, std::string> encodeList(
        std::span<const SavedLayout> layouts);
    // What a stored list gave: the layouts that read, and one line per thing left out
    // saying which it was and why (the caller logs them).
    struct Decoded {
        std::vector<SavedLayout> layouts;
        std::vector<std::string> dropped;
        friend bool operator==(const Decoded&, const Decoded&) = default;
    };
    // Reads the stored array element by element: a layout that does not read (a required
    // key missing or of the wrong type) is left out, the others are kept. Text that is no
    // JSON array reads as no layouts.
    static Decoded decodeList(std::string_view text);
    // One layout object, strictly; the error names what is wrong.
    static platform::Expected<SavedLayout, std::string> fromJson(const nlohmann::ordered_json& j);

    // Every field counts; rectangles compare after standardising.
    friend bool operator==(const SavedLayout&, const SavedLayout&);
};

std::ostream& operator<<(std::ostream& os, const LayoutDisplay& d);
std::ostream& operator<<(std::ostream& os, const LayoutWindow& w);
std::ostream& operator<<(std::ostream& os, const SavedLayout& l);

}  // namespace kesta

template <>
struct std::hash<kesta::LayoutDisplay> {
    std::size_t operator()(const kesta::LayoutDisplay& d) const;
};
template <>
struct std::hash<kesta::LayoutWindow> {
    std::size_t operator()(const kesta::LayoutWindow& w) const;
};
template <>
struct std::hash<kesta::SavedLayout> {
    std::size_t operator()(const kesta::SavedLayout& l) const;
};

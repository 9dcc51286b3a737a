#include "layouts/saved_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/hashing.h"

namespace kesta {

using platform::Rect;
using Json = nlohmann::ordered_json;
template <class T>
using Read = platform::Expected<T, std::string>;

namespace {

bool sameRect(const Rect& a, const Rect& b) {
    return a.standardized() == b.standardized();
}

std::size_t hashStandardRect(const Rect& r) {
    const Rect s = r.standardized();
    std::size_t seed = 0;
    // Adding 0 turns -0 into 0, which compares equal to it.
    for (double v : {s.origin.x, s.origin.y, s.size.width, s.size.height}) {
        hashField(seed, v + 0.0);
    }
    return seed;
}

bool finite(const Rect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

std::string quoted(std::string_view key) {
    return "\"" + std::string(key) + "\"";
}

// Readers of one member. Missing keys and wrong types give the reason as the error.

Read<std::string> stringAt(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) {
        return platform::unexpected(quoted(key) + " is missing or not a text");
    }
    return it->get<std::string>();
}

Read<std::optional<std::string>> optionalStringAt(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::optional<std::string>();
    if (!it->is_string()) return platform::unexpected(quoted(key) + " is not a text");
    return std::optional<std::string>(it->get<std::string>());
}

Read<Rect> rectAt(const Json& j, const char* key) {
    auto it = j.find(key);
    std::optional<Rect> rect;
    if (it != j.end()) rect = platform::rectFromJson(*it);
    if (!rect) return platform::unexpected(quoted(key) + " is missing or not a rectangle");
    return *rect;
}

Read<double> numberAt(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) {
        return platform::unexpected(quoted(key) + " is missing or not a number");
    }
    return it->get<double>();
}

Read<std::int64_t> integerAt(const Json& j, const char* key) {
    auto it = j.find(key);
    const std::string reason = quoted(key) + " is missing or not a whole number";
    if (it == j.end()) return platform::unexpected(reason);
    if (it->is_number_unsigned()) {
        auto v = it->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return platform::unexpected(reason);
        }
        return static_cast<std::int64_t>(v);
    }
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_number_float()) {
        // 3.0 is a whole number; 2^63 and beyond are not representable.
        const double v = it->get<double>();
        if (std::trunc(v) == v && v >= -9223372036854775808.0 && v < 9223372036854775808.0) {
            return static_cast<std::int64_t>(v);
        }
    }
    return platform::unexpected(reason);
}

Read<bool> boolAt(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_boolean()) {
        return platform::unexpected(quoted(key) + " is missing or not true or false");
    }
    return it->get<bool>();
}

Read<std::optional<KeyShortcut>> shortcutAt(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::optional<KeyShortcut>();
    auto shortcut = KeyShortcut::fromJson(*it);
    if (!shortcut) return platform::unexpected(quoted(key) + " is not a shortcut");
    return std::optional<KeyShortcut>(*shortcut);
}

Read<LayoutDisplay> displayFrom(const Json& j) {
    if (!j.is_object()) return platform::unexpected(std::string("not an object"));
    auto id = stringAt(j, "id");
    if (!id) return platform::unexpected(id.error());
    auto name = stringAt(j, "name");
    if (!name) return platform::unexpected(name.error());
    auto frame = rectAt(j, "frame");
    if (!frame) return platform::unexpected(frame.error());
    auto area = rectAt(j, "area");
    if (!area) return platform::unexpected(area.error());
    return LayoutDisplay{*id, *name, *frame, *area};
}

Read<LayoutWindow> windowFrom(const Json& j) {
    if (!j.is_object()) return platform::unexpected(std::string("not an object"));
    auto bundleID = stringAt(j, "bundleID");
    if (!bundleID) return platform::unexpected(bundleID.error());
    auto appName = stringAt(j, "appName");
    if (!appName) return platform::unexpected(appName.error());
    auto title = optionalStringAt(j, "title");
    if (!title) return platform::unexpected(title.error());
    auto frame = rectAt(j, "frame");
    if (!frame) return platform::unexpected(frame.error());
    auto order = integerAt(j, "order");
    if (!order) return platform::unexpected(order.error());
    return LayoutWindow{*bundleID, *appName, *title, *frame, *order};
}

std::string dumpCompact(const Json& j) {
    // Text that is not valid UTF-8 (a window title read from another app) is replaced
    // rather than failing the whole list.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

// Records

Json LayoutDisplay::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name;
    j["frame"] = platform::toJson(frame);
    j["area"] = platform::toJson(area);
    return j;
}

bool operator==(const LayoutDisplay& a, const LayoutDisplay& b) {
    return a.id == b.id && a.name == b.name && sameRect(a.frame, b.frame) &&
           sameRect(a.area, b.area);
}

Json LayoutWindow::toJson() const {
    Json j = Json::object();
    j["bundleID"] = bundleID;
    j["appName"] = appName;
    if (title) j["title"] = *title;
    j["frame"] = platform::toJson(frame);
    j["order"] = order;
    return j;
}

bool operator==(const LayoutWindow& a, const LayoutWindow& b) {
    return a.bundleID == b.bundleID && a.appName == b.appName && a.title == b.title &&
           sameRect(a.frame, b.frame) && a.order == b.order;
}

bool operator==(const SavedLayout& a, const SavedLayout& b) {
    return a.id == b.id && a.name == b.name && a.shortcut == b.shortcut && a.display == b.display &&
           a.windows == b.windows && a.restoresOnConnect == b.restoresOnConnect &&
           a.savedAt == b.savedAt;
}

// Derived values

std::vector<std::string> SavedLayout::bundleIDs() const {
    std::vector<std::string> ids;
    for (const auto& w : windows) {
        if (std::find(ids.begin(), ids.end(), w.bundleID) == ids.end()) ids.push_back(w.bundleID);
    }
    return ids;
}

std::vector<std::string> SavedLayout::appNames() const {
    std::vector<std::string> ids, names;
    for (const auto& w : windows) {
        if (std::find(ids.begin(), ids.end(), w.bundleID) != ids.end()) continue;
        ids.push_back(w.bundleID);
        names.push_back(w.appName);
    }
    return names;
}

std::string SavedLayout::suggestedName(std::span<const std::string> names) {
    switch (names.size()) {
        case 0:
            return "Empty layout";
        case 1:
            return names[0];
        case 2:
            return names[0] + " and " + names[1];
        case 3:
            return names[0] + ", " + names[1] + " and " + names[2];
        default:
            return names[0] + ", " + names[1] + " and " + std::to_string(names.size() - 2) +
                   " more";
    }
}

Rect SavedLayout::thumbnailRect(const LayoutWindow& window) const {
    const Rect zero{0, 0, 0, 0};
    const Rect frame = display.frame.standardized();
    const Rect area = display.area.standardized();
    if (frame.isNull() || area.isNull()) return zero;
    // The display without the menu-bar band above its usable area.
    const Rect r{frame.minX(), frame.minY(), frame.width(), area.maxY() - frame.minY()};
    if (!(r.width() > 0) || !(r.size.height > 0)) return zero;
    const Rect i = window.frame.standardized().intersection(r);
    if (i.isNull()) return zero;
    return Rect{(i.minX() - r.minX()) / r.width(), (r.maxY() - i.maxY()) / r.height(),
                i.width() / r.width(), i.height() / r.height()};
}

std::optional<int> SavedLayout::savedScreenIndex(std::span<const SnapScreen> screens) const {
    for (std::size_t i = 0; i < screens.size(); ++i) {
        if (screens[i].id == display.id) return static_cast<int>(i);
    }
    return std::nullopt;
}

// Stored form

Json SavedLayout::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name;
    if (shortcut) j["shortcut"] = shortcut->toJson();
    j["display"] = display.toJson();
    Json list = Json::array();
    for (const auto& w : windows) list.push_back(w.toJson());
    j["windows"] = std::move(list);
    j["restoresOnConnect"] = restoresOnConnect;
    j["savedAt"] = platform::jsonNumber(savedAt);
    return j;
}

platform::Expected<std::string, std::string> SavedLayout::encodeList(
    std::span<const SavedLayout> layouts) {
    Json list = Json::array();
    for (const auto& layout : layouts) {
        bool ok = std::isfinite(layout.savedAt) && finite(layout.display.frame) &&
                  finite(layout.display.area);
        for (const auto& w : layout.windows) ok = ok && finite(w.frame);
        if (!ok) {
            return platform::unexpected("layout " + layout.id +
                                        " holds a number that is not finite");
        }
        list.push_back(layout.toJson());
    }
    return dumpCompact(list);
}

platform::Expected<SavedLayout, std::string> SavedLayout::fromJson(const Json& j) {
    if (!j.is_object()) return platform::unexpected(std::string("not an object"));
    auto id = stringAt(j, "id");
    if (!id) return platform::unexpected(id.error());
    auto name = stringAt(j, "name");
    if (!name) return platform::unexpected(name.error());
    auto shortcut = shortcutAt(j, "shortcut");
    if (!shortcut) return platform::unexpected(shortcut.error());

    auto displayIt = j.find("display");
    if (displayIt == j.end()) return platform::unexpected(std::string("\"display\" is missing"));
    auto display = displayFrom(*displayIt);
    if (!display) return platform::unexpected("\"display\": " + display.error());

    auto windowsIt = j.find("windows");
    if (windowsIt == j.end() || !windowsIt->is_array()) {
        return platform::unexpected(std::string("\"windows\" is missing or not a list"));
    }
    std::vector<LayoutWindow> windows;
    windows.reserve(windowsIt->size());
    for (std::size_t i = 0; i < windowsIt->size(); ++i) {
        auto window = windowFrom((*windowsIt)[i]);
        if (!window) {
            return platform::unexpected("window " + std::to_string(i + 1) + ": " + window.error());
        }
        windows.push_back(std::move(*window));
    }

    auto restores = boolAt(j, "restoresOnConnect");
    if (!restores) return platform::unexpected(restores.error());
    auto savedAt = numberAt(j, "savedAt");
    if (!savedAt) return platform::unexpected(savedAt.error());
    return SavedLayout{*id,       *name,   *shortcut, std::move(*display), std::move(windows),
                       *restores, *savedAt};
}

SavedLayout::Decoded SavedLayout::decodeList(std::string_view text) {
    Decoded decoded;
    const Json list = Json::parse(text, nullptr, false);
    if (list.is_discarded() || !list.is_array()) {
        decoded.dropped.push_back("the stored value is no JSON list");
        return decoded;
    }
    // Element by element: one layout that does not read must not cost the others.
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto layout = fromJson(list[i]);
        if (layout) {
            decoded.layouts.push_back(std::move(*layout));
            continue;
        }
        std::string which =
            "saved layout " + std::to_string(i + 1) + " of " + std::to_string(list.size());
        if (list[i].is_object()) {
            auto id = list[i].find("id");
            if (id != list[i].end() && id->is_string()) {
                which += " (" + id->get<std::string>() + ")";
            }
        }
        decoded.dropped.push_back(which + " left out: " + layout.error());
    }
    return decoded;
}

// Printers

std::ostream& operator<<(std::ostream& os, const LayoutDisplay& d) {
    return os << "LayoutDisplay(" << d.id << ", \"" << d.name << "\", frame " << d.frame
              << ", area " << d.area << ")";
}

std::ostream& operator<<(std::ostream& os, const LayoutWindow& w) {
    os << "LayoutWindow(" << w.bundleID << ", \"" << w.appName << "\", ";
    if (w.title) {
        os << "\"" << *w.title << "\"";
    } else {
        os << "no title";
    }
    return os << ", " << w.frame << ", order " << w.order << ")";
}

std::ostream& operator<<(std::ostream& os, const SavedLayout& l) {
    os << "SavedLayout(" << l.id << ", \"" << l.name << "\", ";
    if (l.shortcut) {
        os << *l.shortcut;
    } else {
        os << "no shortcut";
    }
    os << ", " << l.display << ", [";
    for (std::size_t i = 0; i < l.windows.size(); ++i) {
        os << (i ? ", " : "") << l.windows[i];
    }
    return os << "], " << (l.restoresOnConnect ? "restores on connect" : "manual") << ", saved at "
              << l.savedAt << ")";
}

}  // namespace kesta

std::size_t std::hash<kesta::LayoutDisplay>::operator()(const kesta::LayoutDisplay& d) const {
    std::size_t seed = 0;
    kesta::hashField(seed, d.id);
    kesta::hashField(seed, d.name);
    kesta::hashCombine(seed, kesta::hashStandardRect(d.frame));
    kesta::hashCombine(seed, kesta::hashStandardRect(d.area));
    return seed;
}

std::size_t std::hash<kesta::LayoutWindow>::operator()(const kesta::LayoutWindow& w) const {
    std::size_t seed = 0;
    kesta::hashField(seed, w.bundleID);
    kesta::hashField(seed, w.appName);
    kesta::hashCombine(seed, w.title ? std::hash<std::string>{}(*w.title) : 0x51);
    kesta::hashCombine(seed, kesta::hashStandardRect(w.frame));
    kesta::hashField(seed, w.order);
    return seed;
}

std::size_t std::hash<kesta::SavedLayout>::operator()(const kesta::SavedLayout& l) const {
    std::size_t seed = 0;
    kesta::hashField(seed, l.id);
    kesta::hashField(seed, l.name);
    kesta::hashCombine(seed, l.shortcut ? std::hash<kesta::KeyShortcut>{}(*l.shortcut) : 0x53);
    kesta::hashField(seed, l.display);
    for (const auto& w : l.windows) kesta::hashField(seed, w);
    kesta::hashField(seed, l.restoresOnConnect);
    kesta::hashField(seed, l.savedAt + 0.0);
    return seed;
}

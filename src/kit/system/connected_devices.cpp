#include "kit/system/connected_devices.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "kit/system/info_fields.h"
#include "platform/text.h"

namespace orrinvel {

namespace {

using Kind = ConnectedDeviceKind;
using Part = ConnectedDevice::Part;
using infofield::boolean;
using infofield::clampPercent;
using infofield::exactInteger;
using infofield::lower;
using infofield::text;

struct KindNames {
    Kind kind;
    std::string_view raw, label, symbol;
};

// "airpods.gen4" is not among this platform's symbols, so the fourth generation shows
// the third's.
constexpr std::array<KindNames, 19> kKinds{{
    {Kind::airpods, "airpods", "Earbuds", "airpods"},
    {Kind::airpods3, "airpods3", "Earbuds", "airpods.gen3"},
    {Kind::airpods4, "airpods4", "Earbuds", "airpods.gen3"},
    {Kind::airpodsPro, "airpodsPro", "Earbuds", "airpodspro"},
    {Kind::airpodsMax, "airpodsMax", "Headphones", "airpodsmax"},
    {Kind::powerbeatsPro, "powerbeatsPro", "Earbuds", "beats.powerbeats.pro"},
    {Kind::studioBuds, "studioBuds", "Earbuds", "beats.studiobuds"},
    {Kind::fitPro, "fitPro", "Earbuds", "beats.fitpro"},
    {Kind::powerbeats, "powerbeats", "Headphones", "beats.powerbeats"},
    {Kind::beatsHeadphones, "beatsHeadphones", "Headphones", "beats.headphones"},
    {Kind::earbuds, "earbuds", "Earbuds", "earbuds"},
    {Kind::headphones, "headphones", "Headphones", "headphones"},
    {Kind::speaker, "speaker", "Speaker", "hifispeaker"},
    {Kind::keyboard, "keyboard", "Keyboard", "keyboard"},
    {Kind::magicMouse, "magicMouse", "Mouse", "magicmouse"},
    {Kind::mouse, "mouse", "Mouse", "computermouse"},
    {Kind::trackpad, "trackpad", "Trackpad", "rectangle.and.hand.point.up.left"},
    {Kind::gameController, "gameController", "Controller", "gamecontroller"},
    {Kind::accessory, "accessory", "Accessory", "dot.radiowaves.left.and.right"},
}};

const KindNames& names(Kind k) {
    return kKinds[static_cast<std::size_t>(k)];
}

struct ProductIDs {
    Kind kind;
    std::vector<int> ids;
};

const std::vector<ProductIDs>& appleKindProductIDs() {
    static const std::vector<ProductIDs> table = {
        {Kind::airpodsPro, {8206, 8212, 8228}}, {Kind::airpodsMax, {8202, 8223}},
        {Kind::airpods4, {8217, 8219}},         {Kind::airpods3, {8211}},
        {Kind::airpods, {8194, 8207}},          {Kind::powerbeatsPro, {8203}},
        {Kind::studioBuds, {8209, 8214}},       {Kind::fitPro, {8210}},
        {Kind::beatsHeadphones, {8198, 8201, 8204, 8215}},
    };
    return table;
}

bool hasID(Kind kind, std::optional<int> id) {
    if (!id) return false;
    for (const auto& entry : appleKindProductIDs())
        if (entry.kind == kind)
            return std::find(entry.ids.begin(), entry.ids.end(), *id) != entry.ids.end();
    return false;
}

bool contains(const std::string& text, std::string_view word) {
    return text.find(word) != std::string::npos;
}

std::string trimmedName(const std::string& name) {
    return platform::text::trimmed(name, platform::text::TrimSet::whitespace);
}

bool sameName(const std::string& a, const std::string& b) {
    return lower(a) == lower(b);
}

std::vector<const ConnectedDeviceSources::BatteryReading*> readingsFor(
    const std::string& name, const std::vector<ConnectedDeviceSources::BatteryReading>& readings) {
    std::vector<const ConnectedDeviceSources::BatteryReading*> out;
    for (const auto& r : readings)
        if (sameName(r.name, name)) out.push_back(&r);
    return out;
}

std::map<Part, ConnectedDevice::Level> levelsOf(
    const std::vector<const ConnectedDeviceSources::BatteryReading*>& readings) {
    std::map<Part, ConnectedDevice::Level> levels;
    for (const auto* r : readings) levels.emplace(r->part, r->level);
    return levels;
}

bool hasSides(const std::map<Part, ConnectedDevice::Level>& levels) {
    return levels.count(Part::left) || levels.count(Part::right);
}

}  // namespace

// --- Vocabulary ---

const std::vector<ConnectedDeviceKind>& allConnectedDeviceKinds() {
    static const std::vector<Kind> all = [] {
        std::vector<Kind> out;
        for (const auto& k : kKinds) out.push_back(k.kind);
        return out;
    }();
    return all;
}

std::string_view rawValue(ConnectedDeviceKind kind) {
    return names(kind).raw;
}
std::string_view label(ConnectedDeviceKind kind) {
    return names(kind).label;
}
std::string_view symbolName(ConnectedDeviceKind kind) {
    return names(kind).symbol;
}

bool isEarbuds(ConnectedDeviceKind kind) {
    return names(kind).label == "Earbuds";
}

bool isPeripheral(ConnectedDeviceKind kind) {
    switch (kind) {
        case Kind::keyboard:
        case Kind::magicMouse:
        case Kind::mouse:
        case Kind::trackpad:
        case Kind::gameController:
        case Kind::accessory: return true;
        default: return false;
    }
}

ConnectedDeviceKind inferredPeripheralKind(const std::string& name,
                                           const std::optional<std::string>& category) {
    const std::string n = lower(name), c = lower(category.value_or(""));
    if (contains(n, "trackpad") || contains(c, "trackpad")) return Kind::trackpad;
    if (contains(n, "keyboard") || contains(c, "keyboard")) return Kind::keyboard;
    if (contains(n, "mouse") || contains(c, "mouse"))
        return contains(n, "magic") ? Kind::magicMouse : Kind::mouse;
    if (contains(n, "controller")) return Kind::gameController;
    if (contains(c, "game")) return Kind::gameController;
    return Kind::accessory;
}

ConnectedDeviceKind inferredKind(const std::string& name, const std::optional<std::string>& category,
                                 std::optional<int> productID, bool sides) {
    const std::string n = lower(name), c = lower(category.value_or(""));
    if (contains(n, "airpods pro") || hasID(Kind::airpodsPro, productID)) return Kind::airpodsPro;
    if (contains(n, "airpods max") || hasID(Kind::airpodsMax, productID)) return Kind::airpodsMax;
    if (contains(n, "airpods 4") || hasID(Kind::airpods4, productID)) return Kind::airpods4;
    if (contains(n, "airpods (3") || contains(n, "airpods 3") || hasID(Kind::airpods3, productID))
        return Kind::airpods3;
    if (contains(n, "airpods") || hasID(Kind::airpods, productID)) return Kind::airpods;
    if (contains(n, "powerbeats pro") || hasID(Kind::powerbeatsPro, productID))
        return Kind::powerbeatsPro;
    if (contains(n, "studio buds") || hasID(Kind::studioBuds, productID)) return Kind::studioBuds;
    if (contains(n, "fit pro") || hasID(Kind::fitPro, productID)) return Kind::fitPro;
    if (contains(n, "powerbeats")) return Kind::powerbeats;
    if (contains(n, "beats") || hasID(Kind::beatsHeadphones, productID)) return Kind::beatsHeadphones;
    if (sides) return Kind::earbuds;
    if (contains(n, "buds")) return Kind::earbuds;
    if (auto k = inferredPeripheralKind(name, category); k != Kind::accessory) return k;
    if (contains(c, "speaker")) return Kind::speaker;
    static const char* speakerWords[] = {"speaker",   "boom",       "soundlink", "homepod",
                                         "sonos",     "soundbar",   "partybox",  "jbl flip",
                                         "jbl charge", "jbl go",    "jbl clip",  "jbl pulse",
                                         "jbl xtreme"};
    for (const char* word : speakerWords)
        if (contains(n, word)) return Kind::speaker;
    return Kind::headphones;
}

ConnectedDevice::Level ConnectedDevice::Level::make(int percent, bool isCharging) {
    return {std::clamp(percent, 0, 100), isCharging};
}

ConnectedDevice::Tone connectedDeviceTone(int percent) {
    if (percent <= 20) return ConnectedDevice::Tone::low;
    if (percent < 40) return ConnectedDevice::Tone::warning;
    return ConnectedDevice::Tone::good;
}

ConnectedDevice::Tone ConnectedDevice::Level::tone() const {
    return isCharging ? Tone::good : connectedDeviceTone(percent);
}

std::optional<std::string_view> shortLabel(ConnectedDevice::Part part) {
    switch (part) {
        case Part::left: return "L";
        case Part::right: return "R";
        case Part::chargingCase: return "Case";
        case Part::main: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<ConnectedDevice::Level> ConnectedDevice::primaryLevel() const {
    auto left = levels.find(Part::left), right = levels.find(Part::right);
    if (left != levels.end() && right != levels.end())
        return right->second.percent < left->second.percent ? right->second : left->second;
    if (left != levels.end()) return left->second;
    if (right != levels.end()) return right->second;
    if (auto main = levels.find(Part::main); main != levels.end()) return main->second;
    if (auto c = levels.find(Part::chargingCase); c != levels.end()) return c->second;
    return std::nullopt;
}

std::vector<std::pair<ConnectedDevice::Part, ConnectedDevice::Level>> ConnectedDevice::orderedLevels()
    const {
    std::vector<std::pair<Part, Level>> out;
    for (auto part : {Part::left, Part::right, Part::chargingCase, Part::main})
        if (auto found = levels.find(part); found != levels.end()) out.emplace_back(part, found->second);
    return out;
}

std::optional<std::string> ConnectedDevice::symbolName(Part part) const {
    if (part == Part::main) return std::string(orrinvel::symbolName(kind));
    struct Row {
        Kind kind;
        const char *left, *right, *chargingCase;
    };
    static const Row rows[] = {
        {Kind::airpods, "airpod.left", "airpod.right", "airpods.chargingcase"},
        {Kind::airpods3, "airpod.gen3.left", "airpod.gen3.right",
         "airpods.gen3.chargingcase.wireless"},
        {Kind::airpodsPro, "airpodpro.left", "airpodpro.right", "airpodspro.chargingcase.wireless"},
    };
    for (const auto& row : rows) {
        if (row.kind != kind) continue;
        if (part == Part::left) return row.left;
        if (part == Part::right) return row.right;
        return row.chargingCase;
    }
    if (part == Part::chargingCase) return "earbuds.case";
    return std::nullopt;
}

// --- Sources ---

std::optional<ConnectedDeviceSources::BatteryReading> ConnectedDeviceSources::batteryReading(
    const platform::InfoValue& description) {
    auto source = infofield::accessorySource(description);
    if (!source) return std::nullopt;
    BatteryReading r;
    r.name = trimmedName(source->name);
    if (r.name.empty()) return std::nullopt;
    if (const auto& p = source->partIdentifier)
        r.part = *p == "left" ? Part::left : *p == "right" ? Part::right : *p == "case" ? Part::chargingCase : Part::main;
    r.level = {source->percent, source->isCharging};
    r.category = source->category;
    bool apple = source->vendorID && (*source->vendorID == 76 || *source->vendorID == 1452);
    if (apple && source->productID) r.appleProductID = int(*source->productID);
    const auto& transport = source->transport;
    r.isBluetooth = !transport || lower(*transport) == "bluetooth" || lower(*transport) == "bluetooth le";
    return r;
}

std::vector<ConnectedDeviceSources::BatteryReading> ConnectedDeviceSources::batteryReadings(
    platform::PowerSources& power) {
    std::vector<BatteryReading> out;
    auto sources = power.accessorySources();
    if (!sources) return out;
    for (const auto& description : *sources)
        if (auto r = batteryReading(description)) out.push_back(std::move(*r));
    return out;
}

std::optional<ConnectedDeviceSources::Peripheral> ConnectedDeviceSources::peripheral(
    const platform::InfoDictionary& properties) {
    auto at = [&](std::string_view key) { return platform::infoLookup(properties, key); };
    if (boolean(at("Built-In")) == true) return std::nullopt;
    const std::string* product = text(at("Product"));
    if (!product) return std::nullopt;
    Peripheral p;
    p.name = trimmedName(*product);
    if (p.name.empty()) return std::nullopt;
    std::optional<std::string> address;
    if (const std::string* a = text(at("DeviceAddress"))) address = normalizedAddress(*a);
    if (address)
        p.id = *address;
    else if (const std::string* serial = text(at("SerialNumber")))
        p.id = "serial:" + *serial;
    else
        p.id = "name:" + lower(p.name);
    if (auto percent = exactInteger(at("BatteryPercent"))) p.percent = clampPercent(*percent);
    return p;
}

std::vector<ConnectedDeviceSources::Peripheral> ConnectedDeviceSources::peripherals(
    platform::HIDRegistry& registry) {
    std::vector<Peripheral> out;
    auto services = registry.services("AppleDeviceManagementHIDEventService");
    if (!services) return out;
    for (const auto& entry : *services) {
        auto p = peripheral(entry);
        if (!p) continue;
        if (std::any_of(out.begin(), out.end(), [&](const auto& q) { return q.id == p->id; })) continue;
        out.push_back(std::move(*p));
    }
    return out;
}

std::vector<ConnectedDeviceSources::AudioRoute> ConnectedDeviceSources::audioRoutes(
    platform::AudioDevices& audio) {
    std::vector<AudioRoute> out;
    auto ids = audio.deviceIDs();
    if (!ids) return out;
    for (auto id : *ids) {
        auto transport = audio.transportType(id);
        if (!transport || (*transport != platform::audioTransportBluetooth &&
                           *transport != platform::audioTransportBluetoothLE))
            continue;
        auto name = audio.name(id);
        if (!name || !*name || (*name)->empty()) continue;
        AudioRoute route{**name, std::nullopt};
        if (auto uid = audio.uid(id); uid && *uid) route.address = normalizedAddress(**uid);
        bool duplicate = std::any_of(out.begin(), out.end(), [&](const AudioRoute& r) {
            if (r.address && route.address) return *r.address == *route.address;
            return !r.address && !route.address && r.name == route.name;
        });
        if (!duplicate) out.push_back(std::move(route));
    }
    return out;
}

std::optional<std::string> ConnectedDeviceSources::normalizedAddress(std::string_view text) {
    // The first 17 characters (user-perceived; an address is ASCII anyway).
    std::string head = platform::text::prefixCharacters(text, 17);
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : head) {
        if (c == '-' || c == ':') {
            if (!piece.empty()) pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) pieces.push_back(piece);
    if (pieces.size() != 6) return std::nullopt;
    std::string out;
    for (const auto& p : pieces) {
        if (p.size() != 2 || !std::isxdigit(static_cast<unsigned char>(p[0])) ||
            !std::isxdigit(static_cast<unsigned char>(p[1])))
            return std::nullopt;
        if (!out.empty()) out += ':';
        out += char(std::toupper(static_cast<unsigned char>(p[0])));
        out += char(std::toupper(static_cast<unsigned char>(p[1])));
    }
    return out;
}

std::vector<ConnectedDevice> ConnectedDeviceSources::merge(const std::vector<AudioRoute>& routes,
                                                           const std::vector<Peripheral>& peripherals,
                                                           const std::vector<BatteryReading>& readings) {
    std::vector<ConnectedDevice> result;
    auto nameTaken = [&](const std::string& name) {
        return std::any_of(result.begin(), result.end(),
                           [&](const ConnectedDevice& d) { return sameName(d.name, name); });
    };
    for (const auto& route : routes) {
        if (nameTaken(route.name)) continue;
        auto matching = readingsFor(route.name, readings);
        auto levels = levelsOf(matching);
        std::optional<std::string> category = matching.empty() ? std::nullopt : matching.front()->category;
        std::optional<int> productID;
        for (const auto* r : matching)
            if (r->appleProductID) {
                productID = r->appleProductID;
                break;
            }
        ConnectedDevice d;
        d.id = route.address.value_or("name:" + lower(route.name));
        d.name = route.name;
        d.kind = inferredKind(route.name, category, productID, hasSides(levels));
        d.levels = std::move(levels);
        result.push_back(std::move(d));
    }
    for (const auto& p : peripherals) {
        if (nameTaken(p.name) ||
            std::any_of(result.begin(), result.end(), [&](const auto& d) { return d.id == p.id; }))
            continue;
        auto matching = readingsFor(p.name, readings);
        auto levels = levelsOf(matching);
        if (levels.empty() && p.percent) levels[Part::main] = ConnectedDevice::Level::make(*p.percent, false);
        ConnectedDevice d;
        d.id = p.id;
        d.name = p.name;
        d.kind = inferredPeripheralKind(p.name, matching.empty() ? std::nullopt : matching.front()->category);
        d.levels = std::move(levels);
        result.push_back(std::move(d));
    }
    for (const auto& r : readings) {
        if (r.isBluetooth || nameTaken(r.name)) continue;
        auto levels = levelsOf(readingsFor(r.name, readings));
        ConnectedDevice d;
        d.id = "name:" + lower(r.name);
        d.name = r.name;
        d.kind = inferredKind(r.name, r.category, r.appleProductID, hasSides(levels));
        d.levels = std::move(levels);
        result.push_back(std::move(d));
    }
    std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
        return platform::text::localizedStandardCompare(a.name, b.name) < 0;
    });
    return result;
}

}  // namespace orrinvel

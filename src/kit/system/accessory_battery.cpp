#include "kit/system/accessory_battery.h"

#include <algorithm>
#include <array>
#include <limits>

#include "platform/text.h"

namespace orrinvel {

using platform::InfoValue;

namespace {

std::string lower(std::string_view text) {
    return platform::text::lowercased(text, "en");
}

// An integer value; a real is not one.
std::optional<std::int64_t> exactInteger(const InfoValue* v) {
    if (!v) return std::nullopt;
    if (auto* i = std::get_if<std::int64_t>(&v->value)) return *i;
    return std::nullopt;
}
const std::string* text(const InfoValue* v) {
    return v ? v->stringValue() : nullptr;
}
std::optional<bool> boolean(const InfoValue* v) {
    return v ? v->boolValue() : std::nullopt;
}

struct KindInfo {
    AccessoryBatteryKind kind;
    std::string_view raw, title, symbol;
};
constexpr std::array<KindInfo, 13> kinds{{
    {AccessoryBatteryKind::airpods, "airpods", "Earbuds", "airpods"},
    {AccessoryBatteryKind::airpodsPro, "airpodsPro", "Earbuds", "airpodspro"},
    {AccessoryBatteryKind::airpodsMax, "airpodsMax", "Headphones", "airpodsmax"},
    {AccessoryBatteryKind::earbuds, "earbuds", "Earbuds", "earbuds"},
    {AccessoryBatteryKind::headphones, "headphones", "Headphones", "headphones"},
    {AccessoryBatteryKind::magicMouse, "magicMouse", "Mouse", "magicmouse"},
    {AccessoryBatteryKind::mouse, "mouse", "Mouse", "computermouse"},
    {AccessoryBatteryKind::magicKeyboard, "magicKeyboard", "Keyboard", "keyboard"},
    {AccessoryBatteryKind::keyboard, "keyboard", "Keyboard", "keyboard"},
    {AccessoryBatteryKind::magicTrackpad, "magicTrackpad", "Trackpad",
     "rectangle.and.hand.point.up.left"},
    {AccessoryBatteryKind::gameController, "gameController", "Controller", "gamecontroller"},
    {AccessoryBatteryKind::speaker, "speaker", "Speaker", "hifispeaker"},
    {AccessoryBatteryKind::other, "other", "Accessory", "dot.radiowaves.left.and.right"},
}};
const KindInfo& info(AccessoryBatteryKind k) {
    return kinds[static_cast<std::size_t>(k)];
}

int clampPercent(std::int64_t p) {
    return static_cast<int>(std::clamp<std::int64_t>(p, 0, 100));
}

}  // namespace

std::string_view rawValue(AccessoryBatteryKind kind) {
    return info(kind).raw;
}
std::string_view title(AccessoryBatteryKind kind) {
    return info(kind).title;
}
std::string_view symbolName(AccessoryBatteryKind kind) {
    return info(kind).symbol;
}

std::optional<AccessoryBatteryKind> accessoryBatteryKind(std::string_view raw) {
    for (const auto& k : kinds)
        if (k.raw == raw) return k.kind;
    return std::nullopt;
}

AccessoryBatteryKind matchAccessoryKind(std::string_view name,
                                        const std::optional<std::string>& category, bool hasBuds) {
    using K = AccessoryBatteryKind;
    const K budsOrHeadphones = hasBuds ? K::earbuds : K::headphones;
    struct Rule {
        std::string_view text;
        K kind;
    };
    const Rule rules[] = {
        {"airpods max", K::airpodsMax},
        {"airpods pro", K::airpodsPro},
        {"airpods", K::airpods},
        {"magic mouse", K::magicMouse},
        {"magic keyboard", K::magicKeyboard},
        {"magic trackpad", K::magicTrackpad},
        {"mouse", K::mouse},
        {"keyboard", K::keyboard},
        {"trackpad", K::magicTrackpad},
        {"controller", K::gameController},
        {"gamepad", K::gameController},
        {"buds", K::earbuds},
        {"headphones", budsOrHeadphones},
        {"beats", budsOrHeadphones},
        {"speaker", K::speaker},
        {"homepod", K::speaker},
    };
    std::string n = lower(name);
    for (const auto& r : rules)
        if (n.find(r.text) != std::string::npos) return r.kind;
    std::string c = lower(category.value_or(""));
    if (c == "headset" || c == "headphones") return budsOrHeadphones;
    if (c == "mouse") return K::mouse;
    if (c == "keyboard") return K::keyboard;
    if (c == "trackpad") return K::magicTrackpad;
    if (c == "gamecontroller" || c == "game controller") return K::gameController;
    if (c == "speaker") return K::speaker;
    return hasBuds ? K::earbuds : K::other;
}

AccessoryBattery::Part AccessoryBattery::Part::make(Role role, int percent, bool isCharging) {
    return Part{role, std::clamp(percent, 0, 100), isCharging};
}

AccessoryBattery AccessoryBattery::make(std::string id, std::string name, AccessoryBatteryKind kind,
                                        std::vector<Part> parts) {
    std::stable_sort(parts.begin(), parts.end(),
                     [](const Part& a, const Part& b) { return a.role < b.role; });
    return AccessoryBattery{std::move(id), std::move(name), kind, std::move(parts)};
}

std::vector<AccessoryBattery::Part> AccessoryBattery::budParts() const {
    std::vector<Part> buds;
    for (const auto& p : parts)
        if (p.role == Part::Role::left || p.role == Part::Role::right) buds.push_back(p);
    return buds;
}

std::optional<AccessoryBattery::Part> AccessoryBattery::casePart() const {
    for (const auto& p : parts)
        if (p.role == Part::Role::chargingCase) return p;
    return std::nullopt;
}

std::optional<AccessoryBattery::Part> AccessoryBattery::summaryPart() const {
    auto buds = budParts();
    if (!buds.empty())
        return *std::min_element(buds.begin(), buds.end(), [](const Part& a, const Part& b) {
            return a.percent < b.percent;
        });
    for (const auto& p : parts)
        if (p.role == Part::Role::main) return p;
    if (!parts.empty()) return parts.front();
    return std::nullopt;
}

std::ostream& operator<<(std::ostream& os, const AccessoryBattery& b) {
    os << '{' << b.id << " \"" << b.name << "\" " << rawValue(b.kind);
    for (const auto& p : b.parts)
        os << ' ' << static_cast<int>(p.role) << ':' << p.percent << (p.isCharging ? "+" : "");
    return os << '}';
}

std::optional<AccessoryPartRole> accessoryPartRole(int raw) {
    if (raw < 0 || raw > 3) return std::nullopt;
    return static_cast<AccessoryPartRole>(raw);
}

std::string_view title(AccessoryPartRole role) {
    switch (role) {
        case AccessoryPartRole::left:
            return "Left";
        case AccessoryPartRole::right:
            return "Right";
        case AccessoryPartRole::chargingCase:
            return "Case";
        case AccessoryPartRole::main:
            return "";
    }
    return "";
}

std::string_view symbolName(AccessoryPartRole role, AccessoryBatteryKind kind) {
    using K = AccessoryBatteryKind;
    bool pods = kind == K::airpods, pro = kind == K::airpodsPro;
    switch (role) {
        case AccessoryPartRole::left:
            return pods ? "airpod.left" : pro ? "airpodpro.left" : symbolName(kind);
        case AccessoryPartRole::right:
            return pods ? "airpod.right" : pro ? "airpodpro.right" : symbolName(kind);
        case AccessoryPartRole::chargingCase:
            return pods  ? "airpods.chargingcase"
                   : pro ? "airpodspro.chargingcase.wireless"
                         : "earbuds.case";
        case AccessoryPartRole::main:
            return symbolName(kind);
    }
    return symbolName(kind);
}

namespace AccessoryBatteryReader {

std::optional<ListReading> listReading(const InfoValue& description) {
    const auto* d = description.dictionaryValue();
    if (!d) return std::nullopt;
    auto at = [&](std::string_view key) { return platform::infoLookup(*d, key); };
    const std::string* type = text(at("Type"));
    if (!type || *type != "Accessory Source") return std::nullopt;
    if (boolean(at("Is Present")) == false) return std::nullopt;
    const std::string* name = text(at("Name"));
    if (!name || name->empty()) return std::nullopt;
    auto current = exactInteger(at("Current Capacity"));
    if (!current) return std::nullopt;
    std::int64_t maximum = 100;
    if (auto m = exactInteger(at("Max Capacity"))) maximum = std::max<std::int64_t>(*m, 1);

    ListReading r;
    r.name = *name;
    if (const std::string* part = text(at("Part Identifier"))) {
        std::string p = lower(*part);
        r.part = p == "left"    ? ListReading::Part::left
                 : p == "right" ? ListReading::Part::right
                 : p == "case"  ? ListReading::Part::chargingCase
                                : ListReading::Part::single;
    }
    __extension__ typedef __int128 Wide;
    Wide percent = Wide(*current) * 100 / Wide(maximum);
    r.percent = static_cast<int>(std::clamp<Wide>(percent, 0, 100));
    r.isCharging = boolean(at("Is Charging")).value_or(false);
    if (const std::string* category = text(at("Accessory Category"))) r.category = *category;
    const std::string* transport = text(at("Transport Type"));
    r.isBluetooth = transport && lower(*transport) == "bluetooth";
    return r;
}

std::vector<ListReading> listReadings(platform::PowerSources& power) {
    std::vector<ListReading> readings;
    auto sources = power.accessorySources();
    if (!sources) return readings;
    for (const auto& description : *sources)
        if (auto r = listReading(description)) readings.push_back(std::move(*r));
    return readings;
}

std::vector<RegistryReading> registryReadings(platform::HIDRegistry& registry) {
    std::vector<RegistryReading> readings;
    auto services = registry.services("AppleDeviceManagementHIDEventService");
    if (!services) return readings;
    for (const auto& entry : *services) {
        auto at = [&](std::string_view key) { return platform::infoLookup(entry, key); };
        auto percent = exactInteger(at("BatteryPercent"));
        if (!percent) continue;
        if (boolean(at("Built-In")) == true) continue;
        RegistryReading r;
        const std::string* product = text(at("Product"));
        r.name = product ? *product : "Bluetooth Device";
        if (const std::string* address = text(at("DeviceAddress"))) {
            std::string a = platform::text::uppercased(*address, "en");
            std::replace(a.begin(), a.end(), '-', ':');
            r.address = a;
        }
        r.percent = clampPercent(*percent);
        bool seen = std::any_of(readings.begin(), readings.end(), [&](const RegistryReading& o) {
            return o.name == r.name && o.address == r.address;
        });
        if (!seen) readings.push_back(std::move(r));
    }
    return readings;
}

std::set<std::string> bluetoothAudioNames(platform::AudioDevices& audio) {
    std::set<std::string> names;
    auto ids = audio.deviceIDs();
    if (!ids) return names;
    for (auto id : *ids) {
        auto transport = audio.transportType(id);
        if (!transport) continue;
        if (*transport != platform::audioTransportBluetooth &&
            *transport != platform::audioTransportBluetoothLE)
            continue;
        auto name = audio.name(id);
        if (!name || !*name || (*name)->empty()) continue;
        names.insert(**name);
    }
    return names;
}

std::vector<AccessoryBattery> merge(const std::vector<ListReading>& list,
                                    const std::vector<RegistryReading>& registry,
                                    const std::set<std::string>& audioNames) {
    using Role = AccessoryPartRole;
    std::vector<AccessoryBattery> result;
    for (const auto& r : registry) {
        std::string key = r.address.value_or(r.name);
        if (std::any_of(result.begin(), result.end(), [&](const auto& b) { return b.id == key; }))
            continue;
        result.push_back(
            AccessoryBattery::make(key, r.name, matchAccessoryKind(r.name, std::nullopt, false),
                                   {AccessoryBattery::Part::make(Role::main, r.percent, false)}));
    }

    std::set<std::string> known;
    for (const auto& n : audioNames) known.insert(lower(n));
    for (const auto& r : registry) known.insert(lower(r.name));

    std::vector<std::pair<std::string, std::vector<const ListReading*>>> groups;
    for (const auto& r : list) {
        if (r.isBluetooth && !known.count(lower(r.name))) continue;
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const auto& g) { return g.first == r.name; });
        if (it == groups.end()) {
            groups.emplace_back(r.name, std::vector<const ListReading*>{});
            it = groups.end() - 1;
        }
        it->second.push_back(&r);
    }

    for (const auto& [name, readings] : groups) {
        std::vector<AccessoryBattery::Part> parts;
        for (const ListReading* r : readings) {
            Role role = r->part == ListReading::Part::left           ? Role::left
                        : r->part == ListReading::Part::right        ? Role::right
                        : r->part == ListReading::Part::chargingCase ? Role::chargingCase
                                                                     : Role::main;
            if (std::any_of(parts.begin(), parts.end(),
                            [&](const auto& p) { return p.role == role; }))
                continue;
            parts.push_back(AccessoryBattery::Part::make(role, r->percent, r->isCharging));
        }
        bool hasBuds = std::any_of(parts.begin(), parts.end(), [](const auto& p) {
            return p.role == Role::left || p.role == Role::right;
        });
        AccessoryBatteryKind kind = matchAccessoryKind(name, readings.front()->category, hasBuds);
        std::string lowered = lower(name);
        auto same = std::find_if(result.begin(), result.end(),
                                 [&](const auto& b) { return lower(b.name) == lowered; });
        if (same != result.end()) {
            *same = AccessoryBattery::make(same->id, same->name, same->kind, parts);
        } else {
            result.push_back(AccessoryBattery::make(name, name, kind, parts));
        }
    }

    std::erase_if(result, [](const AccessoryBattery& b) { return b.parts.empty(); });
    std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
        return platform::text::localizedStandardCompare(a.name, b.name) < 0;
    });
    return result;
}

std::vector<AccessoryBattery> read(const Sources& sources) {
    auto list = sources.power ? listReadings(*sources.power) : std::vector<ListReading>{};
    auto registry =
        sources.registry ? registryReadings(*sources.registry) : std::vector<RegistryReading>{};
    auto names = sources.audio ? bluetoothAudioNames(*sources.audio) : std::set<std::string>{};
    return merge(list, registry, names);
}

std::vector<AccessoryBattery> read() {
    return read(Sources{});
}

}  // namespace AccessoryBatteryReader
}  // namespace orrinvel

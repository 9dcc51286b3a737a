#include "geometry/snap_request.h"

#include <limits>
#include <string>

#include "geometry/hashing.h"

namespace kesta {

nlohmann::ordered_json SnapSettings::toJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["gap"] = platform::jsonNumber(gap);
    j["repeatMode"] = repeatMode.toJson();
    j["almostMaximizeShare"] = platform::jsonNumber(almostMaximizeShare);
    j["sizeStep"] = platform::jsonNumber(sizeStep);
    return j;
}

std::optional<SnapSettings> SnapSettings::fromJson(const nlohmann::ordered_json& j) {
    if (!j.is_object()) return std::nullopt;
    auto gap = j.find("gap");
    auto mode = j.find("repeatMode");
    auto share = j.find("almostMaximizeShare");
    auto step = j.find("sizeStep");
    if (gap == j.end() || mode == j.end() || share == j.end() || step == j.end()) {
        return std::nullopt;
    }
    if (!gap->is_number() || !share->is_number() || !step->is_number()) return std::nullopt;
    auto repeatMode = RepeatMode::fromJson(*mode);
    if (!repeatMode) return std::nullopt;
    return SnapSettings{gap->get<double>(), *repeatMode, share->get<double>(), step->get<double>()};
}

nlohmann::ordered_json SnapRecord::toJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["action"] = action.toJson();
    if (subAction) j["subAction"] = subAction->toJson();
    j["rect"] = platform::toJson(rect);
    j["count"] = count;
    return j;
}

std::optional<SnapRecord> SnapRecord::fromJson(const nlohmann::ordered_json& j) {
    if (!j.is_object()) return std::nullopt;
    auto action = j.find("action");
    auto rect = j.find("rect");
    auto count = j.find("count");
    if (action == j.end() || rect == j.end() || count == j.end()) return std::nullopt;
    auto parsedAction = WindowAction::fromJson(*action);
    auto parsedRect = platform::rectFromJson(*rect);
    if (!parsedAction || !parsedRect) return std::nullopt;
    // A count is a signed 64-bit integer; larger unsigned values do not fit.
    if (!count->is_number_integer()) return std::nullopt;
    if (count->is_number_unsigned() &&
        count->get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
    }
    SnapRecord record{*parsedAction, std::nullopt, *parsedRect, count->get<std::int64_t>()};
    if (auto sub = j.find("subAction"); sub != j.end() && !sub->is_null()) {
        record.subAction = SubAction::fromJson(*sub);
        if (!record.subAction) return std::nullopt;
    }
    return record;
}

std::string_view SnapResult::title() const {
    if (action == WindowAction::centerTwoThirds) return action.title();
    if (subAction) return subAction->title();
    return action.title();
}

std::ostream& operator<<(std::ostream& os, const SnapSettings& s) {
    return os << "SnapSettings(gap " << s.gap << ", " << s.repeatMode << ", share "
              << s.almostMaximizeShare << ", step " << s.sizeStep << ")";
}

std::ostream& operator<<(std::ostream& os, const SnapRecord& r) {
    os << "SnapRecord(" << r.action;
    if (r.subAction) os << "/" << *r.subAction;
    return os << ", " << r.rect << ", count " << r.count << ")";
}

std::ostream& operator<<(std::ostream& os, const SnapResult& r) {
    os << "SnapResult(" << r.action;
    if (r.subAction) os << "/" << *r.subAction;
    return os << ", rect " << r.rect << ", calculated " << r.calculated << ", screen "
              << r.screenIndex << ", bounds " << r.bounds << ")";
}

}  // namespace kesta

std::size_t std::hash<kesta::SnapSettings>::operator()(const kesta::SnapSettings& s) const {
    std::size_t seed = 0;
    kesta::hashField(seed, s.gap);
    kesta::hashField(seed, s.repeatMode);
    kesta::hashField(seed, s.almostMaximizeShare);
    kesta::hashField(seed, s.sizeStep);
    return seed;
}

std::size_t std::hash<kesta::SnapRecord>::operator()(const kesta::SnapRecord& r) const {
    std::size_t seed = 0;
    kesta::hashField(seed, r.action);
    kesta::hashField(seed, r.subAction);
    kesta::hashCombine(seed, kesta::hashRect(r.rect));
    kesta::hashField(seed, r.count);
    return seed;
}

std::size_t std::hash<kesta::SnapResult>::operator()(const kesta::SnapResult& r) const {
    std::size_t seed = 0;
    kesta::hashCombine(seed, kesta::hashRect(r.rect));
    kesta::hashCombine(seed, kesta::hashRect(r.calculated));
    kesta::hashField(seed, r.screenIndex);
    kesta::hashField(seed, r.action.rawValue());
    // An absent sub-action hashes as a marker no raw name can equal.
    kesta::hashField(seed, r.subAction ? r.subAction->rawValue() : std::string_view("\0", 1));
    kesta::hashCombine(seed, kesta::hashRect(r.bounds));
    return seed;
}

#include "kit/calendar/calendar_values.h"

#include <algorithm>

#include "kit/shared/shared_json.h"
#include "platform/text.h"

namespace orrinvel::calendar_values {

std::optional<std::int64_t> integerMember(const nlohmann::json& object, std::string_view key) {
    const auto* member = shared_json::member(object, key);
    return member ? shared_json::int64Value(*member) : std::nullopt;
}

std::optional<bool> boolMember(const nlohmann::json& object, std::string_view key) {
    const auto* member = shared_json::member(object, key);
    if (!member || !member->is_boolean()) return std::nullopt;
    return member->get<bool>();
}

std::optional<std::vector<std::string>> stringListMember(const nlohmann::json& object,
                                                         std::string_view key) {
    const auto* member = shared_json::member(object, key);
    if (!member || !member->is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& element : *member) {
        if (!element.is_string()) return std::nullopt;
        out.push_back(element.get<std::string>());
    }
    return out;
}

std::int64_t versionMember(const nlohmann::json& object) {
    const auto* member = shared_json::member(object, "version");
    if (!member) return 1;
    return shared_json::int64Value(*member).value_or(1);
}

std::vector<std::string> importedMember(const nlohmann::json& object) {
    return stringListMember(object, "imported").value_or(std::vector<std::string>{});
}

std::string preparedTitle(std::string_view text, std::size_t limit) {
    return platform::text::prefixCharacters(platform::text::trimmed(text), limit);
}

void noteImported(std::vector<std::string>& imported, std::string_view key) {
    if (std::find(imported.begin(), imported.end(), key) == imported.end())
        imported.emplace_back(key);
}

}  // namespace orrinvel::calendar_values

#include "kit/shared/shared_colors.h"

#include <algorithm>
#include <cstdint>

#include "kit/shared/shared_json.h"
#include "platform/bundle.h"
#include "platform/text.h"

namespace orrinvel {

namespace {

constexpr std::string_view kPrefix = "app.quennorbask.";

// The upper-case ASCII digit of a hexadecimal digit, full-width forms included.
std::optional<char> hexDigit(char32_t c) {
    if (c >= 0xFF10 && c <= 0xFF19) c = c - 0xFF10 + U'0';
    else if (c >= 0xFF21 && c <= 0xFF26) c = c - 0xFF21 + U'A';
    else if (c >= 0xFF41 && c <= 0xFF46) c = c - 0xFF41 + U'a';
    if (c >= U'0' && c <= U'9') return static_cast<char>(c);
    if (c >= U'A' && c <= U'F') return static_cast<char>(c);
    if (c >= U'a' && c <= U'f') return static_cast<char>(c - U'a' + U'A');
    return std::nullopt;
}

}  // namespace

SharedColors::SharedColors(const std::vector<std::string>& texts) : recent(normalizeList(texts)) {}

std::optional<std::string> SharedColors::normalize(std::string_view text) {
    std::string trimmed = platform::text::trimmed(text, platform::text::TrimSet::whitespace);
    std::string_view rest = trimmed;
    if (!rest.empty() && rest.front() == '#') rest.remove_prefix(1);
    // Six characters, each one hexadecimal digit (a digit with a combining mark is none).
    const std::u16string units = platform::text::toUTF16(rest);
    if (units.size() != 6) return std::nullopt;
    std::string colour = "#";
    for (char16_t unit : units) {
        auto digit = hexDigit(unit);
        if (!digit) return std::nullopt;
        colour += *digit;
    }
    return colour;
}

std::vector<std::string> SharedColors::normalizeList(const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    for (const auto& text : texts) {
        if (out.size() >= limit) break;
        auto colour = normalize(text);
        if (colour && std::find(out.begin(), out.end(), *colour) == out.end())
            out.push_back(std::move(*colour));
    }
    return out;
}

std::vector<std::string> SharedColors::parseList(const std::optional<std::string>& text) {
    std::vector<std::string> out;
    if (!text) return out;
    std::size_t start = 0;
    while (start <= text->size()) {
        std::size_t end = text->find(',', start);
        if (end == std::string::npos) end = text->size();
        if (end > start)
            if (auto colour = normalize(std::string_view(*text).substr(start, end - start)))
                out.push_back(std::move(*colour));
        start = end + 1;
    }
    return out;
}

void SharedColors::add(std::string_view text) {
    auto colour = normalize(text);
    if (!colour) return;
    std::erase(recent, *colour);
    recent.insert(recent.begin(), std::move(*colour));
    if (recent.size() > limit) recent.resize(limit);
}

void SharedColors::setRecent(const std::vector<std::string>& texts) {
    recent = normalizeList(texts);
}

std::optional<SharedColors> SharedColors::decode(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    SharedColors value;
    const auto* version = shared_json::member(json, "version");
    value.version = version && version->is_number_integer() ? *version : nlohmann::json(1);
    const auto* recent = shared_json::member(json, "recent");
    if (recent && recent->is_array()) {
        std::vector<std::string> texts;
        for (const auto& element : *recent) {
            if (element.is_string())
                texts.push_back(element.get<std::string>());
            else
                value.kept.elements.emplace_back(SIZE_MAX, element);  // after the colours
        }
        value.recent = normalizeList(texts);
    } else if (recent && recent->is_string()) {
        value.recent = normalizeList(parseList(recent->get<std::string>()));
    }
    keepUnknownMembers(json, {"version", "recent"}, value.kept);
    return value;
}

nlohmann::json SharedColors::encode() const {
    nlohmann::json list(recent);
    for (const auto& [_, element] : kept.elements) list.push_back(element);
    return withKeptMembers({{"version", version}, {"recent", std::move(list)}}, kept);
}

std::optional<platform::Defaults> SharedColors::siblingDefaults(
    std::string_view word, std::optional<std::string> bundleIdentifier) {
    if (!bundleIdentifier) bundleIdentifier = platform::Bundle::main().bundleIdentifier();
    if (!bundleIdentifier || bundleIdentifier->rfind(kPrefix, 0) != 0) return std::nullopt;
    const std::string_view rest = std::string_view(*bundleIdentifier).substr(kPrefix.size());
    const std::size_t dot = rest.find('.');
    const std::string_view head = rest.substr(0, dot);
    const std::string_view tail = dot == std::string_view::npos ? "" : rest.substr(dot);
    if (head == word) return platform::Defaults::standard();
    return platform::Defaults::domain(std::string(kPrefix) + std::string(word) + std::string(tail));
}

std::vector<std::vector<std::string>> SharedColors::tesselColorLists(
    const std::optional<std::string>& data) {
    std::vector<std::vector<std::string>> lists;
    if (!data) return lists;
    auto parsed = shared_json::parse(*data);
    if (!parsed || !parsed->is_array()) return lists;
    if (!std::all_of(parsed->begin(), parsed->end(), [](const auto& e) { return e.is_object(); }))
        return lists;
    for (const auto& widget : *parsed) {
        if (shared_json::stringMember(widget, "kind") != "colorPicker") continue;
        const auto* options = shared_json::member(widget, "options");
        if (!options) continue;
        auto colours = parseList(shared_json::stringMember(*options, "colors"));
        if (!colours.empty()) lists.push_back(std::move(colours));
    }
    return lists;
}

std::vector<std::string> SharedColors::mergeLists(const std::vector<std::vector<std::string>>& lists) {
    std::vector<std::vector<std::string>> normalised;
    std::size_t longest = 0;
    for (const auto& list : lists) {
        std::vector<std::string> colours;
        for (const auto& text : list)
            if (auto colour = normalize(text)) colours.push_back(std::move(*colour));
        longest = std::max(longest, colours.size());
        normalised.push_back(std::move(colours));
    }
    std::vector<std::string> interleaved;
    for (std::size_t i = 0; i < longest; ++i)
        for (const auto& list : normalised)
            if (i < list.size()) interleaved.push_back(list[i]);
    return normalizeList(interleaved);
}

std::optional<SharedColors> SharedColors::legacyValue(const std::optional<std::string>& tesselData,
                                                      const std::optional<std::string>& penmarText) {
    std::vector<std::vector<std::string>> lists = {parseList(penmarText)};
    for (auto& list : tesselColorLists(tesselData)) lists.push_back(std::move(list));
    auto merged = mergeLists(lists);
    if (merged.empty()) return std::nullopt;
    SharedColors value;
    value.recent = std::move(merged);
    return value;
}

std::optional<SharedColors> SharedColors::legacy(std::optional<std::string> bundleIdentifier) {
    std::optional<std::string> tesselData, penmarText;
    if (auto tessel = siblingDefaults("tessel", bundleIdentifier)) {
        (void)tessel->synchronize();
        if (auto data = tessel->dataValue("widgets")) tesselData.emplace(data->begin(), data->end());
    }
    if (auto penmar = siblingDefaults("penmar", bundleIdentifier)) {
        (void)penmar->synchronize();
        penmarText = penmar->stringValue("penmar.colorpicker.recent");
    }
    return legacyValue(tesselData, penmarText);
}

}  // namespace orrinvel

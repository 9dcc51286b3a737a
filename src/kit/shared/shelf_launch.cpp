#include "kit/shared/shared_json.h"
#include "kit/shared/shared_shelf.h"
#include "platform/digest.h"

namespace orrinvel {

using Item = SharedShelf::Item;
using Entry = SharedShelf::EarlierEntry;

platform::Expected<Entry, std::string> Entry::decode(const nlohmann::json& json) {
    if (!json.is_object()) return platform::unexpected(std::string("An entry is not an object"));
    auto text = shared_json::stringMember(json, "bookmark");
    auto bytes = text ? platform::base64Decode(*text) : std::nullopt;
    if (!bytes) return platform::unexpected(std::string("An entry needs a bookmark"));
    if (bytes->empty()) return platform::unexpected(std::string("An empty bookmark"));
    Entry entry;
    entry.bookmark = std::move(*bytes);
    entry.id = shared_json::uuidMember(json, "id");
    entry.name = shared_json::stringMember(json, "name");
    auto flag = [&](std::string_view key) -> std::optional<bool> {
        const auto* member = shared_json::member(json, key);
        if (!member || !member->is_boolean()) return std::nullopt;
        return member->get<bool>();
    };
    entry.made = flag("made");
    entry.added = shared_json::numberMember(json, "added");
    entry.scoped = flag("scoped");
    return entry;
}

std::vector<Entry> SharedShelf::earlierEntries(std::string_view bytes) {
    std::vector<Entry> entries;
    auto parsed = shared_json::parse(bytes);
    if (!parsed || !parsed->is_array()) return entries;
    for (const auto& element : *parsed)
        if (auto entry = Entry::decode(element)) entries.push_back(std::move(*entry));
    return entries;
}

std::vector<Item> SharedShelf::earlierItems(std::string_view bytes, double now) {
    std::vector<Item> items;
    const auto entries = earlierEntries(bytes);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        const auto path = bookmarkPath(entry.bookmark);
        std::string name = path ? std::filesystem::path(*path).filename().string() : entry.name.value_or("");
        items.push_back(Item{entry.id.value_or(Item::derivedID(entry.bookmark)), entry.bookmark,
                             std::move(name), entry.added.value_or(now - double(i)),
                             entry.made.value_or(false), path});
    }
    return items;
}

std::map<std::string, std::string> SharedShelf::scopedBookmarks(std::string_view bytes) {
    std::map<std::string, std::string> scoped;
    for (const auto& entry : earlierEntries(bytes))
        if (entry.scoped.value_or(false))
            scoped.emplace(entry.id.value_or(Item::derivedID(entry.bookmark)), entry.bookmark);
    return scoped;
}

std::vector<Item> SharedShelf::mergeEarlier(const std::vector<Item>& given,
                                            std::optional<bool> keeps, std::string_view source) {
    if (std::find(merged.begin(), merged.end(), source) != merged.end()) return {};
    merged.emplace_back(source);
    if (keeps) keepsAfterRestart = *keeps;
    auto taken = itemsWithNewKeys(given);
    items.insert(items.end(), taken.begin(), taken.end());
    return taken;
}

std::vector<Item> prepareShelf(SharedDocument<SharedShelf>& document, std::string_view source,
                               const SharedShelf::Boot& boot,
                               const std::function<std::optional<SharedShelf::Earlier>()>& earlier) {
    const auto& merged = document.value().merged;
    std::optional<SharedShelf::Earlier> handed;
    if (std::find(merged.begin(), merged.end(), source) == merged.end() && earlier) handed = earlier();
    std::vector<Item> taken;
    const bool stored = document.update([&](SharedShelf& shelf) {
        taken.clear();
        if (handed) taken = shelf.mergeEarlier(handed->items, handed->keepsAfterRestart, source);
        (void)shelf.applyBoot(boot, 60);
    });
    return stored ? taken : std::vector<Item>{};
}

}  // namespace orrinvel

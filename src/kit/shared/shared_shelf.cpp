#include "kit/shared/shared_shelf.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "kit/shared/clipboard_pins.h"
#include "kit/shared/shared_json.h"
#include "platform/clock.h"
#include "platform/digest.h"

namespace orrinvel {

using Item = SharedShelf::Item;

std::string Item::key() const {
    return path ? *path : id;
}

std::string Item::derivedID(std::string_view bytes) {
    return shared_json::derivedUUID(bytes);
}

platform::Expected<Item, std::string> Item::decode(const nlohmann::json& json) {
    if (!json.is_object()) return platform::unexpected(std::string("An item is not an object"));
    Item item;
    if (auto text = shared_json::stringMember(json, "bookmark"))
        item.bookmark = platform::base64Decode(*text).value_or("");
    if (auto path = shared_json::stringMember(json, "path"); path && !path->empty()) item.path = *path;
    if (item.bookmark.empty() && !item.path)
        return platform::unexpected(std::string("An item needs a bookmark or a path"));
    item.id = shared_json::uuidMember(json, "id").value_or(
        derivedID(item.bookmark.empty() ? *item.path : item.bookmark));
    if (auto name = shared_json::stringMember(json, "name")) {
        item.name = *name;
    } else if (item.path) {
        item.name = std::filesystem::path(*item.path).filename().string();
    }
    item.added = shared_json::numberMember(json, "added").value_or(ClipboardPins::distantPast);
    const auto* made = shared_json::member(json, "made");
    item.made = made && made->is_boolean() && made->get<bool>();
    keepUnknownMembers(json, {"id", "bookmark", "name", "added", "made", "path"}, item.kept);
    return item;
}

nlohmann::json Item::encode() const {
    nlohmann::json object = {{"id", id},       {"bookmark", platform::base64Encode(bookmark)},
                             {"name", name},   {"added", added},
                             {"made", made}};
    if (path) object["path"] = *path;
    return withKeptMembers(std::move(object), kept);
}

SharedShelf::Boot SharedShelf::Boot::current(const std::filesystem::path& proc) {
    Boot boot;
    boot.time = platform::wallTime() - platform::uptime();
    std::ifstream stat(proc / "stat");
    for (std::string line; std::getline(stat, line);) {
        if (line.rfind("btime ", 0) != 0) continue;
        const long long seconds = std::atoll(line.c_str() + 6);
        if (seconds >= 1) boot.time = double(seconds) - platform::kReferenceDateUnixOffset;
        break;
    }
    std::ifstream id(proc / "sys" / "kernel" / "random" / "boot_id");
    std::string session;
    if (std::getline(id, session) && !session.empty()) boot.session = session;
    return boot;
}

std::vector<Item> SharedShelf::itemsWithNewKeys(const std::vector<Item>& given) const {
    std::set<std::string> keys;
    for (const auto& item : items) keys.insert(item.key());
    std::vector<Item> taken;
    for (const auto& item : given)
        if (keys.insert(item.key()).second) taken.push_back(item);
    return taken;
}

std::vector<Item> SharedShelf::add(const std::vector<Item>& given) {
    auto taken = itemsWithNewKeys(given);
    items.insert(items.begin(), taken.begin(), taken.end());
    return taken;
}

void SharedShelf::remove(const std::set<std::string>& ids) {
    std::erase_if(items, [&](const Item& item) { return ids.count(item.id) != 0; });
}

bool SharedShelf::applyBoot(const Boot& boot, double tolerance) {
    if (boot.session && bootSession) {
        if (*boot.session == *bootSession) return false;
    } else if (bootTime && std::fabs(boot.time - *bootTime) <= tolerance) {
        return false;
    }
    bool emptied = false;
    if ((bootTime || bootSession) && !keepsAfterRestart && !items.empty()) {
        items.clear();
        emptied = true;
    }
    bootTime = boot.time;
    bootSession = boot.session;
    return emptied;
}

std::optional<SharedShelf> SharedShelf::decode(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    SharedShelf shelf;
    const auto* version = shared_json::member(json, "version");
    if (auto v = version ? shared_json::int64Value(*version) : std::nullopt) shelf.version = *v;
    if (const auto* list = shared_json::member(json, "items"); list && list->is_array()) {
        for (const auto& element : *list) {
            if (auto item = Item::decode(element)) {
                shelf.items.push_back(std::move(*item));
            } else {
                shelf.kept.elements.emplace_back(shelf.items.size(), element);
            }
        }
    }
    const auto* keeps = shared_json::member(json, "keepsAfterRestart");
    shelf.keepsAfterRestart = !(keeps && keeps->is_boolean()) || keeps->get<bool>();
    shelf.bootTime = shared_json::numberMember(json, "bootTime");
    shelf.bootSession = shared_json::stringMember(json, "bootSession");
    shelf.merged = shared_json::stringsMember(json, "merged").value_or(std::vector<std::string>{});
    keepUnknownMembers(json, {"version", "items", "keepsAfterRestart", "bootTime", "bootSession", "merged"},
                       shelf.kept);
    return shelf;
}

nlohmann::json SharedShelf::encode() const {
    nlohmann::json object = {{"version", version},
                             {"items", encodeKeptList(items, kept)},
                             {"keepsAfterRestart", keepsAfterRestart},
                             {"merged", merged}};
    if (bootTime) object["bootTime"] = *bootTime;
    if (bootSession) object["bootSession"] = *bootSession;
    return withKeptMembers(std::move(object), kept);
}

}  // namespace orrinvel

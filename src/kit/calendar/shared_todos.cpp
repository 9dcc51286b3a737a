#include "kit/calendar/shared_todos.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "kit/calendar/calendar_values.h"
#include "kit/calendar/tessel_import.h"
#include "kit/shared/shared_json.h"
#include "kit/shared/widget_records.h"

namespace orrinvel {

namespace {

// One item of a Tessel "todo" widget's "items" option.
struct TesselItem {
    std::optional<std::string> id;
    std::string title;
    std::optional<bool> done;

    static std::optional<TesselItem> decode(const nlohmann::json& json) {
        TesselItem item;
        if (const auto* id = shared_json::member(json, "id"); id && !id->is_null()) {
            item.id = shared_json::uuidMember(json, "id");
            if (!item.id) return std::nullopt;
        }
        auto title = shared_json::stringMember(json, "title");
        if (!title) return std::nullopt;
        item.title = std::move(*title);
        if (const auto* done = shared_json::member(json, "done"); done && !done->is_null()) {
            if (!done->is_boolean()) return std::nullopt;
            item.done = done->get<bool>();
        }
        return item;
    }
};

// The widget's id with its last two bytes combined with `n` (16 bits, high byte first).
std::string derivedItemId(const std::string& widgetId, unsigned n) {
    const auto head = widgetId.substr(0, widgetId.size() - 4);
    const unsigned last =
        static_cast<unsigned>(std::stoul(widgetId.substr(widgetId.size() - 4), nullptr, 16));
    return head + fmt::format("{:04X}", (last ^ n) & 0xFFFFu);
}

}  // namespace

// --- items ---

nlohmann::json SharedToDoItem::encode() const {
    return calendar_values::withKeptMembers({{"id", id}, {"title", title}, {"done", done}}, kept);
}

std::optional<SharedToDoItem> SharedToDoItem::decode(const nlohmann::json& json) {
    auto id = shared_json::uuidMember(json, "id");
    auto title = shared_json::stringMember(json, "title");
    if (!id || !title) return std::nullopt;
    SharedToDoItem item{std::move(*id), std::move(*title),
                        calendar_values::boolMember(json, "done").value_or(false)};
    calendar_values::keepUnknownMembers(json, {"id", "title", "done"}, item.kept);
    return item;
}

// --- one list ---

std::string SharedToDoList::preparedTitle(std::string_view title) {
    return calendar_values::preparedTitle(title, titleLimit);
}

std::vector<SharedToDoItem> SharedToDoList::openItems() const {
    std::vector<SharedToDoItem> out;
    std::copy_if(items.begin(), items.end(), std::back_inserter(out),
                 [](auto& i) { return !i.done; });
    return out;
}

std::vector<SharedToDoItem> SharedToDoList::doneItems() const {
    std::vector<SharedToDoItem> out;
    std::copy_if(items.begin(), items.end(), std::back_inserter(out),
                 [](auto& i) { return i.done; });
    return out;
}

std::vector<SharedToDoItem> SharedToDoList::orderedItems() const {
    auto out = openItems();
    auto done = doneItems();
    out.insert(out.end(), done.begin(), done.end());
    return out;
}

std::optional<SharedToDoItem> SharedToDoList::add(std::string_view title, std::string id) {
    auto prepared = preparedTitle(title);
    if (prepared.empty() || items.size() >= itemLimit) return std::nullopt;
    SharedToDoItem item{std::move(id), std::move(prepared), false};
    auto position = items.end();
    while (position != items.begin() && std::prev(position)->done) --position;
    items.insert(position, item);
    return item;
}

void SharedToDoList::setDone(bool done, std::string_view id) {
    for (auto& i : items)
        if (i.id == id) {
            i.done = done;
            return;
        }
}

void SharedToDoList::rename(std::string_view id, std::string_view title) {
    auto prepared = preparedTitle(title);
    if (prepared.empty()) return;
    for (auto& i : items)
        if (i.id == id) {
            i.title = std::move(prepared);
            return;
        }
}

void SharedToDoList::remove(std::string_view id) {
    std::erase_if(items, [&](const SharedToDoItem& i) { return i.id == id; });
}

std::size_t SharedToDoList::clearDone() {
    return std::erase_if(items, [](const SharedToDoItem& i) { return i.done; });
}

void SharedToDoList::move(std::string_view id, std::int64_t position) {
    auto found =
        std::find_if(items.begin(), items.end(), [&](auto& i) { return i.id == id && !i.done; });
    if (found == items.end()) return;
    const SharedToDoItem moving = *found;
    std::vector<SharedToDoItem> open;
    for (const auto& i : items)
        if (!i.done && i.id != id) open.push_back(i);
    const auto at = std::clamp<std::int64_t>(position, 0, static_cast<std::int64_t>(open.size()));
    open.insert(open.begin() + at, moving);
    auto done = doneItems();
    open.insert(open.end(), done.begin(), done.end());
    items = std::move(open);
}

nlohmann::json SharedToDoList::encode() const {
    nlohmann::json json = {{"id", id}, {"items", calendar_values::encodeList(items, kept)}};
    if (ownerWidget) json["ownerWidget"] = *ownerWidget;
    return calendar_values::withKeptMembers(std::move(json), kept);
}

std::optional<SharedToDoList> SharedToDoList::decode(const nlohmann::json& json) {
    auto id = shared_json::uuidMember(json, "id");
    if (!id) return std::nullopt;
    SharedToDoList list;
    list.id = std::move(*id);
    list.items = calendar_values::firstOfEachId(
        calendar_values::listMember<SharedToDoItem>(json, "items", &list.kept));
    list.ownerWidget = shared_json::uuidMember(json, "ownerWidget");
    calendar_values::keepUnknownMembers(json, {"id", "items", "ownerWidget"}, list.kept);
    return list;
}

// --- the document ---

const SharedToDoList* SharedToDos::list(std::string_view id) const {
    for (const auto& l : lists)
        if (l.id == id) return &l;
    return nullptr;
}

void SharedToDos::editList(std::string_view id,
                           const std::function<void(SharedToDoList&)>& change) {
    for (auto& l : lists)
        if (l.id == id) {
            change(l);
            return;
        }
    SharedToDoList fresh{std::string(id), {}, std::nullopt};
    change(fresh);
    lists.push_back(std::move(fresh));
}

void SharedToDos::importTessel(const std::vector<TesselWidgetRecord>& widgets,
                               std::string_view sourceKey) {
    importTesselWidgets<SharedToDoList>(
        lists, imported, widgets, "todo", sourceKey,
        [](const TesselWidgetRecord& widget) -> std::optional<SharedToDoList> {
            const auto text = widgetOption(widget, "items");
            if (!text) return std::nullopt;
            const auto parsed = shared_json::parse(*text);
            std::vector<TesselItem> legacy;
            if (parsed && parsed->is_array())
                for (const auto& element : *parsed)
                    if (auto item = TesselItem::decode(element)) legacy.push_back(std::move(*item));
            SharedToDoList list{widget.id, {}, widget.id};
            std::set<std::string> taken;
            for (std::size_t p = 0; p < legacy.size(); ++p) {
                const auto& item = legacy[p];
                auto title = SharedToDoList::preparedTitle(item.title);
                auto id =
                    item.id ? *item.id : derivedItemId(widget.id, static_cast<unsigned>(p + 1));
                if (title.empty() || !taken.insert(id).second) continue;
                list.items.push_back({std::move(id), std::move(title), item.done.value_or(false)});
            }
            if (list.items.empty()) return std::nullopt;
            return list;
        });
}

nlohmann::json SharedToDos::encode() const {
    return calendar_values::listDocument(version, "lists", lists, imported, kept);
}

std::optional<SharedToDos> SharedToDos::decode(const nlohmann::json& json) {
    return calendar_values::decodeListDocument(json, "lists", &SharedToDos::lists);
}

}  // namespace orrinvel

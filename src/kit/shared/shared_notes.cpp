#include "kit/shared/shared_notes.h"

#include <algorithm>

#include "kit/shared/clipboard_pins.h"
#include "kit/shared/shared_documents.h"
#include "kit/shared/shared_json.h"
#include "kit/shared/widget_records.h"
#include "platform/digest.h"
#include "platform/internet_date.h"
#include "platform/text.h"

namespace orrinvel {

namespace {

using platform::text::TrimSet;

std::string trimmedAll(std::string_view text) {
    return platform::text::trimmed(text, TrimSet::whitespaceAndNewlines);
}

std::optional<double> dateMember(const nlohmann::json& object, std::string_view key, NoteDates dates) {
    if (dates == NoteDates::seconds) return shared_json::numberMember(object, key);
    auto text = shared_json::stringMember(object, key);
    if (!text || text->find('.') != std::string::npos) return std::nullopt;
    return platform::parseInternetDateTime(*text);
}

// The lines of a text, each newline character ending one (CR LF makes two).
std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> out;
    const std::u16string units = platform::text::toUTF16(text);
    std::size_t start = 0;
    for (std::size_t i = 0; i <= units.size(); ++i) {
        if (i == units.size() || platform::text::isNewline(units[i])) {
            out.push_back(platform::text::fromUTF16(std::u16string_view(units).substr(start, i - start)));
            start = i + 1;
        }
    }
    return out;
}

}  // namespace

QuickNote QuickNote::make(std::string id, std::string text, double created,
                          std::optional<double> modified, bool pinned) {
    return {std::move(id), std::move(text), created, modified.value_or(created), pinned};
}

bool QuickNote::isBlank() const {
    return trimmedAll(text).empty();
}

std::pair<std::optional<std::string>, std::string> QuickNote::titleAndBody() const {
    const auto all = lines(text);
    std::size_t i = 0;
    std::optional<std::string> title;
    for (; i < all.size(); ++i) {
        auto trimmed = platform::text::trimmed(all[i], TrimSet::whitespace);
        if (!trimmed.empty()) {
            title = std::move(trimmed);
            break;
        }
    }
    if (!title) return {std::nullopt, ""};
    ++i;
    while (i < all.size() && platform::text::trimmed(all[i], TrimSet::whitespace).empty()) ++i;
    std::string body;
    for (std::size_t k = i; k < all.size(); ++k) {
        if (k > i) body += '\n';
        body += all[k];
    }
    return {title, trimmedAll(body)};
}

std::optional<QuickNote> QuickNote::decode(const nlohmann::json& json, NoteDates dates) {
    auto id = shared_json::uuidMember(json, "id");
    if (!id) return std::nullopt;
    QuickNote note;
    note.id = std::move(*id);
    note.text = shared_json::stringMember(json, "text").value_or("");
    const auto created = dateMember(json, "created", dates);
    const auto modified = dateMember(json, "modified", dates);
    note.created = created.value_or(modified.value_or(ClipboardPins::distantPast));
    note.modified = modified.value_or(created.value_or(ClipboardPins::distantPast));
    const auto* pinned = shared_json::member(json, "pinned");
    note.pinned = pinned && pinned->is_boolean() && pinned->get<bool>();
    if (dates == NoteDates::seconds)
        keepUnknownMembers(json, {"id", "text", "created", "modified", "pinned"}, note.kept);
    return note;
}

nlohmann::json QuickNote::encode() const {
    return withKeptMembers(
        {{"id", id}, {"text", text}, {"created", created}, {"modified", modified}, {"pinned", pinned}},
        kept);
}

std::filesystem::path SharedNotes::fileURL() {
    return SharedDocuments::folder() / (std::string(documentName) + ".json");
}

const QuickNote* SharedNotes::note(std::string_view id) const {
    auto it = std::find_if(notes.begin(), notes.end(), [&](const QuickNote& n) { return n.id == id; });
    return it == notes.end() ? nullptr : &*it;
}

std::vector<QuickNote> SharedNotes::ordered() const {
    std::vector<QuickNote> shown;
    std::copy_if(notes.begin(), notes.end(), std::back_inserter(shown),
                 [](const QuickNote& n) { return !n.isBlank(); });
    std::stable_sort(shown.begin(), shown.end(), [](const QuickNote& a, const QuickNote& b) {
        if (a.pinned != b.pinned) return a.pinned;
        if (a.modified != b.modified) return a.modified > b.modified;
        return a.id < b.id;
    });
    return shown;
}

bool SharedNotes::storedIsNewer(double stored, double incoming, double now) {
    return stored > incoming && stored <= now;
}

void SharedNotes::setText(const std::string& text, std::string_view id, double editedAt, double now) {
    const bool blank = trimmedAll(text).empty();
    auto it = std::find_if(notes.begin(), notes.end(), [&](const QuickNote& n) { return n.id == id; });
    if (it == notes.end()) {
        if (!blank) notes.push_back(QuickNote::make(std::string(id), text, editedAt));
        return;
    }
    if (storedIsNewer(it->modified, editedAt, now)) return;
    if (blank) {
        notes.erase(it);
    } else if (it->text != text) {
        it->text = text;
        it->modified = editedAt;
    }
}

void SharedNotes::upsert(const QuickNote& incoming, double now) {
    auto it = std::find_if(notes.begin(), notes.end(),
                           [&](const QuickNote& n) { return n.id == incoming.id; });
    if (it == notes.end()) {
        if (!incoming.isBlank()) notes.push_back(incoming);
        return;
    }
    if (storedIsNewer(it->modified, incoming.modified, now)) {
        it->pinned = incoming.pinned;
    } else if (incoming.isBlank()) {
        notes.erase(it);
    } else {
        it->text = incoming.text;
        it->modified = incoming.modified;
        it->pinned = incoming.pinned;
    }
}

void SharedNotes::remove(std::string_view id) {
    std::erase_if(notes, [&](const QuickNote& n) { return n.id == id; });
}

std::optional<SharedNotes> SharedNotes::decode(const nlohmann::json& json, NoteDates dates) {
    if (!json.is_object()) return std::nullopt;
    SharedNotes value;
    const auto* version = shared_json::member(json, "version");
    value.version = version && version->is_number_integer() ? *version : nlohmann::json(1);
    const auto* list = shared_json::member(json, "notes");
    if (list && list->is_array()) {
        std::set<std::string> seen;
        for (const auto& element : *list) {
            auto note = QuickNote::decode(element, dates);
            if (note && seen.insert(note->id).second) {
                value.notes.push_back(std::move(*note));
            } else {
                value.kept.elements.emplace_back(value.notes.size(), element);
            }
        }
    }
    keepUnknownMembers(json, {"version", "notes"}, value.kept);
    return value;
}

nlohmann::json SharedNotes::encode() const {
    return withKeptMembers({{"version", version}, {"notes", encodeKeptList(notes, kept)}}, kept);
}

// The import.

namespace {

std::vector<SharedNotes::TesselWidget> noteWidgets(std::vector<TesselWidgetRecord> records) {
    std::vector<SharedNotes::TesselWidget> widgets;
    for (auto& record : records) {
        if (record.kind != "note") continue;
        SharedNotes::TesselWidget widget{std::move(record.id), std::nullopt, ""};
        if (auto note = record.options.find("note"); note != record.options.end())
            widget.note = shared_json::canonicalUUID(note->second);
        if (auto text = record.options.find("text"); text != record.options.end())
            widget.text = text->second;
        widgets.push_back(std::move(widget));
    }
    return widgets;
}

}  // namespace

std::vector<SharedNotes::TesselWidget> SharedNotes::decodeTesselWidgets(std::string_view bytes) {
    return noteWidgets(TesselWidgetRecord::decodeList(bytes));
}

std::vector<SharedNotes::TesselWidget> SharedNotes::readTesselWidgets(std::string_view domain) {
    return noteWidgets(TesselWidgetRecord::readWidgets(domain));
}

std::filesystem::path SharedNotes::penmarNotesURL() {
    return SharedDocuments::userDataFolder() / "Orrinvel Penmar" / "Notes.json";
}

std::optional<std::vector<QuickNote>> SharedNotes::decodePenmarNotes(std::string_view bytes) {
    auto parsed = shared_json::parse(bytes);
    auto value = parsed ? decode(*parsed, NoteDates::internet) : std::nullopt;
    if (!value) return std::nullopt;
    return std::move(value->notes);
}

std::map<std::string, std::string> SharedNotes::adoptTesselWidgets(
    const std::vector<TesselWidget>& widgets, std::set<std::string> bound, double now) {
    std::map<std::string, std::string> binding;
    auto bind = [&](const TesselWidget& w, const std::string& noteID) {
        binding[w.widget] = noteID;
        bound.insert(noteID);
    };
    for (std::size_t n = 0; n < widgets.size(); ++n) {
        const auto& widget = widgets[n];
        const std::string key = trimmedAll(widget.text);
        if (key.empty()) continue;
        const double time = now - double(n);
        const std::string candidate = widget.note.value_or(widget.widget);
        auto it = std::find_if(notes.begin(), notes.end(),
                               [&](const QuickNote& q) { return q.id == candidate; });
        if (it != notes.end() && !bound.count(candidate)) {
            if (trimmedAll(it->text) == key || widget.note) {
                bind(widget, candidate);
                continue;
            }
            if (it->created == it->modified) {
                it->text = widget.text;
                it->modified = std::max(it->created, time);
                bind(widget, candidate);
                continue;
            }
        }
        auto sameText = std::find_if(notes.begin(), notes.end(), [&](const QuickNote& q) {
            return !bound.count(q.id) && trimmedAll(q.text) == key;
        });
        if (sameText != notes.end()) {
            bind(widget, sameText->id);
            continue;
        }
        const std::string id = note(candidate) ? platform::randomUUID() : candidate;
        notes.push_back(QuickNote::make(id, widget.text, time));
        bind(widget, id);
    }
    return binding;
}

void SharedNotes::mergeNotes(const std::vector<QuickNote>& incoming) {
    for (const auto& given : incoming) {
        if (given.isBlank()) continue;
        const std::string key = trimmedAll(given.text);
        auto it = std::find_if(notes.begin(), notes.end(), [&](const QuickNote& q) {
            return q.id == given.id || trimmedAll(q.text) == key;
        });
        if (it == notes.end()) {
            notes.push_back(given);
        } else if (given.pinned) {
            it->pinned = true;
        }
    }
}

SharedNotes SharedNotes::legacy(const std::vector<TesselWidget>& tessel,
                                const std::vector<QuickNote>& penmar, double now) {
    SharedNotes value;
    (void)value.adoptTesselWidgets(tessel, {}, now);
    value.mergeNotes(penmar);
    return value;
}

}  // namespace orrinvel

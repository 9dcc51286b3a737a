#pragma once
// The one-time import of Orrinvel Tessel's widgets into a list document: the
// contract that the stopwatches, countdowns and to-do lists share. Pure; any thread.
//
// - Nothing changes when `imported` already holds the source key, so an entry
//   the user removed after an import never comes back.
// - Widgets are visited in order; only those of exactly `kind` are mapped.
// - A widget is passed over when an entry already has its id as `id` or as
//   `ownerWidget` (entries added earlier in the same pass count).
// - `map` builds the entry (none passes the widget over); `add` puts it in.
// - At the end the source key is appended to `imported`.

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/calendar/calendar_values.h"
#include "kit/shared/widget_records.h"

namespace orrinvel {

template <class Entry>
void importTesselWidgets(std::vector<Entry>& entries, std::vector<std::string>& imported,
                         const std::vector<TesselWidgetRecord>& widgets, std::string_view kind,
                         std::string_view sourceKey,
                         const std::function<std::optional<Entry>(const TesselWidgetRecord&)>& map,
                         const std::function<void(Entry)>& add = {}) {
    if (std::find(imported.begin(), imported.end(), sourceKey) != imported.end()) return;
    for (const auto& widget : widgets) {
        if (widget.kind != kind) continue;
        const bool held = std::any_of(entries.begin(), entries.end(), [&](const Entry& e) {
            return e.id == widget.id || e.ownerWidget == widget.id;
        });
        if (held) continue;
        auto entry = map(widget);
        if (!entry) continue;
        if (add) {
            add(std::move(*entry));
        } else {
            entries.push_back(std::move(*entry));
        }
    }
    calendar_values::noteImported(imported, sourceKey);
}

// The option `name` of a widget, when present.
inline std::optional<std::string> widgetOption(const TesselWidgetRecord& widget,
                                               std::string_view name) {
    auto found = widget.options.find(std::string(name));
    if (found == widget.options.end()) return std::nullopt;
    return found->second;
}

}  // namespace orrinvel

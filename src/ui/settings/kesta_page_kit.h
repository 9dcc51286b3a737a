#pragma once
// The frames and containers every settings page is built from: the top bar with the
// history buttons, the list frame of a section and the frame of an opened page, the
// group of rows on one card with inset dividers, the heading above a group, the note
// under it and the head card of a page. Plain views with no state of their own; the
// history buttons are the only thing that calls out (the router's goBack and
// goForward). Main thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/settings/settings_router.h"
#include "view/view.h"

namespace kesta {

// The spacing an inspector page puts between the groups of its content.
inline constexpr double kInspectorStackSpacing = 10;

// A page's top bar, 52 high: the back and forward capsule, the title, the subtitle
// (left out when absent or empty), a spacer and the trailing view. The buttons are
// enabled from the router's canGoBack and canGoForward.
view::View KestaDetailBar(std::string title, std::optional<std::string> subtitle, view::View trailing,
                          KestaSettingsRouter& router = KestaSettingsRouter::shared());

// A section's list: the bar, then the content scrolling in a leading stack.
view::View KestaColumnPage(std::string title, std::string subtitle, view::View content,
                           KestaSettingsRouter& router = KestaSettingsRouter::shared());

struct KestaInspectorPageOptions {
    view::View trailing;  // at the right end of the bar
    view::View bar;       // between the bar and the scrolling content
};
// An opened page: the bar, `bar`, then `content` in a stack spaced 10, which tells
// the labels and notes inside its spacing.
view::View KestaInspectorPage(std::string title, std::string subtitle, std::vector<view::View> content,
                              KestaInspectorPageOptions options = {},
                              KestaSettingsRouter& router = KestaSettingsRouter::shared());

// A row or group of `section`'s list titled `title`, brought into sight once when the
// search that Return submitted chose this section and the title holds its text
// (ignoring case); otherwise `row` as it is.
view::View KestaFoundRow(view::View row, std::string_view title, KestaSettingsSection section,
                         const KestaSettingsRouter& router);

// A hairline of `hair`, 0.5 high.
view::View KestaDivider();

// Rows on one card, a divider before every row after the first, starting 48 in
// (where a column row's texts start). On systems before 15 the rows stand without
// dividers.
view::View KestaRowModule(std::vector<view::View> rows);

// The heading above a group; `top` is extra space wanted above it. The stack
// spacing from the environment is taken off its own margins.
view::View KestaModuleLabel(std::string title, std::optional<std::string> note = std::nullopt,
                            double top = 0);

// The small wrapping text under a group.
view::View KestaNote(std::string text);

// The head card of an opened page: a 38-point icon tile, the title and the detail,
// and the page's main control.
view::View KestaPageHead(std::string symbol, view::ColorValue color, std::string title, std::string detail,
                         view::View control);

}  // namespace kesta

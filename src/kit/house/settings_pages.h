#pragma once
// The two kinds of settings page and what they sit on: the column page (a
// scrolling list of one section under a pinned header) and the inspector page
// (the scrolling detail of the chosen item, under a pinned header with an
// optional trailing control and bar), their headers, and the rounded, shadowed
// panel an inspector lies on. They hold what they are given and keep no state;
// scrolling and the pinned bar are the edge scroll's. Main thread.

#include <string>
#include <vector>

#include "view/view.h"

namespace house {

// A title over a subtitle, 52 points high, the text along the bottom edge; a new
// subtitle cross-fades in.
view::View ColumnHeader(std::string title, std::string subtitle);
// The content stacked with no spacing, scrolling under a ColumnHeader.
view::View ColumnPage(std::string title, std::string subtitle, std::vector<view::View> content);

// A title over a subtitle, each on one line, taking the width that `trailing`
// (at its ideal size) leaves; 42 points high. An empty `trailing` takes no space.
view::View InspectorHeader(std::string title, std::string subtitle,
                           view::View trailing = view::EmptyView());
// The content stacked 10 points apart (and told so through moduleStackSpacing),
// scrolling under the header and `bar`. An empty trailing view or bar takes no space.
view::View InspectorPage(std::string title, std::string subtitle, std::vector<view::View> content);
view::View InspectorPage(std::string title, std::string subtitle, std::vector<view::View> content,
                         view::View trailing);
view::View InspectorPage(std::string title, std::string subtitle, std::vector<view::View> content,
                         view::View trailing, view::View bar);

// `content` on a rounded canvas panel with a soft shadow, clipped at the top and
// bottom along the corners while up to 24 points of overflow stay visible along
// the middle of the sides.
view::View InspectorPanel(view::View content);

// True for a view that draws and takes nothing (EmptyView()).
bool isEmptyView(const view::View& v);

}  // namespace house

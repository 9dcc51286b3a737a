#pragma once
// Static text the user can select and copy: a press and drag selects from where
// it began to where the pointer is (whole characters), the selection shows as a
// wash behind the glyphs, and the Edit menu's "copy" (⌘C) and "selectAll" reach
// the text once a click has focused it. Laid out and drawn as Text with the
// environment's font and style. Main thread only.

#include <string>

#include "view/view.h"

namespace view {

// `name` keeps the selection apart from other selectable texts among siblings.
View SelectableText(std::string name, std::string text);

// The byte offset in `text` of the character boundary nearest to `point` (in the
// text's own coordinates) when laid out with `style` for `width`.
size_t textIndexAt(const std::string& text, const TextStyle& style, double width, Point point);

}  // namespace view

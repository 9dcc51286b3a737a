#pragma once
// Views as drag sources: a drag that starts on the view carries an item (file
// URLs), and when the pointer is released the desktop takes the drop at the
// pointer, in the window there (see platform::Desktop::drop). Main thread only.

#include <functional>
#include <string>
#include <vector>

#include "view/view.h"

namespace view {

// What a drag carries; an empty provider carries nothing.
struct ItemProvider {
    std::vector<std::string> fileURLs;
    friend bool operator==(const ItemProvider&, const ItemProvider&) = default;
};

// The file URL of a local path ("file:///…", with a trailing slash for a folder);
// characters outside the unreserved set and '/' are percent-encoded.
std::string fileURL(const std::string& path, bool isDirectory);

// Makes `content` a drag source; `item` is asked when the drag ends.
View onDragItem(View content, std::function<ItemProvider()> item);

}  // namespace view

#pragma once
// Another program's preference domain (the window manager's, the Dock's, a sibling app's),
// read as its file stands now, cheaply enough to ask on every press.
//
// The domain is synchronised only when its file changed since the last look (device, inode,
// size and modification time). The store folder is watched, and the file is looked at again
// only once the watch reports it (or the folder cannot be watched), so an unchanged domain
// costs one read of the watch. A domain without a file reads as empty: none is returned and
// nothing is made for it (no folder, no lock file). Any thread.

#include <optional>
#include <string_view>

#include "platform/defaults.h"

namespace kesta {

std::optional<platform::Defaults> currentOtherDomain(std::string_view name);

}  // namespace kesta

#pragma once
// The file viewer: a window of the file manager showing items selected ("Show in
// Finder"). Any thread. Answered by the installed desktop (platform/desktop.h); the
// simulated one shows nothing and keeps each request.

#include <string>
#include <vector>

namespace platform {

// Opens a file viewer window with these items selected. False, with nothing shown, for
// an empty list or one holding a text that is no file URL.
bool activateFileViewerSelecting(const std::vector<std::string>& fileURLs);

}  // namespace platform

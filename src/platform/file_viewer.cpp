#include "platform/file_viewer.h"

#include "platform/desktop.h"
#include "platform/file_manager.h"

namespace platform {

bool activateFileViewerSelecting(const std::vector<std::string>& fileURLs) {
    if (fileURLs.empty()) return false;
    for (const auto& url : fileURLs)
        if (!pathOfFileURL(url)) return false;
    return currentDesktop()->revealFiles(fileURLs);
}

}  // namespace platform

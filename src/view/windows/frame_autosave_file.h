#pragma once
// Keeps autosaved window frames across launches, as the platform does: a JSON file
// (by default $XDG_CONFIG_HOME/<bundle id>/window-frames.json) read into the
// process's autosaves when installed and rewritten each time a frame is saved. A file
// that does not read is left as it is and counts as empty. Main thread.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/geometry.h"

namespace view {

struct FrameAutosaveFile {
    static std::filesystem::path defaultPath(const std::string& bundleIdentifier);
    // Loads the frames saved in `file` and saves every later one there.
    static void install(const std::filesystem::path& file);
    // Stops writing (tests).
    static void uninstall();
    // A frame saved under `name` in `file`, if any.
    static std::optional<platform::Rect> read(const std::filesystem::path& file, const std::string& name);
};

}  // namespace view

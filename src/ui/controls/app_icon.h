#pragma once
// Other applications by bundle identifier: their icon, their name and whether they
// are installed, as the workspace finds them, and the icon as a view.
//
// Icons and names are looked up once per identifier and kept for the life of the
// process (an application installed, renamed or removed later keeps what was first
// found); isInstalled asks the workspace every time. Main thread only.

#include <string>

#include "view/view.h"

namespace ui {

struct KestaAppIcon {
    std::string bundleID;
    double size = 0;

    // The icon, 1.15 × size in a size × size frame, hidden from accessibility.
    view::View body() const;

    // The icon of the installed application's bundle, or the generic application icon.
    static view::BitmapRef icon(const std::string& bundleID);
    // The bundle's display name, else its bundle name, else the name the file manager
    // shows for it less a trailing ".app"; the identifier itself when not installed.
    static std::string appName(const std::string& bundleID);
    static bool isInstalled(const std::string& bundleID);

    // Workspace lookups made so far by icon and appName (not isInstalled).
    struct Lookups {
        long icons = 0;
        long names = 0;
    };
    static Lookups lookups();
    // Forgets both caches and the counts (tests).
    static void resetCaches();
};

// The name the file manager shows for a path, less one trailing ".app".
std::string applicationFallbackName(const std::string& displayName);

}  // namespace ui

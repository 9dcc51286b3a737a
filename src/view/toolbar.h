#pragma once
// A window's toolbar and the title-bar settings that go with it: how the title
// bar and the toolbar share the top of a window whose content runs under them.
//
// The toolbar here carries no items; it is made from an identifier, and its
// style sets how tall the band at the top of the window is (the content's top
// safe area). Main thread, like the window that holds it.

#include <string>

namespace view {

enum class ToolbarStyle { automatic, expanded, preference, unified, unifiedCompact };
enum class TitleVisibility { visible, hidden };
enum class TitlebarSeparatorStyle { automatic, none, line, shadow };

struct Toolbar {
    std::string identifier;
    friend bool operator==(const Toolbar&, const Toolbar&) = default;
};

// The height of the title bar and a toolbar of `style` together, in points.
constexpr double toolbarBandHeight(ToolbarStyle style) {
    switch (style) {
        case ToolbarStyle::unified:
            return 52;
        case ToolbarStyle::unifiedCompact:
            return 38;
        case ToolbarStyle::automatic:
        case ToolbarStyle::expanded:
        case ToolbarStyle::preference:
            return 28 + 38;
    }
    return 52;
}

}  // namespace view

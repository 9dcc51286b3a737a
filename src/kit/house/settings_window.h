#pragma once
// The House settings window: content that runs under a transparent, title-less
// title bar and an empty unified toolbar, with a clear background and rounded
// corners, so the content draws the whole window. The owner sets the content,
// places and shows it. Main thread.

#include <string>

#include "view/windows/window.h"

namespace house {

class HouseSettingsWindow : public view::Window {
  public:
    // The only way to make one: the window's own options are not taken.
    HouseSettingsWindow(std::string toolbarIdentifier, double width, double height);

    // The corner radius of the window (30). A subclass with another radius
    // overrides this alone: the platform's hook reads it.
    virtual double cornerRadius() const { return 30; }
    std::optional<double> cornerRadiusOverride() const final { return cornerRadius(); }

    static constexpr std::uint32_t kStyleMask =
        view::StyleMask::titled | view::StyleMask::closable | view::StyleMask::miniaturizable |
        view::StyleMask::resizable | view::StyleMask::fullSizeContentView;
};

}  // namespace house

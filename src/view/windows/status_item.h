#pragma once
// The status item: this program's button in the menu bar's status area, a
// borderless window of its own that the Application lays out along the bar and
// routes presses, sessions and command-drags to.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "view/render/image.h"
#include "view/windows/window.h"

namespace view {

// An item in the menu bar's status area: a button of the menu bar's height,
// square unless given a length, drawn from its image (a template image takes
// the menu bar's text colour), highlighted while its panel is open.
class StatusItem {
  public:
    static constexpr double squareLength = -2;
    static constexpr double variableLength = -1;
    explicit StatusItem(double length = squareLength);
    ~StatusItem();
    StatusItem(const StatusItem&) = delete;
    StatusItem& operator=(const StatusItem&) = delete;

    // The colour a template image takes in the menu bar, one for each appearance.
    static ColorValue templateInk();

    void setImage(std::string symbolName, bool isTemplate = true);
    void setTitle(std::string title);
    void setAccessibilityLabel(std::string label);
    const std::string& accessibilityLabel() const { return axLabel_; }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return highlighted_; }
    // Whether it shows; the user may remove it from the menu bar (userSetVisible),
    // which the autosave name remembers.
    bool isVisible() const { return visible_; }
    void setVisible(bool visible);
    void userSetVisible(bool visible);
    std::function<void(bool)> onVisibilityChange;
    void setAutosaveName(std::string name);

    // Left and right mouse-up on the button.
    std::function<void()> onLeftMouseUp;
    std::function<void()> onRightMouseUp;

    // The button's window frame (bottom-left global), none while hidden.
    std::optional<Rect> buttonWindowFrame() const;
    // Where a desktop's own tray or panel shows the item (bottom-left global; a rectangle
    // of no size for a bare point): the button leaves the bar and sits centred on it,
    // its bottom edge on the place's, so that its panel opens just below the place.
    // None puts it back in the bar.
    void setHostedPlace(std::optional<Rect> place);
    const std::optional<Rect>& hostedPlace() const { return hostedPlace_; }
    Window* buttonWindow() const { return window_.get(); }

    // A bitmap `size` points large in place of the symbol; a template bitmap takes
    // the menu bar's text colour.
    void setImage(BitmapRef image, Size size);
    // Whether the user may take the item out of the menu bar: a command-drag of the
    // button released off the bar hides it (userSetVisible(false)). Off by default.
    void setRemovalAllowed(bool allowed) { removalAllowed_ = allowed; }
    bool removalAllowed() const { return removalAllowed_; }
    // The button's highlight mask: while it is 0 the button never lights up.
    static constexpr std::uint32_t defaultHighlightsBy = 12;  // gray and background
    std::uint32_t highlightsBy() const { return highlightsBy_; }
    void setHighlightsBy(std::uint32_t mask);

    // Expanded-interface sessions. While onSessionBegan is set, a left press on the
    // button begins a session when none runs; the next left or right press anywhere
    // (the button included) ends it, and so does cancelSession; each end is told to
    // onSessionEnded. The mouse-up actions are not affected.
    std::function<void()> onSessionBegan;
    std::function<void()> onSessionEnded;
    bool isInSession() const { return inSession_; }
    void cancelSession();

    // Told after every change of the button's look (its image, highlight, disabled look,
    // tool tip), for a desktop that shows the item elsewhere.
    std::function<void()> onLookChange;

    // The button's disabled look (its image dimmed to this opacity); every write is counted.
    static constexpr double disabledOpacity = 0.35;
    void setAppearsDisabled(bool disabled);
    bool appearsDisabled() const { return disabled_; }
    int appearsDisabledWrites() const { return disabledWrites_; }
    void setToolTip(std::string text);
    const std::string& toolTip() const { return toolTip_; }
    void setAccessibilityValue(std::string value);
    const std::string& accessibilityValue() const { return axValue_; }

  private:
    friend class Application;
    void rebuild();
    double length_;
    std::string symbol_, title_, axLabel_, autosave_;
    bool template_ = true;
    bool highlighted_ = false;
    bool visible_ = true;
    bool pressed_ = false;
    std::unique_ptr<Window> window_;
    BitmapRef bitmap_;
    Size bitmapSize_;
    bool removalAllowed_ = false;
    bool removing_ = false;  // a command-drag that may take the item out of the bar
    std::uint32_t highlightsBy_ = defaultHighlightsBy;
    bool inSession_ = false;
    void endSession();
    bool disabled_ = false;
    int disabledWrites_ = 0;
    std::string toolTip_, axValue_;
    std::optional<Rect> hostedPlace_;
};

}  // namespace view

#pragma once
// The glass pane that shows where a dragged window or a size-picker choice will land. The
// drag snapper and the size picker each own one; move from anywhere hides the drag
// snapper's. KestaSnapPreview decides what the pane shows and when it fades in, moves and
// fades out; the pane's window is a PreviewPanel (a borderless, non-activating panel above
// normal windows that never takes the mouse or the keyboard), made on the first show and
// kept. SnapPreviewView draws the pane's content.
//
// Main thread only. Rectangles are in bottom-left screen coordinates; times are the
// platform clock's (virtual in tests).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/house/palette.h"
#include "platform/geometry.h"
#include "view/render/color.h"
#include "view/view.h"

namespace kesta {

// What the hosted view shows; the preview sets it, the view observes it.
struct SnapPreviewModel {
    std::string title;
    bool showsLabel = true;
    // Grows with every change the preview makes, so an observer knows when to redraw.
    long revision = 0;
    // The spring the last change came with, which the hosted view animates it by: the
    // quick one for every change of title or label; none before the first.
    std::optional<house::Spring> spring;
    friend bool operator==(const SnapPreviewModel&, const SnapPreviewModel&) = default;
};

// The pane's content: the glass sitting 2 points inside the panel's frame, with the title
// label in its middle while the model asks for it.
view::View snapPreviewView(const SnapPreviewModel& model);

// How the pane's panel is made.
struct PreviewPanelStyle {
    platform::Rect contentRect{0, 0, 200, 200};
    std::uint64_t styleMask = 128;  // non-activating panel, nothing else: no title, no border
    bool opaque = false;
    view::Color background = view::Color::clear();
    bool hasShadow = false;
    bool ignoresMouseEvents = true;
    int level = 3;  // floating, above normal windows
    bool hidesOnDeactivate = false;
    bool releasedWhenClosed = false;
    bool canHide = false;
    int animationBehavior = 2;      // none
    std::uint64_t collectionBehavior = 345;  // all spaces, transient, stationary, no cycling,
                                             // beside full-screen windows
    std::optional<view::Appearance> appearance;  // none: the system's
    friend bool operator==(const PreviewPanelStyle&, const PreviewPanelStyle&) = default;
};

// One animated change of the panel: to `frame` (when set) and `alpha` over `duration`
// seconds, with the timing curve's control points (none: the default curve).
struct PanelAnimation {
    double duration = 0;
    std::optional<std::array<double, 4>> curve;
    std::optional<platform::Rect> frame;
    double alpha = 1;
    friend bool operator==(const PanelAnimation&, const PanelAnimation&) = default;
};

// The pane's window: a PreviewWindowPanel (preview_window.h) on the desktop, or the
// in-memory panel below, which keeps what it was told.
class PreviewPanel {
  public:
    virtual ~PreviewPanel() = default;
    virtual void setFrame(const platform::Rect& frame) = 0;  // at once, redrawn
    virtual void setAlpha(double alpha) = 0;                 // at once
    virtual void animate(const PanelAnimation& animation) = 0;
    virtual void orderFrontRegardless() = 0;
    virtual void orderOut() = 0;
    virtual bool isVisible() const = 0;
};

// A panel that only remembers: its frame and alpha as last set or animated to, whether it
// is ordered in, and every call.
class RecordingPreviewPanel final : public PreviewPanel {
  public:
    explicit RecordingPreviewPanel(PreviewPanelStyle style) : style(std::move(style)) {}

    void setFrame(const platform::Rect& f) override { frame = f; }
    void setAlpha(double a) override {
        alpha = a;
        alphaSets.push_back(a);
    }
    void animate(const PanelAnimation& a) override {
        if (a.frame) frame = *a.frame;
        alpha = a.alpha;
        animations.push_back(a);
    }
    void orderFrontRegardless() override {
        visible = true;
        ++orderFronts;
    }
    void orderOut() override {
        visible = false;
        ++orderOuts;
    }
    bool isVisible() const override { return visible; }

    const PreviewPanelStyle style;
    platform::Rect frame{0, 0, 200, 200};
    double alpha = 1;
    bool visible = false;
    std::vector<double> alphaSets;
    std::vector<PanelAnimation> animations;
    int orderFronts = 0;
    int orderOuts = 0;
};

class KestaSnapPreview : public std::enable_shared_from_this<KestaSnapPreview> {
  public:
    // Makes the panel for the style, with the model its hosted view observes.
    using PanelMaker = std::function<std::unique_ptr<PreviewPanel>(
        const PreviewPanelStyle&, std::shared_ptr<const SnapPreviewModel>)>;

    // The timings of the pane.
    static constexpr double moveDuration = 0.2;
    static constexpr std::array<double, 4> moveCurve{0.2, 0.9, 0.3, 1.0};
    static constexpr double fadeInDuration = 0.14;
    static constexpr double fadeOutDuration = 0.16;

    // The panel, once the first show made it.
    std::unique_ptr<PreviewPanel> panel;
    const std::shared_ptr<SnapPreviewModel> model;
    // The frame and title shown now; none while hidden or fading out.
    std::optional<platform::Rect> shownRect;
    std::optional<std::string> shownTitle;
    // Show requests since the pane was made.
    long shows = 0;
    // The last frame and title shown, kept after hiding.
    std::optional<platform::Rect> lastRect;
    std::optional<std::string> lastTitle;
    // Given to the panel when it is made; none follows the system.
    std::optional<view::Appearance> debugAppearance;

    // Without a maker the panel is a PreviewWindowPanel, a real window on the desktop.
    static std::shared_ptr<KestaSnapPreview> create(PanelMaker maker = {});

    // Shows the pane over `rect`, fading it in, or moves it there when it already shows.
    void showPreview(const std::string& title, bool showsLabel, const platform::Rect& rect);
    // Fades the pane out and orders it out once faded, unless a show came in meanwhile.
    // Nothing when nothing shows.
    void hidePreview();
    bool isShowing() const { return shownRect.has_value(); }

  private:
    explicit KestaSnapPreview(PanelMaker maker);
    PreviewPanel& makePreviewPanel();

    PanelMaker maker_;
};

// Makes RecordingPreviewPanels, for tests that read what the pane was told.
KestaSnapPreview::PanelMaker recordingPanelMaker();

}  // namespace kesta

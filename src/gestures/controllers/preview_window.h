#pragma once
// The preview pane's window: a borderless, non-activating panel of the view layer at the
// floating level, above normal windows, that lets the mouse through to the windows under it
// and never becomes key or main. It hosts snapPreviewView over the preview's model, redrawn
// whenever the model's revision moves, and animates its frame and alpha on the display
// link. KestaSnapPreview makes one on its first show unless it was given another maker.
//
// Main thread only. Frames are in bottom-left screen coordinates.

#include <memory>

#include "gestures/controllers/snap_preview.h"
#include "view/timing.h"
#include "view/windows/window.h"

namespace kesta {

class PreviewWindowPanel final : public PreviewPanel {
  public:
    PreviewWindowPanel(const PreviewPanelStyle& style, std::shared_ptr<const SnapPreviewModel> model);

    void setFrame(const platform::Rect& frame) override;
    void setAlpha(double alpha) override;
    void animate(const PanelAnimation& animation) override;
    void orderFrontRegardless() override;
    void orderOut() override;
    bool isVisible() const override { return window_.isVisible(); }

    view::Window& window() { return window_; }
    const view::Window& window() const { return window_; }

    // The curve of one panel animation: the given control points, or even pacing.
    static view::Animation curveOf(const PanelAnimation& animation);

  private:
    // Hosts the model's content again when it changed since the last time.
    void refreshContent();

    const std::shared_ptr<const SnapPreviewModel> model_;
    long hostedRevision_ = -1;
    view::Window window_;
};

// The maker KestaSnapPreview uses by default.
std::unique_ptr<PreviewPanel> makePreviewWindowPanel(const PreviewPanelStyle& style,
                                                     std::shared_ptr<const SnapPreviewModel> model);

}  // namespace kesta

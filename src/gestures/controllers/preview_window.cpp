#include "gestures/controllers/preview_window.h"

#include "kit/house/controls.h"
#include "kit/house/palette.h"
#include "platform/thread.h"
#include "view/animation.h"

namespace kesta {

PreviewWindowPanel::PreviewWindowPanel(const PreviewPanelStyle& style,
                                       std::shared_ptr<const SnapPreviewModel> model)
    : model_(std::move(model)),
      window_({.frame = style.contentRect,
               .styleMask = static_cast<std::uint32_t>(style.styleMask),
               .isPanel = true}) {
    // A borderless window of the view layer draws no background and no shadow of its own,
    // so the pane is as clear and shadowless as the style asks.
    window_.setLevel(style.level);
    window_.setIgnoresMouseEvents(style.ignoresMouseEvents);
    window_.setCollectionBehavior(static_cast<std::uint32_t>(style.collectionBehavior));
    window_.setCanHide(style.canHide);
    window_.setAppearance(style.appearance);
    window_.setCanBecomeKey(false);
    window_.setCanBecomeMain(false);
    refreshContent();
}

view::Animation PreviewWindowPanel::curveOf(const PanelAnimation& a) {
    if (!a.curve) return view::Animation::linear(a.duration);
    const auto& c = *a.curve;
    return view::Animation::timingCurve(c[0], c[1], c[2], c[3], a.duration);
}

void PreviewWindowPanel::refreshContent() {
    // The preview changes its model just before it places the panel, so every placement
    // looks for a new revision.
    if (!model_ || model_->revision == hostedRevision_) return;
    const bool first = hostedRevision_ < 0;
    hostedRevision_ = model_->revision;
    const view::View content = snapPreviewView(*model_);
    if (first || !model_->spring) {
        window_.setContent(content);
        return;
    }
    // With the spring the preview chose for its change.
    view::withAnimation(house::animation(*model_->spring), [&] { window_.setContent(content); });
}

void PreviewWindowPanel::setFrame(const platform::Rect& frame) {
    platform::assertMainThread();
    refreshContent();
    window_.setFrame(frame);
}

void PreviewWindowPanel::setAlpha(double alpha) {
    platform::assertMainThread();
    window_.setAlpha(alpha);
}

void PreviewWindowPanel::animate(const PanelAnimation& a) {
    platform::assertMainThread();
    refreshContent();
    const view::Animation curve = curveOf(a);
    if (a.frame) window_.setFrame(*a.frame, curve);
    window_.setAlpha(a.alpha, curve);
}

void PreviewWindowPanel::orderFrontRegardless() {
    platform::assertMainThread();
    window_.orderFront();
}

void PreviewWindowPanel::orderOut() {
    platform::assertMainThread();
    window_.orderOut();
}

std::unique_ptr<PreviewPanel> makePreviewWindowPanel(const PreviewPanelStyle& style,
                                                     std::shared_ptr<const SnapPreviewModel> model) {
    return std::make_unique<PreviewWindowPanel>(style, std::move(model));
}

}  // namespace kesta

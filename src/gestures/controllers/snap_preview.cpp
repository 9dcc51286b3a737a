#include "gestures/controllers/snap_preview.h"

#include "gestures/controllers/preview_window.h"
#include "kit/house/glass.h"
#include "kit/house/palette.h"
#include "platform/dispatch.h"
#include "platform/thread.h"
#include "view/animation.h"
#include "view/text.h"

namespace kesta {

namespace {

constexpr double kCornerRadius = 18;

view::ColorValue lightDark(view::Color light, view::Color dark) {
    return house::House::dynamicColor(light, dark);
}

view::View label(const std::string& title) {
    using view::Color;
    const view::View text = view::Text(title)
                                .font(view::Font::system(14, view::FontWeight::semibold))
                                .foregroundStyle(house::House::ink())
                                .lineLimit(1);
    const view::View capsule =
        view::contentTransition(text, "title:" + title, view::ContentTransition::crossFade)
            .padding(view::Edge::horizontal, 16)
            .frame({.height = 34})
            .background(house::systemGlassBackground(
                view::Capsule().fill(lightDark(Color::white(0.78), Color::black(0.4))),
                house::GlassClarity::regular, 17))
            .overlay(view::Capsule().strokeBorder(
                lightDark(Color::white(0.6), Color::white(0.2)), 0.5))
            .shadow(Color::black(0.14), 8, 0, 3)
            .accessibilityHidden();
    return view::transition(capsule, view::Transition::opacity()).id("label");
}

}  // namespace

view::View snapPreviewView(const SnapPreviewModel& model) {
    using view::Color;
    using view::RoundedRectangle;
    const view::View pane =
        house::systemGlassBackground(
            view::ZStack(view::Alignment::center(),
                         RoundedRectangle(kCornerRadius)
                             .fill(lightDark(Color::white(0.24), Color::white(0.08))),
                         RoundedRectangle(kCornerRadius)
                             .fill(lightDark(house::House::accent().opacity(0.16).light(),
                                             house::House::accent().opacity(0.2).dark()))),
            house::GlassClarity::regular, kCornerRadius)
            .overlay(view::ZStack(view::Alignment::center(),
                                  RoundedRectangle(kCornerRadius)
                                      .strokeBorder(lightDark(Color::white(0.7), Color::white(0.28)),
                                                    1),
                                  RoundedRectangle(kCornerRadius)
                                      .inset(1)
                                      .strokeBorder(house::House::accent().opacity(0.35), 1)))
            .shadow(Color::black(0.12), 12, 0, 4)
            .id("pane");
    std::vector<view::View> layers{pane};
    if (model.showsLabel) layers.push_back(label(model.title));
    return view::ZStack(view::Alignment::center(), std::move(layers)).padding(2);
}

KestaSnapPreview::KestaSnapPreview(PanelMaker maker)
    : model(std::make_shared<SnapPreviewModel>()), maker_(std::move(maker)) {}

std::shared_ptr<KestaSnapPreview> KestaSnapPreview::create(PanelMaker maker) {
    return std::shared_ptr<KestaSnapPreview>(new KestaSnapPreview(std::move(maker)));
}

PreviewPanel& KestaSnapPreview::makePreviewPanel() {
    if (!panel) {
        PreviewPanelStyle style;
        style.appearance = debugAppearance;
        panel = maker_ ? maker_(style, model) : makePreviewWindowPanel(style, model);
        if (!panel) panel = std::make_unique<RecordingPreviewPanel>(style);
    }
    return *panel;
}

void KestaSnapPreview::showPreview(const std::string& title, bool showsLabel,
                                   const platform::Rect& rect) {
    platform::assertMainThread();
    PreviewPanel& p = makePreviewPanel();
    const bool wasVisible = shownRect.has_value() && p.isVisible();
    shownRect = rect;
    shownTitle = title;
    lastRect = rect;
    lastTitle = title;
    ++shows;
    if (model->title != title || model->showsLabel != showsLabel) {
        // The label comes, goes and changes its text with the quick spring.
        model->title = title;
        model->showsLabel = showsLabel;
        model->spring = house::OrrinvelMotion::quick();
        ++model->revision;
    }
    if (wasVisible) {
        p.animate({moveDuration, moveCurve, rect, 1});
        return;
    }
    p.setFrame(rect);
    p.setAlpha(0);
    p.orderFrontRegardless();
    p.animate({fadeInDuration, std::nullopt, std::nullopt, 1});
}

void KestaSnapPreview::hidePreview() {
    platform::assertMainThread();
    if (!shownRect || !panel) return;
    shownRect.reset();
    shownTitle.reset();
    panel->animate({fadeOutDuration, std::nullopt, std::nullopt, 0});
    std::weak_ptr<KestaSnapPreview> weak = weak_from_this();
    platform::mainQueue().asyncAfter(fadeOutDuration, [weak] {
        auto self = weak.lock();
        // A show during the fade keeps the pane on screen.
        if (self && !self->shownRect && self->panel) self->panel->orderOut();
    });
}

KestaSnapPreview::PanelMaker recordingPanelMaker() {
    return [](const PreviewPanelStyle& style, std::shared_ptr<const SnapPreviewModel>) {
        return std::make_unique<RecordingPreviewPanel>(style);
    };
}

}  // namespace kesta

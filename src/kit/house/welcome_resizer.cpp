#include "kit/house/welcome_resizer.h"

#include <algorithm>

#include "kit/house/welcome_motion.h"
#include "kit/house/welcome_stage.h"
#include "kit/house/welcome_window.h"
#include "platform/workspace.h"
#include "view/windows/animation_group.h"
#include "view/windows/rounded_window.h"

namespace house {

using namespace view;

namespace {

std::shared_ptr<HouseWelcomeStage> stageOf(Window& w) {
    auto* rounded = dynamic_cast<RoundedWindow*>(&w);
    return rounded ? std::dynamic_pointer_cast<HouseWelcomeStage>(rounded->contentView()) : nullptr;
}

}  // namespace

std::shared_ptr<HouseWelcomeResizer> HouseWelcomeResizer::make(std::weak_ptr<Window> window,
                                                               std::function<void()> settled) {
    return std::make_shared<HouseWelcomeResizer>(std::move(window), std::move(settled));
}

HouseWelcomeResizer::HouseWelcomeResizer(std::weak_ptr<Window> window, std::function<void()> settled)
    : reducesMotion([] { return platform::Workspace::accessibilityDisplayShouldReduceMotion(); }),
      window_(std::move(window)),
      settled_(std::move(settled)) {}

void HouseWelcomeResizer::move(bool animated, Rect frame) {
    auto w = window_.lock();
    if (!w) return;
    const Rect target = w->backingAlignedRect(frame);
    const Rect now = w->frame();
    auto stage = stageOf(*w);
    ++move_;
    if (animated && (w->isVisible() || animatesHidden) && !(reducesMotion && reducesMotion()) && target != now) {
        if (stage) {
            Size a = w->contentRectForFrameRect(now).size, b = w->contentRectForFrameRect(target).size;
            stage->setHeldSize({std::max(a.width, b.width), std::max(a.height, b.height)});
            // The held page only moves while the window glides: composited, not drawn again.
            stage->content->setDrawsAsLayer(true);
        }
        moving_ = true;
        const long generation = move_;
        std::weak_ptr<HouseWelcomeResizer> weakSelf = weak_from_this();
        std::weak_ptr<Window> weakWindow = w;
        std::weak_ptr<HouseWelcomeStage> weakStage = stage;
        AnimationContext::runAnimationGroup(
            [&](AnimationContext& c) {
                c.duration = HouseWelcomeMotion::resizeDuration;
                c.timingFunction = HouseWelcomeMotion::timingFunction();
                auto* welcome = dynamic_cast<HouseWelcomeWindow*>(w.get());
                if (welcome) welcome->takesFrameAsGiven = true;
                animator(*w).setFrame(target, true);
                if (welcome) welcome->takesFrameAsGiven = false;
            },
            [weakSelf, weakWindow, weakStage, generation] {
                auto self = weakSelf.lock();
                auto window = weakWindow.lock();
                if (!self || !window || self->move_ != generation) return;
                self->moving_ = false;
                if (auto s = weakStage.lock()) {
                    s->content->setDrawsAsLayer(false);
                    s->setHeldSize(window->contentRectForFrameRect(window->frame()).size);
                }
                if (self->settled_) self->settled_();
            });
        return;
    }
    stop();
    if (stage) {
        stage->content->setDrawsAsLayer(false);
        stage->setHeldSize(w->contentRectForFrameRect(target).size);
    }
    if (w->frame() != target) w->setFrame(target);
    if (settled_) settled_();
}

void HouseWelcomeResizer::stop() {
    ++move_;
    auto w = window_.lock();
    if (!moving_ || !w) return;
    moving_ = false;
    if (auto stage = stageOf(*w)) stage->content->setDrawsAsLayer(false);
    AnimationContext::runAnimationGroup([&](AnimationContext& c) {
        c.duration = 0;
        animator(*w).setFrame(w->frame(), false);
    });
}

}  // namespace house

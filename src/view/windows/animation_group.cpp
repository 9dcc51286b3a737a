#include "view/windows/animation_group.h"

#include <utility>
#include <vector>

#include "platform/run_loop.h"

namespace view {

// Posted to the main run loop when the last change holding it lets it go.
struct AnimationContext::Completion {
    std::function<void()> done;
    ~Completion() {
        if (done) platform::RunLoop::main().perform(std::move(done));
    }
};

namespace {
std::vector<AnimationContext*>& groups() {
    static std::vector<AnimationContext*> stack;  // main thread only
    return stack;
}
}  // namespace

void AnimationContext::runAnimationGroup(const std::function<void(AnimationContext&)>& changes,
                                         std::function<void()> completion) {
    AnimationContext context;
    context.completion_ = std::make_shared<Completion>();
    context.completion_->done = std::move(completion);
    groups().push_back(&context);
    if (changes) changes(context);
    groups().pop_back();
}

AnimationContext* AnimationContext::current() {
    return groups().empty() ? nullptr : groups().back();
}

std::optional<Animation> AnimationContext::animation() const {
    if (duration <= 0) return std::nullopt;
    TimingFunction f = timingFunction.value_or(TimingFunction{});
    return Animation::timingCurve(f.x1, f.y1, f.x2, f.y2, duration);
}

void WindowAnimator::setFrame(Rect frame, bool /*display*/) {
    Rect target = window_.constrainFrameRect(frame, window_.screen());
    AnimationContext* group = AnimationContext::current();
    std::optional<Animation> a = group ? group->animation() : std::nullopt;
    if (!a) {
        window_.setFrame(target);
        return;
    }
    // The move holds the group's completion until it arrives or is replaced.
    auto hold = group->completion_;
    window_.setFrame(target, a, [hold] {});
}

}  // namespace view

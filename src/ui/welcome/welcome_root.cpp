#include "ui/welcome/welcome_root.h"

#include <algorithm>
#include <string>
#include <utility>

#include "kit/house/controls.h"
#include "kit/house/welcome_motion.h"
#include "ui/welcome/hello_access_steps.h"
#include "ui/welcome/shortcuts_step.h"
#include "ui/welcome/tiling_try_steps.h"
#include "ui/welcome/welcome_blocks.h"
#include "ui/welcome/welcome_palette.h"
#include "view/animation.h"
#include "view/observing_animated.h"
#include "view/state.h"

namespace kesta {

using namespace view;

namespace {

View pageFor(KestaWelcome& welcome, KestaWelcomeStep step) {
    switch (step) {
        case KestaWelcomeStep::hello: return HelloStep(welcome);
        case KestaWelcomeStep::access: return AccessStep(welcome);
        case KestaWelcomeStep::shortcuts: return ShortcutsStep(welcome);
        case KestaWelcomeStep::macTiling: return MacTilingStep(welcome);
        case KestaWelcomeStep::tryIt: return TryStep(welcome);
    }
    return EmptyView();
}

int dotIndex(KestaWelcomeStep step) {
    const auto& steps = KestaWelcome::visibleSteps();
    auto it = std::find(steps.begin(), steps.end(), step);
    return it == steps.end() ? 0 : static_cast<int>(it - steps.begin());
}

}  // namespace

View WelcomeStepView(KestaWelcome& welcome, KestaWelcomeStep step, WelcomeContentSizeSink contentSizeChanged) {
    return onSizeChange(pageFor(welcome, step).fixedSize(), [&welcome, step, sink = std::move(contentSizeChanged)](Size size) {
        // A page that is leaving never resizes the window.
        if (sink && welcome.step.get() == step) sink(size);
    });
}

View KestaWelcomeRoot(KestaWelcome& welcome, WelcomeContentSizeSink contentSizeChanged) {
    auto animationOfChange = [&welcome]() -> std::optional<Animation> {
        if (auto a = welcome.changeAnimation()) return house::animation(*a);
        return std::nullopt;
    };
    return ObservingAnimated(
        "KestaWelcomeRoot", {&welcome}, animationOfChange, [&welcome, contentSizeChanged](const Environment& env) {
            const bool reduceMotion = env.reduceMotion;
            const KestaWelcomeStep step = welcome.step.get();
            View page = WelcomeStepView(welcome, step, contentSizeChanged).environment([reduceMotion](Environment& e) {
                e.reduceMotion = reduceMotion;
            });
            View moving =
                transition(page, house::HouseWelcomeMotion::stepTransition(welcome.forward.get(), reduceMotion))
                    .id(std::string(step.storedName()));
            // The layer drops every transition under reduce motion, but a step change still
            // fades then: the stack that runs the transition sees motion on, the page the
            // user's setting again.
            View stack = ZStack(Alignment::top(), moving)
                             .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top()})
                             .environment([](Environment& e) { e.reduceMotion = false; });
            View dots = KestaWelcomeDots(static_cast<int>(KestaWelcome::visibleSteps().size()), dotIndex(step))
                            .padding(Edge::top, 20);
            return ZStack(Alignment::top(), stack, dots)
                .foregroundStyle(KestaWelcomePalette::ink())
                .tint(KestaWelcomePalette::accent());
        });
}

}  // namespace kesta

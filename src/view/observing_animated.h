#pragma once
// A view built from observable objects whose changes may come with an animation:
// when an object announces a change, `animationOfChange` is asked (while the
// object is still telling its observers) and the rebuild that follows animates
// with the answer, as if the change had been made inside withAnimation. None: the
// change shows at once. The objects must outlive the views. Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/observable.h"
#include "view/timing.h"
#include "view/view.h"

namespace view {

View ObservingAnimated(std::string name, std::vector<platform::ObservableObject*> objects,
                       std::function<std::optional<Animation>()> animationOfChange,
                       std::function<View(const Environment&)> body);

}  // namespace view

#include "gestures/controllers/snap_preview.h"

#include "platform/thread.h"

namespace kesta {

std::shared_ptr<KestaSnapPreview> KestaSnapPreview::create() {
    return std::shared_ptr<KestaSnapPreview>(new KestaSnapPreview());
}

void KestaSnapPreview::showPreview(const std::string& title, bool /*showsLabel*/,
                                   const platform::Rect& rect) {
    platform::assertMainThread();
    ++shows;
    shownRect = rect;
    shownTitle = title;
    lastRect = rect;
    lastTitle = title;
}

void KestaSnapPreview::hidePreview() {
    platform::assertMainThread();
    shownRect.reset();
    shownTitle.reset();
}

}  // namespace kesta

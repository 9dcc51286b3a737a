#include "gestures/controllers/drag_snapper.h"

#include "engine/snap_engine.h"
#include "platform/thread.h"

namespace kesta {

KestaDragSnapper::KestaDragSnapper() : preview(KestaSnapPreview::create()) {}

std::shared_ptr<KestaDragSnapper> KestaDragSnapper::create() {
    return std::shared_ptr<KestaDragSnapper>(new KestaDragSnapper());
}

void KestaDragSnapper::startDragMonitors() {
    platform::assertMainThread();
    if (!monitors.empty()) return;
    std::weak_ptr<KestaDragSnapper> weak = weak_from_this();
    auto monitor = platform::addGlobalMonitor(monitorMask, [weak](const platform::Event& event) {
        platform::assertMainThread();
        if (auto self = weak.lock()) self->handleEvent(event.type, event.modifierFlags);
    });
    if (monitor) monitors.push_back(std::move(monitor));
    if (auto e = engine.lock()) e->refreshReport();
}

void KestaDragSnapper::stop() {
    platform::assertMainThread();
    for (auto& monitor : monitors) monitor->remove();
    monitors.clear();
    drag.reset();
    pressedAt.reset();
    preview->hidePreview();
    if (auto e = engine.lock()) e->refreshReport();
}

void KestaDragSnapper::dropSimulatedDrag() {
    platform::assertMainThread();
    if (!drag || !drag->simulated) return;
    drag.reset();
    preview->hidePreview();
}

void KestaDragSnapper::handleEvent(platform::EventType /*type*/, std::uint64_t /*modifierFlags*/) {
    // Following the pressed window, the snap areas under the pointer and the drop come
    // with drag snapping itself; until then the monitor only watches.
}

}  // namespace kesta

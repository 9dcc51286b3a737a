#include "ui/panel/view_status_item.h"

#include "kit/services/brand_images.h"

namespace ui {

ViewStatusItem::ViewStatusItem() : item_(view::StatusItem::squareLength) {}

void ViewStatusItem::setImage(const orrinvel::MarkImage& image) {
    if (auto bitmap = image.render(2)) item_.setImage(*bitmap, image.size());
}

void ViewStatusItem::setVisibilityObserver(std::function<void()> observer) {
    if (!observer) {
        item_.onVisibilityChange = nullptr;
        return;
    }
    item_.onVisibilityChange = [observer](bool) { observer(); };
}

void ViewStatusItem::setClickAction(std::function<void()> action) {
    item_.onLeftMouseUp = action;
    item_.onRightMouseUp = action;
}

orrinvel::AlertAnswer ApplicationAlerts::run(const orrinvel::AlertRequest& request) {
    view::Alert alert{.messageText = request.message,
                      .informativeText = request.informativeText,
                      .buttons = request.buttons};
    view::Application::shared().activate();
    const int answer = view::Application::shared().runAlert(alert);
    return {.button = answer < 0 ? request.buttons.size() : std::size_t(answer)};
}

}  // namespace ui

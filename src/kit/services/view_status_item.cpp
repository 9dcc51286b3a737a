#include "kit/services/view_status_item.h"

#include "kit/services/brand_images.h"
#include "view/environment.h"

namespace orrinvel {

std::shared_ptr<ViewStatusItem> ViewStatusItem::make(double length) {
    return std::shared_ptr<ViewStatusItem>(new ViewStatusItem(length));
}

ViewStatusItem::ViewStatusItem(double length)
    : item_(length), sessions_(view::systemMajorVersion() >= firstSessionSystem) {
    // The user's own changes (taking the item out of the bar); the program's are told by
    // setVisible.
    item_.onVisibilityChange = [this](bool) { visibilityChanged(); };
}

void ViewStatusItem::visibilityChanged() {
    if (visibilityObserver_) visibilityObserver_();
}

void ViewStatusItem::setImage(const MarkImage& image) {
    // Drawn at twice its size in points, so it stays sharp on a dense screen.
    if (auto bitmap = image.render(2)) item_.setImage(*bitmap, image.size());
}

void ViewStatusItem::setAutosaveName(const std::string& name) {
    bool was = item_.isVisible();
    item_.setAutosaveName(name);
    if (item_.isVisible() != was) visibilityChanged();
}

void ViewStatusItem::setVisible(bool visible) {
    if (visible == item_.isVisible()) return;
    item_.setVisible(visible);
    visibilityChanged();
}

void ViewStatusItem::setClickAction(std::function<void()> action) {
    // The button sends its action on left and right mouse-up alike.
    item_.onLeftMouseUp = action;
    item_.onRightMouseUp = std::move(action);
}

void ViewStatusItem::setSessionHandlers(std::function<void()> began, std::function<void()> ended) {
    item_.onSessionBegan = std::move(began);
    item_.onSessionEnded = std::move(ended);
}

}  // namespace orrinvel

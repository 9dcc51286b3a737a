#include "kit/services/menu_bar_icon.h"

#include <algorithm>

#include "kit/services/brand_images.h"
#include "kit/services/view_status_item.h"
#include "platform/events.h"
#include "platform/dispatch.h"

namespace orrinvel {

bool MenuBarIcon::showsIcon(const platform::Defaults& preferences) {
    return preferences.boolValue(showsIconKey).value_or(true);
}

void MenuBarIcon::setShowsIcon(bool shows, platform::Defaults preferences) {
    preferences.set(showsIconKey, platform::PlistValue::boolean(shows));
}

std::function<void(const std::string&)>& MenuBarIcon::log() {
    static std::function<void(const std::string&)> sink;
    return sink;
}

MenuBarPointer MenuBarPointer::system() {
    return {.location = [] { return platform::mouseLocation(); },
            .buttonIsDown = [] { return platform::pressedMouseButtons() != 0; }};
}

std::shared_ptr<MenuBarIcon> MenuBarIcon::make(const MarkImage& image, const std::string& accessibilityLabel,
                                               Options options) {
    return make(ViewStatusItem::make(), image, accessibilityLabel, std::move(options));
}

std::shared_ptr<MenuBarIcon> MenuBarIcon::make(std::shared_ptr<StatusItem> item, const MarkImage& image,
                                               const std::string& accessibilityLabel, Options options) {
    if (!item) return nullptr;
    std::shared_ptr<MenuBarIcon> icon(new MenuBarIcon(std::move(item), std::move(options)));
    icon->install(image, accessibilityLabel);
    return icon;
}

MenuBarIcon::MenuBarIcon(std::shared_ptr<StatusItem> item, Options options)
    : item_(std::move(item)),
      open_(std::move(options.open)),
      close_(std::move(options.close)),
      pointer_(std::move(options.pointer)),
      preferences_(std::move(options.preferences)),
      autosave_(std::move(options.autosaveName)) {}

MenuBarIcon::~MenuBarIcon() {
    platform::NotificationCenter::defaultCenter().removeObserver(defaultsObserver_);
    item_->setVisibilityObserver(nullptr);
}

void MenuBarIcon::install(const MarkImage& image, const std::string& label) {
    if (autosave_) item_->setAutosaveName(*autosave_);
    item_->setImage(image);
    item_->setAccessibilityLabel(label);

    std::weak_ptr<MenuBarIcon> weak = weak_from_this();
    clicks_ = MenuBarItemClicks::makeItemClicks(
        item_,
        {.open =
             [weak] {
                 auto icon = weak.lock();
                 if (!icon || !icon->item_->hasButton()) return false;
                 if (icon->open_) icon->open_(*icon->item_);
                 return true;
             },
         .close =
             [weak] {
                 if (auto icon = weak.lock(); icon && icon->close_) icon->close_();
             },
         .pointerIsInPanel =
             [weak] {
                 auto icon = weak.lock();
                 return icon && icon->pointerInPanel();
             }},
        pointer_.buttonIsDown);
    clicks_->log = [](const std::string& line) {
        if (log()) log()(line);
    };

    item_->setRemovalAllowed(true);
    item_->setVisible(showsIcon(preferences_));
    item_->setVisibilityObserver([weak] {
        auto icon = weak.lock();
        if (!icon) return;
        bool visible = icon->item_->isVisible();
        if (visible != showsIcon(icon->preferences_)) setShowsIcon(visible, icon->preferences_);
    });
    defaultsObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::Defaults::didChangeNotification, std::nullopt, platform::mainQueue(),
        [weak](const platform::Notification&) {
            if (auto icon = weak.lock()) icon->preferencesChanged();
        });
}

void MenuBarIcon::preferencesChanged() {
    bool shows = showsIcon(preferences_);
    if (item_->isVisible() == shows) return;
    if (!shows) clicks_->closePanel();
    item_->setVisible(shows);
}

bool MenuBarIcon::pointerOverButton() const {
    auto frame = item_->buttonWindowFrame();
    if (!frame || !(frame->size.width > 0) || !pointer_.location) return false;
    auto p = pointer_.location();
    return frame->minX() <= p.x && p.x <= frame->maxX() && frame->minY() <= p.y && p.y <= frame->maxY() + 1;
}

bool MenuBarIcon::pointerInPanel() const {
    auto panel = panel_.lock();
    if (!panel || !panel->isVisible() || !pointer_.location) return false;
    auto f = panel->frame();
    double x = f.origin.x + panelRoom_.left, y = f.origin.y + panelRoom_.bottom;
    double w = std::max(0.0, f.size.width - panelRoom_.left - panelRoom_.right);
    double h = std::max(0.0, f.size.height - panelRoom_.top - panelRoom_.bottom);
    auto p = pointer_.location();
    return x <= p.x && p.x < x + w && y <= p.y && p.y < y + h;
}

void MenuBarIcon::confirmHideIcon(std::string_view appName, Alerts& alerts) {
    clicks_->closePanel();
    const std::string name(appName);
    auto answer = alerts.run({.message = "Hide the menu bar icon?",
                              .informativeText = name + " keeps running. To show the icon again, open " + name +
                                                 " from Applications or Spotlight: Settings opens, with the "
                                                 "switch in General.",
                              .buttons = {"Hide Icon", "Cancel"}});
    if (answer.button == 0) setShowsIcon(false, preferences_);
}

}  // namespace orrinvel

#include "ui/settings/settings_router.h"

#include <utility>

#include "platform/dispatch.h"
#include "platform/text.h"
#include "platform/thread.h"

namespace kesta {

KestaSettingsRouter& KestaSettingsRouter::shared() {
    // Kept for the life of the process, never destroyed.
    static auto* router = new std::shared_ptr<KestaSettingsRouter>(make());
    return **router;
}

std::shared_ptr<KestaSettingsRouter> KestaSettingsRouter::make() {
    return std::shared_ptr<KestaSettingsRouter>(new KestaSettingsRouter());
}

void KestaSettingsRouter::setSection(KestaSettingsSection section) {
    notifyWillChange();
    place_.section = section;
    setIsOpen(false);
    placeChanged();
}

void KestaSettingsRouter::setIsOpen(bool open) {
    notifyWillChange();
    found_.reset();
    place_.isOpen = open;
    placeChanged();
}

template <class T>
void KestaSettingsRouter::setItem(T& field, T value) {
    notifyWillChange();
    field = std::move(value);
    found_.reset();
    if (restoring_) return;
    if (!place_.isOpen) setIsOpen(true);
    placeChanged();
}

void KestaSettingsRouter::setGeneralTopic(KestaGeneralTopic topic) {
    setItem(place_.generalTopic, topic);
}
void KestaSettingsRouter::setShortcut(ShortcutTarget target) {
    setItem(place_.shortcut, std::move(target));
}
void KestaSettingsRouter::setSnapTopic(KestaSnapTopic topic) {
    setItem(place_.snapTopic, std::move(topic));
}
void KestaSettingsRouter::setApp(std::optional<std::string> bundleID) {
    setItem(place_.app, std::move(bundleID));
}
void KestaSettingsRouter::setLayout(std::optional<std::string> layoutID) {
    setItem(place_.layout, std::move(layoutID));
}
void KestaSettingsRouter::setLookTopic(KestaLookTopic topic) {
    setItem(place_.lookTopic, topic);
}
void KestaSettingsRouter::setAboutTopic(KestaAboutTopic topic) {
    setItem(place_.aboutTopic, topic);
}

void KestaSettingsRouter::setRecording(std::optional<ShortcutTarget> target) {
    notifyWillChange();
    recording_ = std::move(target);
}

void KestaSettingsRouter::showFound(KestaSettingsSection section) {
    setSection(section);
    found_ = Found{section, platform::text::trimmed(search_), ++foundSerial_};
}

void KestaSettingsRouter::setSearch(std::string text) {
    notifyWillChange();
    search_ = std::move(text);
}

void KestaSettingsRouter::placeChanged() {
    platform::assertMainThread();
    if (restoring_) return;
    if (!last_) last_ = Place::initial();
    if (committing_) return;
    committing_ = true;
    std::weak_ptr<KestaSettingsRouter> weak = weak_from_this();
    platform::mainQueue().async([weak] {
        if (auto router = weak.lock()) router->commitPlace();
    });
}

void KestaSettingsRouter::commitPlace() {
    committing_ = false;
    Place current = currentPlace();
    if (!last_) {
        last_ = std::move(current);
        return;
    }
    if (current == *last_) return;
    back_.push_back(std::move(*last_));
    forward_.clear();
    last_ = std::move(current);
    updateHistoryFlags();
}

void KestaSettingsRouter::updateHistoryFlags() {
    const bool back = !back_.empty();
    const bool forward = !forward_.empty();
    if (back != canGoBack_) {
        notifyWillChange();
        canGoBack_ = back;
    }
    if (forward != canGoForward_) {
        notifyWillChange();
        canGoForward_ = forward;
    }
}

void KestaSettingsRouter::goBack() {
    step(back_, forward_);
}
void KestaSettingsRouter::goForward() {
    step(forward_, back_);
}

void KestaSettingsRouter::step(std::vector<Place>& source, std::vector<Place>& destination) {
    platform::assertMainThread();
    // A change still queued is recorded first; the queued block then finds nothing to do.
    commitPlace();
    if (source.empty()) return;
    Place target = std::move(source.back());
    source.pop_back();
    if (!last_) return;  // never: an entry is only recorded together with `last`
    destination.push_back(*last_);
    applyPlace(target);
}

void KestaSettingsRouter::applyPlace(const Place& target) {
    restoring_ = true;
    setSection(target.section);
    setGeneralTopic(target.generalTopic);
    setShortcut(target.shortcut);
    setSnapTopic(target.snapTopic);
    setApp(target.app);
    setLayout(target.layout);
    setLookTopic(target.lookTopic);
    setAboutTopic(target.aboutTopic);
    setIsOpen(target.isOpen);
    restoring_ = false;
    last_ = target;
    updateHistoryFlags();
}

std::string KestaSettingsRouter::placeIdentifier() const {
    const std::string section(place_.section.rawValue());
    if (!place_.isOpen) return "list/" + section;
    std::string item;
    switch (place_.section) {
        case KestaSettingsSection::general:
            item = place_.generalTopic.rawValue();
            break;
        case KestaSettingsSection::shortcuts:
            item = place_.shortcut.id();
            break;
        case KestaSettingsSection::snapAreas:
            item = place_.snapTopic.key();
            break;
        case KestaSettingsSection::layouts:
            item = place_.layout.value_or("");
            break;
        case KestaSettingsSection::apps:
            item = place_.app.value_or("");
            break;
        case KestaSettingsSection::look:
            item = place_.lookTopic.rawValue();
            break;
        case KestaSettingsSection::about:
            item = place_.aboutTopic.rawValue();
            break;
    }
    return section + "/" + item;
}

std::string KestaSettingsRouter::settingsRoute() const {
    std::string route(place_.section.rawValue());
    if (place_.section == KestaSettingsSection::general)
        route += "." + std::string(place_.generalTopic.rawValue());
    return route;
}

bool KestaSettingsRouter::applySettingsRoute(std::string_view route) {
    std::vector<std::string_view> pieces;
    while (!route.empty()) {
        const auto dot = route.find('.');
        const std::string_view piece = route.substr(0, dot);
        if (!piece.empty()) pieces.push_back(piece);
        if (dot == std::string_view::npos) break;
        route.remove_prefix(dot + 1);
    }
    if (pieces.empty()) return false;
    const auto section = KestaSettingsSection::parse(pieces[0]);
    if (!section) return false;
    if (*section == KestaSettingsSection::general && pieces.size() > 1) {
        if (const auto topic = KestaGeneralTopic::parse(pieces[1])) {
            setSection(KestaSettingsSection::general);
            setGeneralTopic(*topic);
            return true;
        }
    }
    setSection(*section);
    return true;
}

std::ostream& operator<<(std::ostream& os, const KestaSettingsRouter::Place& p) {
    os << "{" << p.section << (p.isOpen ? " open" : " list") << ", general " << p.generalTopic
       << ", shortcut " << p.shortcut << ", snap " << p.snapTopic << ", app " << p.app.value_or("-")
       << ", layout " << p.layout.value_or("-") << ", look " << p.lookTopic << ", about "
       << p.aboutTopic << "}";
    return os;
}

}  // namespace kesta

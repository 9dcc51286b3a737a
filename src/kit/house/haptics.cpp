#include "kit/house/haptics.h"

#include "platform/clock.h"

namespace house {

namespace {
constexpr double kEventQuiet = 0.1;  // seconds after a click or key press
constexpr double kRescan = 5;        // seconds between scans that found nothing

bool isClickOrKey(platform::EventType t) {
    using platform::EventType;
    switch (t) {
        case EventType::leftMouseDown:
        case EventType::leftMouseUp:
        case EventType::rightMouseDown:
        case EventType::rightMouseUp:
        case EventType::otherMouseDown:
        case EventType::otherMouseUp:
        case EventType::keyDown:
        case EventType::keyUp:
            return true;
        default:
            return false;
    }
}
}  // namespace

Haptics::Haptics(Environment env) : env_(std::move(env)) {
    if (!env_.uptime) env_.uptime = [] { return platform::uptime(); };
}

std::int32_t Haptics::actuationID(HapticPattern p) {
    switch (p) {
        case HapticPattern::alignment:
            return 3;
        case HapticPattern::levelChange:
            return 4;
        default:
            return 6;
    }
}

void Haptics::perform(HapticPattern pattern) {
    if (env_.currentEvent)
        if (auto e = env_.currentEvent(); e && isClickOrKey(e->type) && env_.uptime() - e->timestamp < kEventQuiet)
            return;
    if (actuate(actuationID(pattern))) return;
    if (env_.feedback) env_.feedback(pattern);
}

bool Haptics::actuate(std::int32_t actuation) {
    if (!loaded_) {
        loaded_ = true;
        if (env_.loadLibrary) library_ = env_.loadLibrary();
        if (library_ && (!library_->create || !library_->open || !library_->actuate)) library_.reset();
    }
    if (!library_) return false;
    const double now = env_.uptime();
    if (actuators_.empty() && (!lastScan_ || now - *lastScan_ > kRescan)) {
        lastScan_ = now;
        std::vector<std::shared_ptr<void>> opened;
        for (std::uint64_t id : multitouchDeviceIDs()) {
            std::shared_ptr<void> a = library_->create(id);
            if (!a) continue;
            if (library_->open(a.get()) != 0) continue;  // released with its last owner
            opened.push_back(std::move(a));
        }
        actuators_ = std::move(opened);
    }
    bool played = false;
    for (const auto& a : actuators_) played = library_->actuate(a.get(), actuation, 0, 0.0, 0.0) == 0 || played;
    return played;
}

std::vector<std::uint64_t> Haptics::multitouchDeviceIDs() const {
    std::vector<std::uint64_t> ids;
    if (!env_.registry) return ids;
    auto services = env_.registry->services("AppleMultitouchDevice");
    if (!services) return ids;
    for (const auto& s : *services) {
        const platform::InfoValue* v = platform::infoLookup(s, "Multitouch ID");
        if (!v || !v->isNumber()) continue;
        if (auto i = v->integerValue()) ids.push_back(static_cast<std::uint64_t>(*i));
    }
    return ids;
}

namespace OrrinvelHaptics {
Haptics& shared() {
    static Haptics h({.loadLibrary = [] { return std::optional<Haptics::Library>(); },
                      .registry = platform::systemHIDRegistry()});
    return h;
}
void perform(HapticPattern pattern) {
    shared().perform(pattern);
}
bool actuate(std::int32_t actuation) {
    return shared().actuate(actuation);
}
std::vector<std::uint64_t> multitouchDeviceIDs() {
    return shared().multitouchDeviceIDs();
}
}  // namespace OrrinvelHaptics

}  // namespace house

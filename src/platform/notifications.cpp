#include "platform/notifications.h"

#include <algorithm>

namespace platform {

struct NotificationObservation {
    std::string name;
    std::optional<std::string> sender;
    DeliveryTarget target;
    NotificationCenter::Handler handler;
    std::atomic<bool> removed{false};

    bool matches(const Notification& n) const {
        if (!name.empty() && name != n.name) return false;
        return !sender || sender == n.object;
    }
    void call(const Notification& n) const {
        if (!removed.load()) handler(n);
    }
};

std::ostream& operator<<(std::ostream& os, const Notification& n) {
    os << "Notification{" << n.name;
    if (n.object) os << ", object " << *n.object;
    return os << ", userInfo " << PlistValue::dictionary(n.userInfo) << "}";
}

DeliveryTarget::DeliveryTarget(DispatchQueue& queue) : DeliveryTarget(queue.runLoop()) {}

DeliveryTarget::DeliveryTarget(RunLoop& loop) : synchronous_(false), loop_(loop.weak_from_this()) {}

bool DeliveryTarget::schedule(std::function<void()> block) const {
    auto loop = loop_.lock();
    return loop && loop->perform(std::move(block), RunLoopMode::commonModes);
}

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationToken NotificationCenter::addObserver(std::string_view name,
                                                  std::optional<std::string> sender,
                                                  DeliveryTarget target, Handler handler) {
    auto observation = std::make_shared<NotificationObservation>();
    observation->name = std::string(name);
    observation->sender = std::move(sender);
    observation->target = std::move(target);
    observation->handler = std::move(handler);
    {
        std::lock_guard<std::mutex> g(lock_);
        observers_.push_back(observation);
    }
    observerAdded(observation->name);
    return NotificationToken(std::move(observation));
}

void NotificationCenter::removeObserver(const NotificationToken& token) {
    if (!token.observation_) return;
    token.observation_->removed.store(true);
    std::lock_guard<std::mutex> g(lock_);
    observers_.erase(std::remove(observers_.begin(), observers_.end(), token.observation_),
                     observers_.end());
}

void NotificationCenter::post(const Notification& notification) { deliverLocally(notification); }

void NotificationCenter::post(std::string_view name, std::optional<std::string> object,
                              PlistValue::Dictionary userInfo) {
    post(Notification{std::string(name), std::move(object), std::move(userInfo)});
}

std::size_t NotificationCenter::observerCount() const {
    std::lock_guard<std::mutex> g(lock_);
    return observers_.size();
}

void NotificationCenter::deliverLocally(const Notification& notification) {
    std::vector<std::shared_ptr<NotificationObservation>> matching;
    {
        std::lock_guard<std::mutex> g(lock_);
        for (const auto& o : observers_)
            if (o->matches(notification)) matching.push_back(o);
    }
    if (matching.empty()) return;
    std::shared_ptr<const Notification> shared;  // one copy for every queued delivery
    for (const auto& o : matching) {
        if (o->target.isSynchronous()) {
            o->call(notification);
            continue;
        }
        if (!shared) shared = std::make_shared<const Notification>(notification);
        o->target.schedule([o, shared] { o->call(*shared); });
    }
}

// Workspace

PlistValue WorkspaceApplication::toPlist() const {
    PlistValue::Dictionary d;
    d["processIdentifier"] = PlistValue::integer(processIdentifier);
    if (bundleIdentifier) d["bundleIdentifier"] = PlistValue::string(*bundleIdentifier);
    if (localizedName) d["localizedName"] = PlistValue::string(*localizedName);
    return PlistValue::dictionary(std::move(d));
}

std::optional<WorkspaceApplication> WorkspaceApplication::fromPlist(const PlistValue& value) {
    const PlistValue* pid = value.find("processIdentifier");
    if (!pid || !pid->integerValue()) return std::nullopt;
    WorkspaceApplication app;
    app.processIdentifier = static_cast<int>(*pid->integerValue());
    if (const PlistValue* b = value.find("bundleIdentifier")) app.bundleIdentifier = b->stringValue();
    if (const PlistValue* n = value.find("localizedName")) app.localizedName = n->stringValue();
    return app;
}

std::optional<WorkspaceApplication> WorkspaceApplication::from(const Notification& notification) {
    auto it = notification.userInfo.find(std::string(NSWorkspaceApplicationKey));
    if (it == notification.userInfo.end()) return std::nullopt;
    return fromPlist(it->second);
}

std::ostream& operator<<(std::ostream& os, const WorkspaceApplication& app) {
    return os << app.toPlist();
}

WorkspaceNotificationCenter& WorkspaceNotificationCenter::shared() {
    static WorkspaceNotificationCenter center;
    return center;
}

void WorkspaceNotificationCenter::postDidActivateApplication(const WorkspaceApplication& app) {
    post(NSWorkspaceDidActivateApplicationNotification, std::nullopt,
         {{std::string(NSWorkspaceApplicationKey), app.toPlist()}});
}

void WorkspaceNotificationCenter::postDidTerminateApplication(const WorkspaceApplication& app) {
    post(NSWorkspaceDidTerminateApplicationNotification, std::nullopt,
         {{std::string(NSWorkspaceApplicationKey), app.toPlist()}});
}

}  // namespace platform

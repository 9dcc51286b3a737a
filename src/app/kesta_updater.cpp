#include "app/kesta_updater.h"

#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>

#include "kit/services/app_version.h"
#include "kit/services/brand.h"
#include "kit/services/launch_reason.h"
#include "platform/clock.h"
#include "platform/dispatch.h"
#include "platform/locale.h"
#include "platform/url.h"

namespace kesta {

using platform::AppcastItem;
using platform::VersionComparator;
using platform::VersionOrder;

KestaUpdater& KestaUpdater::shared() {
    static KestaUpdater* updater = new KestaUpdater(platform::Bundle::main());
    return *updater;
}

KestaUpdater::KestaUpdater(const platform::Bundle& bundle)
    : bundle_(bundle), alive_(std::make_shared<Alive>(Alive{this})) {}

KestaUpdater::~KestaUpdater() {
    alive_->self = nullptr;
    if (controller_) controller_->updater().removeObserver(observation_);
}

bool KestaUpdater::updaterConfigured() const {
    return bundle_.pathExtension() == "app" && bundle_.isApplicationBundle() &&
           platform::Updater::bundleIsConfigured(bundle_);
}

void KestaUpdater::startUpdater() {
    if (controller_ || !updaterConfigured()) return;
    controller_ = std::make_unique<platform::StandardUpdaterController>(bundle_, true, this, this);
    platform::Updater& updater = controller_->updater();
    checksAutomatically_.set(updater.automaticallyChecksForUpdates());
    lastChecked.set(updater.lastUpdateCheckDate());
    canCheck.set(updater.canCheckForUpdates());
    const std::weak_ptr<Alive> weak = alive_;
    observation_ = updater.addObserver([weak](platform::Updater::Property property) {
        auto alive = weak.lock();
        if (!alive || !alive->self || !alive->self->controller_) return;
        platform::Updater& u = alive->self->controller_->updater();
        // Read the value now, apply it on the main queue.
        switch (property) {
            case platform::Updater::Property::canCheckForUpdates:
                platform::mainQueue().async([weak, v = u.canCheckForUpdates()] {
                    if (auto a = weak.lock(); a && a->self) a->self->canCheck.set(v);
                });
                break;
            case platform::Updater::Property::lastUpdateCheckDate:
                platform::mainQueue().async([weak, v = u.lastUpdateCheckDate()] {
                    if (auto a = weak.lock(); a && a->self) a->self->lastChecked.set(v);
                });
                break;
            case platform::Updater::Property::automaticallyChecksForUpdates:
                platform::mainQueue().async([weak, v = u.automaticallyChecksForUpdates()] {
                    if (auto a = weak.lock(); a && a->self && *a->self->checksAutomatically_ != v)
                        a->self->setChecksAutomatically(v);
                });
                break;
        }
    });
}

void KestaUpdater::checkNow() {
    if (!controller_) return;
    controller_->checkForUpdates();
}

void KestaUpdater::setChecksAutomatically(bool on) {
    checksAutomatically_.set(on);
    if (controller_ && controller_->updater().automaticallyChecksForUpdates() != on)
        controller_->updater().setAutomaticallyChecksForUpdates(on);
}

void KestaUpdater::notePendingVersion(const std::string& version) {
    if (*pendingVersion != version) pendingVersion.set(version);
}

void KestaUpdater::clearPendingVersion() {
    if (pendingVersion->has_value()) pendingVersion.set(std::nullopt);
}

std::string KestaUpdater::versionStatus() const {
    std::string text = "Version " + bundle_.shortVersionString().value_or("");
    if (pendingVersion->has_value()) return text + " · an update is ready";
    if (lastChecked->has_value()) return text + " · checked " + relativeDateText(**lastChecked, platform::wallTime());
    return text;
}

std::optional<std::string> KestaUpdater::overrideFeedURL(const platform::Defaults& defaults) {
    const std::optional<std::string> text = defaults.stringValue(feedURLKey);
    if (!text) return std::nullopt;
    const std::optional<platform::URL> url = platform::URL::parse(*text);
    if (!url || !url->host || url->host->empty()) return std::nullopt;
    std::string host = *url->host;
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const bool local = (host == "localhost" || host == "127.0.0.1" || host == "::1") &&
                       (url->scheme == "http" || url->scheme == "https");
    bool accepted = local;
    if (url->scheme == "https") {
        const std::string domain(makerDomain);
        accepted = accepted || host == domain ||
                   (host.size() > domain.size() + 1 && host.ends_with("." + domain));
    }
    return accepted ? text : std::nullopt;
}

std::optional<AppcastItem> KestaUpdater::bestUpdate(const platform::Appcast& appcast,
                                                    const std::string& displayVersion,
                                                    const std::string& buildVersion) {
    const auto running = orrinvel::AppVersion::parse(displayVersion);
    if (!running) return std::nullopt;
    const std::int64_t current = running->major();
    const auto majorOf = [&](const AppcastItem& item) -> std::optional<std::int64_t> {
        auto v = orrinvel::AppVersion::parse(item.displayVersionString);
        return v ? std::optional(v->major()) : std::nullopt;
    };
    const bool newerMajor = std::any_of(appcast.items.begin(), appcast.items.end(), [&](const AppcastItem& item) {
        return majorOf(item).value_or(current) > current;
    });
    if (!newerMajor) return std::nullopt;
    const VersionComparator& comparator = VersionComparator::standard();
    std::optional<AppcastItem> best;
    for (const AppcastItem& item : appcast.items) {
        if (majorOf(item) != current) continue;
        // Only a build newer than the running one is an update.
        if (comparator.compare(buildVersion, item.versionString) != VersionOrder::ascending) continue;
        if (!best || comparator.compare(best->versionString, item.versionString) == VersionOrder::ascending)
            best = item;
    }
    return best ? *best : AppcastItem::empty();
}

std::set<std::string> KestaUpdater::allowedChannels() { return {std::string(orrinvel::UpdateChannel::name)}; }

std::optional<std::string> KestaUpdater::feedURLString() {
    return overrideFeedURL(platform::Defaults::standard());
}

std::optional<AppcastItem> KestaUpdater::bestValidUpdate(const platform::Appcast& appcast) {
    return bestUpdate(appcast, bundle_.shortVersionString().value_or("0"), bundle_.version().value_or("0"));
}

void KestaUpdater::updaterWillRelaunchApplication() {
    platform::Defaults defaults = platform::Defaults::standard();
    orrinvel::LaunchReason::markRelaunch(defaults, platform::wallTime());
}

void KestaUpdater::willHandleShowingUpdate(bool handleShowing, const AppcastItem& item) {
    if (handleShowing) return;
    const std::weak_ptr<Alive> weak = alive_;
    platform::mainQueue().async([weak, version = item.displayVersionString] {
        if (auto a = weak.lock(); a && a->self) a->self->notePendingVersion(version);
    });
}

void KestaUpdater::didReceiveUserAttention(const AppcastItem&) {
    const std::weak_ptr<Alive> weak = alive_;
    platform::mainQueue().async([weak] {
        if (auto a = weak.lock(); a && a->self) a->self->clearPendingVersion();
    });
}

void KestaUpdater::willFinishUpdateSession() { didReceiveUserAttention({}); }

std::string relativeDateText(double date, double now) {
    const double delta = date - now;
    const double magnitude = std::fabs(delta);
    struct Step {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    static constexpr Step steps[] = {{365 * 86400.0, UDAT_REL_UNIT_YEAR}, {30 * 86400.0, UDAT_REL_UNIT_MONTH},
                                     {7 * 86400.0, UDAT_REL_UNIT_WEEK},   {86400.0, UDAT_REL_UNIT_DAY},
                                     {3600.0, UDAT_REL_UNIT_HOUR},        {60.0, UDAT_REL_UNIT_MINUTE},
                                     {1.0, UDAT_REL_UNIT_SECOND}};
    Step chosen = steps[6];
    for (const Step& s : steps)
        if (magnitude >= s.seconds) {
            chosen = s;
            break;
        }
    const double amount = std::trunc(delta / chosen.seconds);
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(icu::Locale(platform::currentLocaleIdentifier().c_str()), nullptr,
                                             UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
    icu::UnicodeString out;
    if (U_SUCCESS(status)) formatter.format(amount, chosen.unit, out, status);
    if (U_FAILURE(status)) return std::to_string(std::llround(delta)) + " s";
    std::string text;
    out.toUTF8String(text);
    return text;
}

}  // namespace kesta

#include "kit/calendar/shared_timers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "kit/calendar/calendar_values.h"
#include "kit/shared/shared_json.h"
#include "kit/shared/widget_records.h"
#include "platform/bundle.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/digest.h"

namespace orrinvel {

namespace {

using calendar_values::clampedInteger;
using calendar_values::distantPast;
using Phase = SharedTimer::Phase;

bool positiveFinite(double value) {
    return std::isfinite(value) && value > 0;
}

// Applies `change` to a copy and keeps it only when it succeeded and left a valid timer.
bool guarded(SharedTimer& timer, const std::function<bool(SharedTimer&)>& change) {
    SharedTimer next = timer;
    if (!change(next) || !next.isValid()) return false;
    timer = std::move(next);
    return true;
}

void putOptional(nlohmann::json& json, const char* key, const std::optional<double>& value) {
    if (value) json[key] = *value;
}
void putOptional(nlohmann::json& json, const char* key, const std::optional<std::string>& value) {
    if (value) json[key] = *value;
}

std::string processName() {
    return platform::Bundle::main().executablePath().filename().string();
}

}  // namespace

std::string_view SharedTimer::phaseName(Phase phase) {
    switch (phase) {
        case Phase::running:
            return "running";
        case Phase::paused:
            return "paused";
        case Phase::finished:
            return "finished";
    }
    return "running";
}

std::optional<SharedTimer::Phase> SharedTimer::phaseNamed(std::string_view name) {
    for (Phase p : {Phase::running, Phase::paused, Phase::finished})
        if (phaseName(p) == name) return p;
    return std::nullopt;
}

std::optional<SharedTimer> SharedTimer::started(std::optional<std::string> label, double duration,
                                                std::optional<std::string> ownerWidget,
                                                std::string id, double now) {
    SharedTimer timer;
    timer.id = std::move(id);
    timer.label = std::move(label);
    timer.initialDuration = duration;
    timer.duration = duration;
    timer.phase = Phase::running;
    timer.endDate = now + duration;
    timer.createdAt = now;
    timer.ownerWidget = std::move(ownerWidget);
    if (!timer.isValid()) return std::nullopt;
    return timer;
}

double SharedTimer::remaining(double now) const {
    switch (phase) {
        case Phase::running:
            return endDate ? std::max(*endDate - now, 0.0) : 0.0;
        case Phase::paused:
            return std::max(pausedRemaining.value_or(0), 0.0);
        case Phase::finished:
            return 0;
    }
    return 0;
}

double SharedTimer::overrun(double now) const {
    if (phase != Phase::finished || !endDate) return 0;
    return std::max(now - *endDate, 0.0);
}

double SharedTimer::progress(double now) const {
    if (!(duration > 0)) return 1;
    return std::clamp(1 - remaining(now) / duration, 0.0, 1.0);
}

std::int64_t SharedTimer::remainingSeconds(double now) const {
    return std::max<std::int64_t>(clampedInteger(std::ceil(remaining(now) - tolerance)), 0);
}

std::int64_t SharedTimer::overrunSeconds(double now) const {
    if (phase != Phase::finished) return 0;
    return std::max<std::int64_t>(clampedInteger(std::floor(overrun(now) + tolerance)), 0);
}

std::string SharedTimer::clockText(std::int64_t seconds) {
    const std::int64_t s = std::max<std::int64_t>(seconds, 0);
    if (s < 3600) return fmt::format("{}:{:02d}", s / 60, s % 60);
    return fmt::format("{}:{:02d}:{:02d}", s / 3600, (s % 3600) / 60, s % 60);
}

std::string SharedTimer::text(double now) const {
    if (phase == Phase::finished) return "+" + clockText(overrunSeconds(now));
    return clockText(remainingSeconds(now));
}

bool SharedTimer::isDue(double now) const {
    return phase == Phase::running && endDate && *endDate - now <= tolerance;
}

bool SharedTimer::finishIfDue(double now, std::optional<std::string> ringerText) {
    if (!isDue(now)) return false;
    phase = Phase::finished;
    finishedAt = now;
    ringer = std::move(ringerText);
    return true;
}

bool SharedTimer::pause(double now) {
    return guarded(*this, [now](SharedTimer& t) {
        if (t.phase != Phase::running) return false;
        t.pausedRemaining = t.remaining(now);
        t.endDate.reset();
        t.phase = Phase::paused;
        return true;
    });
}

bool SharedTimer::resume(double now) {
    return guarded(*this, [now](SharedTimer& t) {
        if (t.phase != Phase::paused) return false;
        t.endDate = now + t.pausedRemaining.value_or(0);
        t.pausedRemaining.reset();
        t.phase = Phase::running;
        return true;
    });
}

bool SharedTimer::restart(double now) {
    return guarded(*this, [now](SharedTimer& t) {
        t.duration = t.initialDuration;
        t.endDate = now + t.initialDuration;
        t.pausedRemaining.reset();
        t.finishedAt.reset();
        t.ringer.reset();
        t.phase = Phase::running;
        return true;
    });
}

bool SharedTimer::addTime(double amount, double limit, double now) {
    if (!positiveFinite(amount) || std::isnan(limit)) return false;
    return guarded(*this, [&](SharedTimer& t) {
        switch (t.phase) {
            case Phase::running: {
                if (!t.endDate) return false;
                const double r = *t.endDate - now;
                const double room = r >= 0 ? limit - r : limit;
                const double add = std::min(amount, room);
                if (!(add > 0)) return false;
                *t.endDate += add;
                t.duration += add;
                return true;
            }
            case Phase::paused: {
                const double p = t.pausedRemaining.value_or(0);
                const double add = std::min(amount, limit - p);
                if (!(add > 0)) return false;
                t.pausedRemaining = p + add;
                t.duration += add;
                return true;
            }
            case Phase::finished: {
                const double d = std::min(amount, limit);
                t.duration = d;
                t.endDate = now + d;
                t.phase = Phase::running;
                t.finishedAt.reset();
                t.ringer.reset();
                return true;
            }
        }
        return false;
    });
}

bool SharedTimer::takeTime(double amount, double keep, double now) {
    if (!positiveFinite(amount) || std::isnan(keep)) return false;
    return guarded(*this, [&](SharedTimer& t) {
        switch (t.phase) {
            case Phase::running: {
                if (!t.endDate) return false;
                const double r = std::max(*t.endDate - now, 0.0);
                if (r - amount < keep || !(t.duration - amount > 0)) return false;
                *t.endDate -= amount;
                t.duration -= amount;
                return true;
            }
            case Phase::paused: {
                const double p = t.pausedRemaining.value_or(0);
                if (p - amount < keep || !(t.duration - amount > 0)) return false;
                t.pausedRemaining = p - amount;
                t.duration -= amount;
                return true;
            }
            case Phase::finished:
                return false;
        }
        return false;
    });
}

bool SharedTimer::isStale(double now) const {
    return phase == Phase::finished && endDate && *endDate < now - SharedTimers::staleAfter;
}

bool SharedTimer::isValid() const {
    if (!positiveFinite(duration) || !positiveFinite(initialDuration)) return false;
    if (phase == Phase::paused)
        return !endDate && pausedRemaining && std::isfinite(*pausedRemaining) &&
               *pausedRemaining >= 0;
    return endDate && std::isfinite(*endDate) && !pausedRemaining;
}

nlohmann::json SharedTimer::encode() const {
    nlohmann::json json = nlohmann::json::object();
    json["id"] = id;
    putOptional(json, "label", label);
    json["initialDuration"] = initialDuration;
    json["duration"] = duration;
    json["phase"] = std::string(phaseName(phase));
    putOptional(json, "endDate", endDate);
    putOptional(json, "pausedRemaining", pausedRemaining);
    json["createdAt"] = createdAt;
    putOptional(json, "finishedAt", finishedAt);
    putOptional(json, "ownerWidget", ownerWidget);
    putOptional(json, "ringer", ringer);
    return calendar_values::withKeptMembers(std::move(json), kept);
}

std::optional<SharedTimer> SharedTimer::decode(const nlohmann::json& json) {
    auto id = shared_json::uuidMember(json, "id");
    if (!id) return std::nullopt;
    SharedTimer t;
    t.id = std::move(*id);
    t.label = shared_json::stringMember(json, "label");
    const auto initial = shared_json::numberMember(json, "initialDuration");
    const auto duration = shared_json::numberMember(json, "duration");
    t.initialDuration = initial ? *initial : duration.value_or(0);
    t.duration = duration ? *duration : initial.value_or(0);
    t.endDate = shared_json::numberMember(json, "endDate");
    t.pausedRemaining = shared_json::numberMember(json, "pausedRemaining");
    t.finishedAt = shared_json::numberMember(json, "finishedAt");
    t.ownerWidget = shared_json::uuidMember(json, "ownerWidget");
    t.ringer = shared_json::stringMember(json, "ringer");
    const auto phaseText = shared_json::stringMember(json, "phase");
    const auto phase = phaseText ? phaseNamed(*phaseText) : std::nullopt;
    if (phase) {
        t.phase = *phase;
    } else if (!t.endDate) {
        t.phase = Phase::paused;
    } else {
        t.phase = t.finishedAt ? Phase::finished : Phase::running;
        t.pausedRemaining.reset();
    }
    if (auto created = shared_json::numberMember(json, "createdAt")) {
        t.createdAt = *created;
    } else {
        t.createdAt = t.endDate ? *t.endDate - t.duration : distantPast;
    }
    calendar_values::keepUnknownMembers(
        json,
        {"id", "label", "initialDuration", "duration", "phase", "endDate", "pausedRemaining",
         "createdAt", "finishedAt", "ownerWidget", "ringer"},
        t.kept);
    return t;
}

// --- the document value ---

std::string_view SharedTimers::appKey(App app) {
    return app == App::tessel ? "app.quennorbask.tessel" : "app.quennorbask.penmar";
}

SharedTimers SharedTimers::init(std::vector<SharedTimer> timers,
                                std::vector<std::string> imported) {
    return SharedTimers{currentVersion, std::move(timers), std::move(imported)};
}

const SharedTimer* SharedTimers::timer(std::string_view id) const {
    for (const auto& t : timers)
        if (t.id == id) return &t;
    return nullptr;
}

const SharedTimer* SharedTimers::widgetTimer(std::string_view ownerWidget) const {
    for (auto it = timers.rbegin(); it != timers.rend(); ++it)
        if (it->ownerWidget == ownerWidget) return &*it;
    return nullptr;
}

bool SharedTimers::mutate(std::string_view id, const std::function<bool(SharedTimer&)>& change) {
    for (auto& t : timers)
        if (t.id == id) return change(t);
    return false;
}

void SharedTimers::remove(std::string_view id) {
    std::erase_if(timers, [&](const SharedTimer& t) { return t.id == id; });
}

std::vector<std::string> SharedTimers::finishDue(double now, std::optional<std::string> ringer,
                                                 const std::optional<std::set<std::string>>& ids) {
    std::vector<std::string> finished;
    for (auto& t : timers) {
        if (ids && !ids->contains(t.id)) continue;
        if (t.finishIfDue(now, ringer)) finished.push_back(t.id);
    }
    return finished;
}

std::vector<SharedTimer> SharedTimers::displayOrder() const {
    auto rank = [](Phase p) { return p == Phase::finished ? 0 : p == Phase::running ? 1 : 2; };
    auto order = timers;
    std::stable_sort(order.begin(), order.end(), [&](const SharedTimer& a, const SharedTimer& b) {
        if (rank(a.phase) != rank(b.phase)) return rank(a.phase) < rank(b.phase);
        if (a.phase == Phase::paused) {
            if (a.createdAt != b.createdAt) return a.createdAt > b.createdAt;
        } else {
            const double far = std::numeric_limits<double>::infinity();
            const double ea = a.endDate.value_or(far), eb = b.endDate.value_or(far);
            if (ea != eb) return ea < eb;
        }
        return a.id < b.id;
    });
    return order;
}

std::vector<SharedTimer> SharedTimers::pruned(double now) const {
    std::vector<SharedTimer> out;
    for (const auto& t : timers)
        if (!t.isStale(now)) out.push_back(t);
    return out;
}

std::optional<SharedTimer> SharedTimers::focused(std::optional<std::string_view> selected,
                                                 double now) const {
    const SharedTimers kept = init(pruned(now));
    if (selected)
        if (const auto* t = kept.timer(*selected)) return *t;
    auto order = kept.displayOrder();
    if (order.empty()) return std::nullopt;
    return order.front();
}

std::vector<SharedTimer> SharedTimers::upcoming(double now, std::int64_t count) const {
    auto order = init(pruned(now)).displayOrder();
    const auto n = static_cast<std::size_t>(std::max<std::int64_t>(count, 0));
    if (order.size() > n) order.resize(n);
    return order;
}

bool SharedTimers::dropStale(double now) {
    const auto before = timers.size();
    std::erase_if(timers, [now](const SharedTimer& t) {
        return !t.ownerWidget && t.phase == Phase::finished && t.endDate &&
               *t.endDate <= now - staleAfter;
    });
    return timers.size() != before;
}

std::optional<double> SharedTimers::nextChange(double now) const {
    std::optional<double> next;
    auto offer = [&](double at) {
        if (!next || at < *next) next = at;
    };
    for (const auto& t : timers) {
        if (!t.endDate) continue;
        if (t.phase == Phase::running) offer(std::max(now, *t.endDate));
        if (t.phase == Phase::finished && !t.ownerWidget)
            offer(std::max(now, *t.endDate + staleAfter));
    }
    return next;
}

std::vector<SharedTimer> SharedTimers::freeTimers() const {
    std::vector<SharedTimer> out;
    for (const auto& t : timers)
        if (!t.ownerWidget) out.push_back(t);
    return out;
}

bool SharedTimers::canAddFree() const {
    return freeTimers().size() < freeLimit;
}

std::optional<SharedTimer> SharedTimers::addFree(std::optional<std::string> label, double seconds,
                                                 double limit,
                                                 std::optional<std::string_view> replacing,
                                                 double now) {
    if (!positiveFinite(seconds)) return std::nullopt;
    const double s = std::min(std::max(std::round(seconds), 1.0), limit);
    auto timer =
        SharedTimer::started(std::move(label), s, std::nullopt, platform::randomUUID(), now);
    if (!timer) return std::nullopt;  // a limit below one second leaves no valid length
    std::optional<std::string> replaced;
    if (replacing)
        for (const auto& t : timers)
            if (!t.ownerWidget && t.id == *replacing) {
                replaced = t.id;
                break;
            }
    if (!replaced && !canAddFree()) return std::nullopt;
    if (replaced) remove(*replaced);
    timers.push_back(*timer);
    return timer;
}

void SharedTimers::merge(const std::vector<SharedTimer>& incoming) {
    std::vector<SharedTimer> all = timers;
    std::set<std::string> ids;
    for (const auto& t : all) ids.insert(t.id);
    for (const auto& t : incoming)
        if (ids.insert(t.id).second) all.push_back(t);
    std::stable_sort(all.begin(), all.end(), [](const SharedTimer& a, const SharedTimer& b) {
        if (a.createdAt != b.createdAt) return a.createdAt > b.createdAt;
        return a.id > b.id;
    });
    std::vector<SharedTimer> kept;
    std::set<std::string> owners;
    for (auto& t : all)
        if (!t.ownerWidget || owners.insert(*t.ownerWidget).second) kept.push_back(std::move(t));
    std::reverse(kept.begin(), kept.end());
    timers = std::move(kept);
}

std::string SharedTimers::appIdentity() {
    const auto& bundle = platform::Bundle::main();
    if (auto id = bundle.bundleIdentifier(); id && !id->empty()) return *id;
    return processName();
}

nlohmann::json SharedTimers::encode() const {
    return calendar_values::listDocument(version, "timers", timers, imported, kept);
}

std::optional<SharedTimers> SharedTimers::decode(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    SharedTimers value;
    value.version = calendar_values::versionMember(json);
    value.imported = calendar_values::importedMember(json);
    value.timers = calendar_values::listMember<SharedTimer>(
        json, "timers", &value.kept, [](const SharedTimer& t) { return t.isValid(); });
    calendar_values::keepUnknownMembers(json, {"version", "timers", "imported"}, value.kept);
    return value;
}

// --- imports ---

std::shared_ptr<SharedDocument<SharedTimers>> SharedTimers::document(App app, Reader reader) {
    auto doc = SharedDocument<SharedTimers>::create(std::string(name), init());
    if (!doc) return nullptr;
    doc->update(
        [&](SharedTimers& value) { importLegacy(value, app, reader, platform::wallTime()); });
    return doc;
}

void SharedTimers::importLegacy(SharedTimers& value, App app, const Reader& reader, double now) {
    const auto key = appKey(app);
    if (std::find(value.imported.begin(), value.imported.end(), key) != value.imported.end())
        return;
    value.merge(reader ? reader() : legacyTimers(app, platform::Defaults::standard(), now));
    value.imported.emplace_back(key);
}

std::vector<SharedTimer> SharedTimers::legacyTimers(App app, const platform::Defaults& defaults,
                                                    double now) {
    const auto data = defaults.dataValue(app == App::penmar ? "timer.timers" : "widgets");
    if (!data) return {};
    const std::string_view bytes(reinterpret_cast<const char*>(data->data()), data->size());
    if (app == App::penmar) return decodeLegacy(std::nullopt, bytes, now);
    return decodeLegacy(bytes, std::nullopt, now);
}

std::vector<SharedTimer> SharedTimers::decodeLegacy(std::optional<std::string_view> tessel,
                                                    std::optional<std::string_view> penmar,
                                                    double now) {
    std::vector<SharedTimer> kept;
    if (tessel)
        if (auto list = shared_json::parse(*tessel); list && list->is_array())
            for (const auto& element : *list) {
                auto id = shared_json::uuidMember(element, "id");
                if (!id || shared_json::stringMember(element, "kind") != "timer") continue;
                const auto* options = shared_json::member(element, "options");
                const auto run =
                    options ? shared_json::stringMember(*options, "run") : std::nullopt;
                if (!run) continue;
                if (auto t = TimersTesselRun::timer(*run, *id, now)) kept.push_back(std::move(*t));
            }
    if (penmar)
        if (auto list = shared_json::parse(*penmar))
            for (auto& t : decodeLenientList<SharedTimer>(*list)) {
                if (!t.isValid()) continue;
                if (t.phase == Phase::paused || !t.endDate || *t.endDate >= now - staleAfter)
                    kept.push_back(std::move(t));
            }
    SharedTimers merged;
    merged.merge(kept);
    return merged.timers;
}

std::optional<SharedTimer> TimersTesselRun::timer(std::string_view run, std::string_view widgetId,
                                                  double now) {
    const auto json = shared_json::parse(run);
    if (!json || !json->is_object()) return std::nullopt;
    auto integer = [&](const char* key) { return calendar_values::integerMember(*json, key); };
    const std::int64_t duration = integer("duration").value_or(1500);
    const std::int64_t extra = integer("extra").value_or(0);
    const auto endsAt = shared_json::numberMember(*json, "endsAt");
    const auto pausedLeft = integer("pausedLeft");
    const bool finished = calendar_values::boolMember(*json, "finished").value_or(false);
    if (duration <= 0) return std::nullopt;
    std::int64_t sum = 0;
    if (__builtin_add_overflow(duration, extra, &sum)) return std::nullopt;
    const double total = static_cast<double>(sum > 0 ? sum : duration);

    SharedTimer t;
    t.id = std::string(widgetId);
    t.ownerWidget = std::string(widgetId);
    t.initialDuration = static_cast<double>(duration);
    t.duration = total;
    if (endsAt) {
        t.createdAt = *endsAt - total;
        t.endDate = *endsAt;
        if (*endsAt > now) {
            t.phase = Phase::running;
        } else {
            t.phase = Phase::finished;
            t.finishedAt = *endsAt;
        }
    } else if (pausedLeft && *pausedLeft > 0) {
        t.phase = Phase::paused;
        t.pausedRemaining = static_cast<double>(*pausedLeft);
        t.duration = std::max(total, static_cast<double>(*pausedLeft));
        t.createdAt = now;
    } else if (finished) {
        t.phase = Phase::finished;
        t.endDate = t.finishedAt = t.createdAt = distantPast;
    } else {
        return std::nullopt;
    }
    return t;
}

}  // namespace orrinvel

#include "kit/calendar/pomodoro.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "kit/calendar/calendar_values.h"
#include "kit/shared/shared_json.h"
#include "platform/clock.h"
#include "platform/clock_change.h"
#include "platform/dispatch.h"

namespace orrinvel {

using calendar_values::integerMember;

namespace {

using calendar_values::clampedInteger;

}  // namespace

std::string_view pomodoroPhaseName(PomodoroPhase phase) {
    switch (phase) {
        case PomodoroPhase::focus:
            return "focus";
        case PomodoroPhase::shortBreak:
            return "shortBreak";
        case PomodoroPhase::longBreak:
            return "longBreak";
    }
    return "focus";
}

std::optional<PomodoroPhase> pomodoroPhaseNamed(std::string_view name) {
    for (auto phase : allPomodoroPhases)
        if (pomodoroPhaseName(phase) == name) return phase;
    return std::nullopt;
}

std::string_view pomodoroPhaseTitle(PomodoroPhase phase) {
    switch (phase) {
        case PomodoroPhase::focus:
            return "Focus";
        case PomodoroPhase::shortBreak:
            return "Short break";
        case PomodoroPhase::longBreak:
            return "Long break";
    }
    return "Focus";
}

// --- lengths and sessions ---

std::int64_t PomodoroLengths::minutes(PomodoroPhase phase) const {
    const std::int64_t stored = phase == PomodoroPhase::focus        ? focus
                                : phase == PomodoroPhase::shortBreak ? shortBreak
                                                                     : longBreak;
    return std::clamp<std::int64_t>(stored, 1, 180);
}

std::int64_t PomodoroLengths::setMinutes(std::int64_t value, PomodoroPhase phase) {
    const auto clamped = std::clamp<std::int64_t>(value, 1, 180);
    (phase == PomodoroPhase::focus        ? focus
     : phase == PomodoroPhase::shortBreak ? shortBreak
                                          : longBreak) = clamped;
    return clamped;
}

nlohmann::json PomodoroLengths::encode() const {
    return {{"focus", focus}, {"shortBreak", shortBreak}, {"longBreak", longBreak}};
}

PomodoroLengths PomodoroLengths::decode(const nlohmann::json& json) {
    PomodoroLengths lengths;
    if (!json.is_object()) return lengths;
    lengths.focus = integerMember(json, "focus").value_or(25);
    lengths.shortBreak = integerMember(json, "shortBreak").value_or(5);
    lengths.longBreak = integerMember(json, "longBreak").value_or(15);
    return lengths;
}

nlohmann::json PomodoroSession::encode() const {
    return {{"end", end}, {"minutes", minutes}};
}

std::optional<PomodoroSession> PomodoroSession::decode(const nlohmann::json& json) {
    const auto end = shared_json::numberMember(json, "end");
    const auto minutes = integerMember(json, "minutes");
    if (!end || !minutes) return std::nullopt;
    return PomodoroSession{*end, *minutes};
}

// --- runs ---

PomodoroRun PomodoroRun::withLengths(PomodoroLengths lengths) {
    PomodoroRun run;
    run.lengths = lengths;
    run.duration = lengths.seconds(PomodoroPhase::focus);
    return run;
}

std::int64_t PomodoroRun::secondsLeft(double now) const {
    if (endsAt) return std::max<std::int64_t>(clampedInteger(std::ceil(*endsAt - now)), 0);
    return pausedLeft.value_or(duration);
}

double PomodoroRun::timeLeft(double now) const {
    if (endsAt) return std::max(0.0, *endsAt - now);
    return static_cast<double>(pausedLeft.value_or(duration));
}

double PomodoroRun::fractionLeft(double now) const {
    if (duration < 1) return 0;
    return std::clamp(timeLeft(now) / static_cast<double>(duration), 0.0, 1.0);
}

std::int64_t PomodoroRun::round() const {
    return std::clamp<std::int64_t>(phase == PomodoroPhase::focus ? finished + 1 : finished, 1, 4);
}

std::string PomodoroRun::dayKey(double date, const platform::Calendar& zone) {
    const auto day = zone.day(date);
    return fmt::format("{:04d}-{:02d}-{:02d}", day.year, day.month, day.day);
}

std::int64_t PomodoroRun::countOn(double on, const platform::Calendar& zone) const {
    return day == dayKey(on, zone) ? count : 0;
}

std::vector<PomodoroSession> PomodoroRun::sessionsOn(double on,
                                                     const platform::Calendar& zone) const {
    return day == dayKey(on, zone) ? sessions : std::vector<PomodoroSession>{};
}

void PomodoroRun::recordSession(const PomodoroSession& session, double now,
                                const platform::Calendar& zone) {
    const auto key = dayKey(now, zone);
    if (day != key) {
        day = key;
        count = 0;
        sessions.clear();
    }
    if (count < INT64_MAX) ++count;
    sessions.push_back(session);
    if (sessions.size() > keptSessions)
        sessions.erase(sessions.begin(),
                       sessions.end() - static_cast<std::ptrdiff_t>(keptSessions));
}

void PomodoroRun::advance(bool completed, bool late, double now, const platform::Calendar& zone) {
    const bool wasRunning = isRunning();
    const PomodoroPhase old = phase;
    const double endTime = endsAt.value_or(now);
    PomodoroPhase next = PomodoroPhase::focus;
    if (old == PomodoroPhase::longBreak) finished = 0;
    if (old == PomodoroPhase::focus) {
        if (completed) {
            ++finished;
            recordSession({late ? endTime : now, duration / 60}, now, zone);
        }
        next = finished < roundsPerLongBreak ? PomodoroPhase::shortBreak : PomodoroPhase::longBreak;
    }
    phase = next;
    duration = lengths.seconds(next);
    pausedLeft.reset();
    const bool startsNow =
        (completed && old == PomodoroPhase::focus && !late) || (!completed && wasRunning);
    if (startsNow) {
        endsAt = now + static_cast<double>(duration);
    } else {
        endsAt.reset();
    }
}

PomodoroRun::Ending PomodoroRun::finishIfDue(double now, const platform::Calendar& zone) {
    if (!endsAt || *endsAt > now) return Ending::none();
    const bool late = now - *endsAt > lateAfter;
    const PomodoroPhase old = phase;
    advance(true, late, now, zone);
    return {late ? Ending::Kind::endedLate : Ending::Kind::ended, old};
}

void PomodoroRun::toggle(double now) {
    if (endsAt) {
        pausedLeft = std::max<std::int64_t>(clampedInteger(std::ceil(*endsAt - now)), 0);
        endsAt.reset();
    } else {
        endsAt = now + static_cast<double>(pausedLeft.value_or(duration));
        pausedLeft.reset();
    }
}

void PomodoroRun::skip(double now, const platform::Calendar& zone) {
    advance(false, false, now, zone);
}

void PomodoroRun::reset() {
    phase = PomodoroPhase::focus;
    duration = lengths.seconds(PomodoroPhase::focus);
    endsAt.reset();
    pausedLeft.reset();
    finished = 0;
}

void PomodoroRun::setLength(std::int64_t minutes, PomodoroPhase which) {
    lengths.setMinutes(minutes, which);
    if (which == phase && !isActive()) duration = lengths.seconds(which);
}

nlohmann::json PomodoroRun::encode() const {
    nlohmann::json json = {{"phase", std::string(pomodoroPhaseName(phase))},
                           {"duration", duration},
                           {"finished", finished},
                           {"lengths", lengths.encode()},
                           {"count", count}};
    if (endsAt) json["endsAt"] = *endsAt;
    if (pausedLeft) json["pausedLeft"] = *pausedLeft;
    if (day) json["day"] = *day;
    nlohmann::json list = nlohmann::json::array();
    for (const auto& s : sessions) list.push_back(s.encode());
    json["sessions"] = std::move(list);
    return json;
}

PomodoroRun PomodoroRun::decode(const nlohmann::json& json) {
    PomodoroRun run;
    const auto* lengths = shared_json::member(json, "lengths");
    run.lengths = PomodoroLengths::decode(lengths ? *lengths : nlohmann::json());
    const auto phase = shared_json::stringMember(json, "phase");
    run.phase =
        phase ? pomodoroPhaseNamed(*phase).value_or(PomodoroPhase::focus) : PomodoroPhase::focus;
    const auto duration = integerMember(json, "duration");
    run.duration = duration ? std::max<std::int64_t>(*duration, 1) : run.lengths.seconds(run.phase);
    run.endsAt = shared_json::numberMember(json, "endsAt");
    if (run.endsAt && !std::isfinite(*run.endsAt)) run.endsAt.reset();
    if (!run.endsAt)
        if (auto left = integerMember(json, "pausedLeft"))
            run.pausedLeft = std::max<std::int64_t>(*left, 0);
    run.finished = std::clamp<std::int64_t>(integerMember(json, "finished").value_or(0), 0, 4);
    run.day = shared_json::stringMember(json, "day");
    run.count = std::max<std::int64_t>(integerMember(json, "count").value_or(0), 0);
    if (const auto* list = shared_json::member(json, "sessions"); list && list->is_array()) {
        for (const auto& element : *list) {
            auto session = PomodoroSession::decode(element);
            if (!session) {
                run.sessions.clear();
                break;
            }
            run.sessions.push_back(*session);
        }
    }
    return run;
}

// --- the engine ---

std::shared_ptr<PomodoroEngine> PomodoroEngine::create(platform::Defaults defaults, std::string key,
                                                       Clock clock) {
    if (!clock) clock = [] { return platform::wallTime(); };
    std::shared_ptr<PomodoroEngine> engine(
        new PomodoroEngine(std::move(defaults), std::move(key), std::move(clock)));
    engine->start();
    return engine;
}

PomodoroEngine::PomodoroEngine(platform::Defaults defaults, std::string key, Clock clock)
    : runs(*this, {}),
      defaults_(std::move(defaults)),
      key_(std::move(key)),
      clock_(std::move(clock)) {}

PomodoroEngine::~PomodoroEngine() {
    if (alarm_) alarm_->invalidate();
    platform::WorkspaceNotificationCenter::shared().removeObserver(wakeObserver_);
    platform::NotificationCenter::defaultCenter().removeObserver(clockObserver_);
}

void PomodoroEngine::start() {
    load();
    tick(false);
    std::weak_ptr<PomodoroEngine> weak = weak_from_this();
    auto tickIfAlive = [weak](const platform::Notification&) {
        if (auto self = weak.lock()) self->tick();
    };
    wakeObserver_ = platform::WorkspaceNotificationCenter::shared().addObserver(
        platform::NSWorkspaceDidWakeNotification, std::nullopt, platform::mainQueue(), tickIfAlive);
    platform::startClockChangeNotifications();
    clockObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::NSSystemClockDidChangeNotification, std::nullopt, platform::mainQueue(),
        tickIfAlive);
}

void PomodoroEngine::load() {
    const auto data = defaults_.dataValue(key_);
    if (!data) return;
    const auto json = shared_json::parse(
        std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
    if (!json || !json->is_object()) return;
    Runs loaded;
    for (const auto& [name, value] : json->items()) {
        if (!value.is_object()) return;
        if (auto id = shared_json::canonicalUUID(name)) loaded[*id] = PomodoroRun::decode(value);
    }
    runs.set(std::move(loaded));
}

platform::Stream<PomodoroEngine::Runs>::Token PomodoroEngine::subscribeRuns(
    std::function<void(const Runs&)> subscriber) {
    subscriber(*runs);
    return runs.willSet().subscribe(std::move(subscriber));
}

PomodoroRun PomodoroEngine::run(std::string_view id) const {
    const auto canonical = shared_json::canonicalUUID(id).value_or(std::string(id));
    auto found = runs->find(canonical);
    return found != runs->end() ? found->second : PomodoroRun::defaultRun();
}

void PomodoroEngine::change(std::string_view id,
                            const std::function<void(PomodoroRun&, double)>& operation) {
    const auto canonical = shared_json::canonicalUUID(id).value_or(std::string(id));
    PomodoroRun value = run(canonical);
    operation(value, clock_());
    Runs next = *runs;
    next[canonical] = std::move(value);
    runs.set(std::move(next));
    save();
    scheduleAlarm();
}

void PomodoroEngine::set(const PomodoroRun& value, std::string_view id) {
    change(id, [&](PomodoroRun& r, double) { r = value; });
}
void PomodoroEngine::toggle(std::string_view id) {
    change(id, [](PomodoroRun& r, double now) { r.toggle(now); });
}
void PomodoroEngine::skip(std::string_view id) {
    change(id, [](PomodoroRun& r, double now) { r.skip(now, platform::Calendar::current()); });
}
void PomodoroEngine::reset(std::string_view id) {
    change(id, [](PomodoroRun& r, double) { r.reset(); });
}
void PomodoroEngine::setLength(std::int64_t minutes, PomodoroPhase phase, std::string_view id) {
    change(id, [&](PomodoroRun& r, double) { r.setLength(minutes, phase); });
}

void PomodoroEngine::keepOnly(const std::vector<std::string>& ids) {
    Runs next;
    for (const auto& [id, value] : *runs)
        for (const auto& keep : ids)
            if (shared_json::canonicalUUID(keep).value_or(keep) == id) next[id] = value;
    if (next.size() == runs->size()) return;
    runs.set(std::move(next));
    save();
    scheduleAlarm();
}

void PomodoroEngine::tick(bool notify) {
    const double now = clock_();
    const auto zone = platform::Calendar::current();
    std::vector<std::pair<std::string, PomodoroPhase>> endings;
    const Runs current = *runs;
    for (const auto& [id, original] : current) {
        if (!original.endsAt || *original.endsAt > now) continue;
        const bool onTime = now - *original.endsAt <= PomodoroRun::lateAfter;
        PomodoroRun advanced = original;
        const auto ending = advanced.finishIfDue(now, zone);
        if (onTime) endings.emplace_back(id, ending.phase);
        Runs next = *runs;
        next[id] = std::move(advanced);
        runs.set(std::move(next));
    }
    save();
    scheduleAlarm();
    if (!notify || !onPhaseEnd) return;
    for (const auto& [id, phase] : endings) {
        auto found = runs->find(id);
        if (found == runs->end()) continue;
        const PomodoroRun value = found->second;
        if (onPhaseEnd) onPhaseEnd(id, phase, value);
    }
}

void PomodoroEngine::save() {
    nlohmann::json object = nlohmann::json::object();
    const auto standard = PomodoroRun::defaultRun();
    for (const auto& [id, value] : *runs)
        if (!(value == standard)) object[id] = value.encode();
    if (object.empty()) {
        defaults_.remove(key_);
        return;
    }
    const auto bytes = shared_json::encode(object);
    if (!bytes) return;
    defaults_.set(
        key_, platform::PlistValue::data(platform::PlistValue::Data(bytes->begin(), bytes->end())));
}

void PomodoroEngine::scheduleAlarm() {
    if (alarm_) alarm_->invalidate();
    alarm_.reset();
    std::optional<double> earliest;
    for (const auto& [id, value] : *runs)
        if (value.endsAt && (!earliest || *value.endsAt < *earliest)) earliest = value.endsAt;
    if (!earliest) return;
    const double now = clock_();
    const double delay = std::max(now, *earliest) + 0.05 - now;
    std::weak_ptr<PomodoroEngine> weak = weak_from_this();
    alarm_ = platform::RunLoop::main().addTimer(
        platform::mediaTime() + delay, 0,
        [weak](platform::Timer&) {
            if (auto self = weak.lock()) self->tick();
        },
        0.1, platform::RunLoopMode::commonModes);
}

}  // namespace orrinvel

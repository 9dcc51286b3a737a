#include "kit/calendar/focus_days.h"

#include <algorithm>
#include <tuple>

#include "kit/calendar/calendar_values.h"
#include "kit/shared/shared_json.h"
#include "kit/shared/widget_records.h"
#include "platform/clock.h"

namespace orrinvel {

using calendar_values::integerMember;

namespace {

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

std::int64_t saturatingMultiply(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) return (a < 0) != (b < 0) ? INT64_MIN : INT64_MAX;
    return product;
}

// The day calendar: Gregorian in the given (else the current) zone.
platform::Calendar dayCalendar(const std::string& zone) {
    return platform::Calendar::create(zone).value_or(platform::Calendar::current());
}

}  // namespace

nlohmann::json SharedFocusDays::Tally::encode() const {
    return calendar_values::withKeptMembers(
        {{"day", day}, {"app", app}, {"minutes", minutes}, {"rounds", rounds}}, kept);
}

std::optional<SharedFocusDays::Tally> SharedFocusDays::Tally::decode(const nlohmann::json& json) {
    auto day = shared_json::stringMember(json, "day");
    auto app = shared_json::stringMember(json, "app");
    const auto minutes = integerMember(json, "minutes");
    const auto rounds = integerMember(json, "rounds");
    if (!day || !app || !minutes || !rounds) return std::nullopt;
    Tally tally{std::move(*day), std::move(*app), *minutes, *rounds};
    calendar_values::keepUnknownMembers(json, {"day", "app", "minutes", "rounds"}, tally.kept);
    return tally;
}

void SharedFocusDays::record(std::string_view day, std::string_view app, std::int64_t minutes,
                             std::int64_t rounds, std::string_view today) {
    const auto m = std::max<std::int64_t>(minutes, 0);
    const auto r = std::max<std::int64_t>(rounds, 0);
    auto found = std::find_if(tallies.begin(), tallies.end(),
                              [&](const Tally& t) { return t.day == day && t.app == app; });
    if (found != tallies.end()) {
        found->minutes = std::max(found->minutes, m);
        found->rounds = std::max(found->rounds, r);
    } else if (minutes > 0 || rounds > 0) {
        tallies.push_back({std::string(day), std::string(app), m, r});
    }
    prune(today);
}

void SharedFocusDays::prune(std::string_view today) {
    const auto calendar = platform::Calendar::current();
    const auto start = DayStamp::parse(today, calendar);
    if (!start) return;
    const auto first = platform::Calendar::addingDays(calendar.day(*start), -(keptDays - 1));
    const auto cutoffStart = calendar.startOfDay(first);
    if (!cutoffStart) return;
    const auto cutoff = DayStamp::key(*cutoffStart, calendar);
    std::erase_if(tallies, [&](const Tally& t) { return t.day < cutoff; });
    std::stable_sort(tallies.begin(), tallies.end(), [](const Tally& a, const Tally& b) {
        return std::tie(a.day, a.app) < std::tie(b.day, b.app);
    });
}

SharedFocusDays::Total SharedFocusDays::total(std::string_view day) const {
    Total sum;
    for (const auto& t : tallies)
        if (t.day == day) {
            sum.minutes = saturatingAdd(sum.minutes, t.minutes);
            sum.rounds = saturatingAdd(sum.rounds, t.rounds);
        }
    return sum;
}

std::vector<FocusWeekDay> SharedFocusDays::week(double date,
                                                const platform::Calendar& calendar) const {
    const auto keys = dayCalendar(calendar.zoneName());
    const auto day = calendar.day(date);
    const int back = (calendar.weekday(date) - calendar.firstWeekday() + 7) % 7;
    const auto firstDay = platform::Calendar::addingDays(day, -back);
    const auto todayKey = DayStamp::key(date, keys);
    std::vector<FocusWeekDay> days;
    for (int i = 0; i < 7; ++i) {
        const auto start = calendar.startOfDay(platform::Calendar::addingDays(firstDay, i));
        if (!start) continue;
        auto key = DayStamp::key(*start, keys);
        days.push_back({*start, key, total(key), key == todayKey, todayKey < key});
    }
    return days;
}

std::map<std::string, SharedFocusDays::Total> SharedFocusDays::totals(
    const PomodoroEngine::Runs& runs) {
    std::map<std::string, Total> out;
    for (const auto& [id, run] : runs) {
        if (!run.day || run.count < 1) continue;
        std::int64_t base = 0;
        for (const auto& s : run.sessions)
            base = saturatingAdd(base, std::max<std::int64_t>(s.minutes, 0));
        const auto extra =
            std::max<std::int64_t>(run.count - static_cast<std::int64_t>(run.sessions.size()), 0);
        const auto minutes = saturatingAdd(
            base, saturatingMultiply(extra, run.lengths.minutes(PomodoroPhase::focus)));
        auto& total = out[*run.day];
        total.minutes = saturatingAdd(total.minutes, minutes);
        total.rounds = saturatingAdd(total.rounds, run.count);
    }
    return out;
}

nlohmann::json SharedFocusDays::encode() const {
    return calendar_values::withKeptMembers(
        {{"version", version}, {"tallies", calendar_values::encodeList(tallies, kept)}}, kept);
}

std::optional<SharedFocusDays> SharedFocusDays::decode(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    SharedFocusDays value;
    value.version = calendar_values::versionMember(json);
    value.tallies = calendar_values::listMember<Tally>(json, "tallies", &value.kept);
    calendar_values::keepUnknownMembers(json, {"version", "tallies"}, value.kept);
    return value;
}

// --- the recorder ---

FocusDaysRecorder::FocusDaysRecorder(const std::shared_ptr<PomodoroEngine>& engine,
                                     std::shared_ptr<SharedDocument<SharedFocusDays>> document,
                                     std::string app, Clock clock)
    : engine_(engine),
      document_(std::move(document)),
      app_(std::move(app)),
      clock_(std::move(clock)) {
    if (!clock_) clock_ = [] { return platform::wallTime(); };
    if (engine)
        watch_ = engine->subscribeRuns([this](const PomodoroEngine::Runs& runs) { record(runs); });
}

FocusDaysRecorder::~FocusDaysRecorder() {
    if (auto engine = engine_.lock()) engine->unsubscribeRuns(watch_);
}

bool FocusDaysRecorder::hasGrown(const std::string& day,
                                 const SharedFocusDays::Total& total) const {
    auto found = recorded_.find(day);
    const auto last = found != recorded_.end() ? found->second : SharedFocusDays::Total::zero();
    return total.minutes > last.minutes || total.rounds > last.rounds;
}

void FocusDaysRecorder::record(const PomodoroEngine::Runs& runs) {
    std::map<std::string, SharedFocusDays::Total> grown;
    for (const auto& [day, total] : SharedFocusDays::totals(runs))
        if (hasGrown(day, total)) grown.emplace(day, total);
    if (grown.empty() || !document_) return;
    const auto today = DayStamp::key(clock_(), platform::Calendar::current());
    const bool held = document_->update([&](SharedFocusDays& value) {
        for (const auto& [day, total] : grown)
            value.record(day, app_, total.minutes, total.rounds, today);
    });
    // Only what the document now holds counts as written; a failed write is retried.
    if (!held) return;
    for (const auto& [day, total] : grown) recorded_[day] = total;
}

}  // namespace orrinvel

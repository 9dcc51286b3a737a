#include "kit/calendar/shared_stopwatches.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "kit/calendar/calendar_values.h"
#include "kit/calendar/locale_numbers.h"
#include "kit/calendar/tessel_import.h"
#include "kit/shared/shared_json.h"
#include "kit/shared/widget_records.h"

namespace orrinvel {

namespace {

// Lap marks never decrease and start at 0 or later.
std::vector<double> readableLaps(const std::vector<double>& marks) {
    std::vector<double> kept;
    for (double m : marks)
        if (std::isfinite(m) && m >= (kept.empty() ? 0.0 : kept.back())) kept.push_back(m);
    return kept;
}

double readableBanked(std::optional<double> banked) {
    return banked && std::isfinite(*banked) && *banked > 0 ? *banked : 0;
}

// A list of numbers; none when the member is no array of numbers only.
std::optional<std::vector<double>> numberList(const nlohmann::json& object, std::string_view key) {
    const auto* member = shared_json::member(object, key);
    if (!member || !member->is_array()) return std::nullopt;
    std::vector<double> out;
    for (const auto& e : *member) {
        if (!e.is_number()) return std::nullopt;
        out.push_back(e.get<double>());
    }
    return out;
}

}  // namespace

double SharedStopwatch::elapsed(double now) const {
    if (!startedAt) return banked;
    return banked + std::max(now - *startedAt, 0.0);
}

double SharedStopwatch::currentLap(double now) const {
    const double lapTime = elapsed(now) - (laps.empty() ? 0.0 : laps.back());
    return lapTime > 0 ? lapTime : 0;
}

void SharedStopwatch::toggle(double now) {
    if (startedAt) {
        banked += std::max(now - *startedAt, 0.0);
        startedAt.reset();
    } else {
        startedAt = now;
    }
}

void SharedStopwatch::lap(double now) {
    if (startedAt) laps.push_back(elapsed(now));
}

void SharedStopwatch::reset() {
    if (startedAt) return;
    banked = 0;
    laps.clear();
}

std::vector<SharedStopwatch::Lap> SharedStopwatch::numberedLaps() const {
    std::vector<Lap> out;
    for (std::size_t i = 0; i < laps.size(); ++i)
        out.push_back({static_cast<std::int64_t>(i + 1), i == 0 ? laps[0] : laps[i] - laps[i - 1]});
    return out;
}

std::optional<std::pair<std::int64_t, std::int64_t>> SharedStopwatch::fastestAndSlowest() const {
    const auto numbered = numberedLaps();
    if (numbered.size() < 2) return std::nullopt;
    auto fastest = numbered.front(), slowest = numbered.front();
    for (const auto& l : numbered) {
        if (l.length < fastest.length) fastest = l;
        if (l.length > slowest.length) slowest = l;
    }
    if (fastest.length == slowest.length) return std::nullopt;
    return std::pair{fastest.number, slowest.number};
}

std::optional<double> SharedStopwatch::nextTick(double step) const {
    if (!startedAt || !std::isfinite(step) || step <= 0) return std::nullopt;
    return *startedAt + (std::ceil(banked / step) * step - banked) + 0.005;
}

std::string SharedStopwatch::text(Precision precision, const std::string& locale, double elapsed) {
    const std::int64_t h =
        calendar_values::clampedInteger(std::trunc(std::max(elapsed, 0.0) * 100));
    const std::int64_t s = h / 100;
    if (h > 359999) return fmt::format("{}:{:02d}:{:02d}", s / 3600, (s / 60) % 60, s % 60);
    auto out = fmt::format("{}:{:02d}", h / 6000, s % 60);
    if (precision == Precision::hundredths)
        out += locale_numbers::decimalSeparator(locale) + fmt::format("{:02d}", h % 100);
    return out;
}

std::vector<std::string> SharedStopwatch::sampleTexts(Precision precision,
                                                      const std::string& locale) {
    std::string minutes = "00:00";
    if (precision == Precision::hundredths)
        minutes += locale_numbers::decimalSeparator(locale) + "00";
    return {minutes, "0:00:00"};
}

nlohmann::json SharedStopwatch::encode() const {
    nlohmann::json json = {{"id", id}, {"banked", banked}, {"laps", laps}};
    if (startedAt) json["startedAt"] = *startedAt;
    if (ownerWidget) json["ownerWidget"] = *ownerWidget;
    return calendar_values::withKeptMembers(std::move(json), kept);
}

std::optional<SharedStopwatch> SharedStopwatch::decode(const nlohmann::json& json) {
    auto id = shared_json::uuidMember(json, "id");
    if (!id) return std::nullopt;
    SharedStopwatch watch;
    watch.id = std::move(*id);
    watch.startedAt = shared_json::numberMember(json, "startedAt");
    watch.ownerWidget = shared_json::uuidMember(json, "ownerWidget");
    watch.banked = readableBanked(shared_json::numberMember(json, "banked"));
    watch.laps = readableLaps(numberList(json, "laps").value_or(std::vector<double>{}));
    calendar_values::keepUnknownMembers(json, {"id", "startedAt", "ownerWidget", "banked", "laps"},
                                        watch.kept);
    return watch;
}

void SharedStopwatches::edit(std::string_view id,
                             const std::function<void(SharedStopwatch&)>& change) {
    SharedStopwatch watch = stopwatch(id);
    change(watch);
    auto stored = std::find_if(stopwatches.begin(), stopwatches.end(),
                               [&](const SharedStopwatch& s) { return s.id == id; });
    if (stored != stopwatches.end()) {
        if (watch.isIdle()) {
            stopwatches.erase(stored);
        } else {
            *stored = std::move(watch);
        }
    } else if (!watch.isIdle()) {
        stopwatches.push_back(std::move(watch));
    }
}

void SharedStopwatches::importTessel(const std::vector<TesselWidgetRecord>& widgets,
                                     std::string_view sourceKey) {
    importTesselWidgets<SharedStopwatch>(
        stopwatches, imported, widgets, "stopwatch", sourceKey,
        [](const TesselWidgetRecord& widget) -> std::optional<SharedStopwatch> {
            const auto text = widgetOption(widget, "run");
            if (!text) return std::nullopt;
            const auto run = shared_json::parse(*text);
            if (!run || !run->is_object()) return std::nullopt;
            auto typed = [&](const char* key, auto isType) {
                const auto* m = shared_json::member(*run, key);
                return !m || m->is_null() || isType(*m);
            };
            auto isNumber = [](const nlohmann::json& j) { return j.is_number(); };
            if (!typed("startedAt", isNumber) || !typed("banked", isNumber)) return std::nullopt;
            const auto* lapsMember = shared_json::member(*run, "laps");
            const auto laps = numberList(*run, "laps");
            if (lapsMember && !lapsMember->is_null() && !laps) return std::nullopt;
            SharedStopwatch watch{widget.id, shared_json::numberMember(*run, "startedAt"),
                                  readableBanked(shared_json::numberMember(*run, "banked")),
                                  readableLaps(laps.value_or(std::vector<double>{})), widget.id};
            if (watch.isIdle()) return std::nullopt;
            return watch;
        });
}

nlohmann::json SharedStopwatches::encode() const {
    return calendar_values::listDocument(version, "stopwatches", stopwatches, imported, kept);
}

std::optional<SharedStopwatches> SharedStopwatches::decode(const nlohmann::json& json) {
    return calendar_values::decodeListDocument(json, "stopwatches",
                                               &SharedStopwatches::stopwatches);
}

}  // namespace orrinvel

#include "kit/system/time_machine.h"

#include <locale.h>
#include <unicode/datefmt.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/timezone.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "kit/system/number_text.h"
#include "kit/system/tool_runner.h"
#include "platform/calendar.h"
#include "platform/clock.h"
#include "platform/outside_file.h"

namespace orrinvel {

namespace {

using platform::PlistKind;
using platform::PlistValue;

const PlistValue* lookup(const PlistValue::Dictionary& d, const char* key) {
    auto found = d.find(key);
    return found == d.end() ? nullptr : &found->second;
}

std::optional<std::string> text(const PlistValue* value) {
    return value ? value->stringValue() : std::nullopt;
}

std::optional<PlistValue::Dictionary> topDictionary(std::string_view bytes) {
    auto parsed = platform::parsePropertyList(bytes);
    if (!parsed || !parsed->dictionaryValue()) return std::nullopt;
    return *parsed->dictionaryValue();
}

// Every element a dictionary, else none.
const PlistValue::Array* arrayOfDictionaries(const PlistValue* value) {
    if (!value || !value->arrayValue()) return nullptr;
    for (const auto& element : *value->arrayValue())
        if (!element.dictionaryValue()) return nullptr;
    return value->arrayValue();
}

std::optional<std::int64_t> byteCount(const PlistValue* value) {
    auto n = TimeMachineParse::number(value);
    // Not finite or outside the signed 64-bit range: absent.
    if (!n || !std::isfinite(*n) || *n >= 9223372036854775808.0 || *n < -9223372036854775808.0)
        return std::nullopt;
    return std::int64_t(std::trunc(*n));
}

std::string toUTF8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

}  // namespace

std::optional<bool> TimeMachineParse::flag(const PlistValue* value) {
    if (!value) return std::nullopt;
    switch (value->kind()) {
        case PlistKind::boolean: return *value->boolValue();
        case PlistKind::integer:
        case PlistKind::real: return *value->realValue() != 0;
        case PlistKind::string: {
            auto s = *value->stringValue();
            if (s == "1") return true;
            std::string lower;
            for (char c : s) lower += char(std::tolower(static_cast<unsigned char>(c)));
            return lower == "true";
        }
        default: return std::nullopt;
    }
}

std::optional<double> TimeMachineParse::number(const PlistValue* value) {
    if (!value) return std::nullopt;
    switch (value->kind()) {
        case PlistKind::boolean: return *value->boolValue() ? 1.0 : 0.0;
        case PlistKind::integer:
        case PlistKind::real: return value->realValue();
        case PlistKind::string: {
            auto s = *value->stringValue();
            if (s.empty() || std::isspace(static_cast<unsigned char>(s.front()))) return std::nullopt;
            static locale_t c = ::newlocale(LC_ALL_MASK, "C", nullptr);
            char* end = nullptr;
            double d = ::strtod_l(s.c_str(), &end, c);
            if (end != s.c_str() + s.size()) return std::nullopt;
            return d;
        }
        default: return std::nullopt;
    }
}

std::optional<double> TimeMachineParse::fraction(const PlistValue* value) {
    auto n = number(value);
    if (!n || !(*n >= 0 && *n <= 1)) return std::nullopt;
    return n;
}

std::optional<TimeMachineStatus> TimeMachineParse::status(std::string_view bytes) {
    auto top = topDictionary(bytes);
    if (!top) return std::nullopt;
    static const PlistValue::Dictionary none;
    const auto* progressValue = lookup(*top, "Progress");
    const auto& p = progressValue && progressValue->dictionaryValue()
                        ? *progressValue->dictionaryValue()
                        : none;
    TimeMachineStatus s;
    s.running = flag(lookup(*top, "Running")).value_or(false);
    s.phase = text(lookup(*top, "BackupPhase"));
    if (s.running) {
        s.progress = fraction(lookup(p, "Percent"));
        if (!s.progress) s.progress = fraction(lookup(*top, "Percent"));
    }
    s.bytesCopied = byteCount(lookup(p, "bytes"));
    s.bytesTotal = byteCount(lookup(p, "totalBytes"));
    if (auto left = number(lookup(p, "TimeRemaining")); left && *left > 0) s.timeRemaining = left;
    s.destinationID = text(lookup(*top, "DestinationID"));
    return s;
}

TimeMachineDestination TimeMachineParse::destination(const PlistValue::Dictionary& entry) {
    return {text(lookup(entry, "ID")), text(lookup(entry, "Name")), text(lookup(entry, "Kind")),
            flag(lookup(entry, "LastDestination")).value_or(false)};
}

std::optional<std::vector<TimeMachineDestination>> TimeMachineParse::destinations(
    std::string_view bytes) {
    auto top = topDictionary(bytes);
    if (!top) return std::nullopt;
    std::vector<TimeMachineDestination> out;
    if (const auto* list = arrayOfDictionaries(lookup(*top, "Destinations")))
        for (const auto& entry : *list) out.push_back(destination(*entry.dictionaryValue()));
    return out;
}

std::optional<double> TimeMachineParse::lastBackup(const PlistValue::Dictionary& preferences) {
    const auto* list = arrayOfDictionaries(lookup(preferences, "Destinations"));
    if (!list) return std::nullopt;
    std::optional<double> latest;
    for (const auto& entry : *list) {
        const auto* dates = lookup(*entry.dictionaryValue(), "SnapshotDates");
        if (!dates || !dates->arrayValue()) continue;
        bool allDates = true;
        for (const auto& d : *dates->arrayValue())
            if (d.kind() != PlistKind::date) allDates = false;
        if (!allDates) continue;
        for (const auto& d : *dates->arrayValue())
            if (!latest || *d.dateValue() > *latest) latest = d.dateValue();
    }
    return latest;
}

TimeMachineReading::Situation TimeMachineReading::situation() const {
    if (status && status->running) return Situation::running;
    if (lastBackup) return Situation::backedUp;
    if (destinations && destinations->empty()) return Situation::notSetUp;
    if (canReadPreferences) return Situation::noBackupsYet;
    return Situation::needsAccess;
}

std::optional<std::string> TimeMachineReading::destinationName() const {
    if (!destinations) return std::nullopt;
    if (status && status->destinationID)
        for (const auto& d : *destinations)
            if (d.id && *d.id == *status->destinationID) return d.name;
    for (const auto& d : *destinations)
        if (d.isLast) return d.name;
    if (destinations->empty()) return std::nullopt;
    return destinations->front().name;
}

std::string TimeMachineText::phaseText(const std::optional<std::string>& phase) {
    if (!phase) return "Preparing";
    if (*phase == "Copying") return "Backing up";
    if (*phase == "ThinningPostBackup" || *phase == "Finishing" || *phase == "DeletingOldBackups")
        return "Finishing";
    if (*phase == "Stopping") return "Stopping";
    return "Preparing";
}

std::string TimeMachineText::bytesText(std::int64_t copied, std::int64_t total,
                                       const std::string& locale) {
    return formatByteCount(std::max<std::int64_t>(copied, 0), ByteCountStyle::file, locale) +
           " of " + formatByteCount(std::max<std::int64_t>(total, 0), ByteCountStyle::file, locale);
}

std::string TimeMachineText::dateText(double date, const std::string& locale) {
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kMediumRelative, icu::DateFormat::kShort, icu::Locale(locale.c_str())));
    if (!format) return {};
    format->adoptTimeZone(icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(platform::Calendar::current().zoneName())));
    icu::UnicodeString out;
    format->format((date + platform::kReferenceDateUnixOffset) * 1000.0, out);
    return toUTF8(out);
}

std::string TimeMachineText::timeLeftText(double seconds, const std::string& locale) {
    if (!(seconds >= 60)) return "Less than a minute left";
    const bool hours = seconds >= 3600;
    const double unit = hours ? 3600 : 60;
    const auto amount = static_cast<long long>(std::round(seconds / unit));
    UErrorCode status = U_ZERO_ERROR;
    icu::MeasureFormat formatter(icu::Locale(locale.c_str()), UMEASFMT_WIDTH_SHORT, status);
    std::string shown;
    if (U_SUCCESS(status)) {
        icu::Measure measure(icu::Formattable(int64_t(amount)),
                             hours ? icu::MeasureUnit::createHour(status)
                                   : icu::MeasureUnit::createMinute(status),
                             status);
        icu::UnicodeString out;
        icu::FieldPosition position(icu::FieldPosition::DONT_CARE);
        formatter.formatMeasures(&measure, 1, out, position, status);
        if (U_SUCCESS(status)) shown = toUTF8(out);
    }
    return "About " + shown + " left";
}

TimeMachineReading TimeMachineProbe::readTimeMachine(const std::string& tool,
                                                     const std::string& preferences) {
    TimeMachineReading reading;
    if (auto out = runTool(tool, {"status", "-X"}, timeLimit))
        reading.status = TimeMachineParse::status(*out);
    if (auto out = runTool(tool, {"destinationinfo", "-X"}, timeLimit))
        reading.destinations = TimeMachineParse::destinations(*out);
    // The backup daemon's file: a FIFO or a huge file in its place reads as unreadable.
    if (auto bytes = platform::readOutsideFile(preferences, maxPreferencesBytes)) {
        if (auto top = topDictionary(*bytes)) {
            reading.canReadPreferences = true;
            reading.lastBackup = TimeMachineParse::lastBackup(*top);
        }
    }
    return reading;
}

}  // namespace orrinvel

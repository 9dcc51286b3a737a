#include "kit/shared/widget_records.h"

#include <charconv>

#include <fmt/format.h>

#include "kit/shared/shared_json.h"
#include "platform/defaults.h"

namespace orrinvel {

TesselWidgetRecord::Slot TesselWidgetRecord::Slot::decode(const nlohmann::json& element) {
    auto id = shared_json::uuidMember(element, "id");
    auto kind = shared_json::stringMember(element, "kind");
    if (!id || !kind) return {};
    TesselWidgetRecord record{std::move(*id), std::move(*kind), {}};
    if (const auto* options = shared_json::member(element, "options"); options && options->is_object()) {
        for (const auto& [key, value] : options->items()) {
            if (!value.is_string()) {
                record.options.clear();
                break;
            }
            record.options.emplace(key, value.get<std::string>());
        }
    }
    return {std::move(record)};
}

std::vector<TesselWidgetRecord> TesselWidgetRecord::decodeList(std::string_view bytes) {
    std::vector<TesselWidgetRecord> records;
    auto parsed = shared_json::parse(bytes);
    if (!parsed || !parsed->is_array()) return records;
    for (const auto& element : *parsed)
        if (auto slot = Slot::decode(element); slot.record) records.push_back(std::move(*slot.record));
    return records;
}

std::vector<TesselWidgetRecord> TesselWidgetRecord::readWidgets(std::string_view domain) {
    auto defaults = platform::Defaults::domain(domain);
    if (!defaults) return {};
    (void)defaults->synchronize();
    auto data = defaults->dataValue("widgets");
    if (!data) return {};
    return decodeList(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
}

namespace DayStamp {

std::string key(double instant, const platform::Calendar& calendar) {
    const auto day = calendar.day(instant);
    return fmt::format("{:04d}-{:02d}-{:02d}", day.year, day.month, day.day);
}

namespace {

std::optional<std::int64_t> wholeNumber(std::string_view piece) {
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    if (piece.empty() || piece.front() == '-' || piece.front() == '+') return std::nullopt;
    std::int64_t n = 0;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
    if (ec != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    return n;
}

}  // namespace

std::optional<double> parse(std::string_view key, const platform::Calendar& calendar) {
    std::vector<std::int64_t> numbers;
    std::size_t start = 0;
    while (start <= key.size()) {
        std::size_t end = key.find('-', start);
        if (end == std::string_view::npos) end = key.size();
        const auto piece = key.substr(start, end - start);
        if (!piece.empty())
            if (auto n = wholeNumber(piece)) numbers.push_back(*n);
        start = end + 1;
    }
    if (numbers.size() != 3) return std::nullopt;
    const auto [year, month, day] = std::tuple(numbers[0], numbers[1], numbers[2]);
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    if (year < platform::Calendar::kMinYear || year > platform::Calendar::kMaxYear) return std::nullopt;
    return calendar.startOfDay(platform::Calendar::normalized(year, month, day));
}

}  // namespace DayStamp

}  // namespace orrinvel

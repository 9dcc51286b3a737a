#include "kit/system/mac_sensors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/sysfs.h"

namespace orrinvel {

namespace fs = std::filesystem;
namespace sysfs = platform::sysfs;

// Live back-end

std::optional<double> MacSensorsLiveBackend::readSMC(std::string_view key) {
    if (!smcOpened_) {
        smcOpened_ = true;
        smc_ = SMCReader::open(smcOpener_);
    }
    if (!smc_) return std::nullopt;
    auto bytes = smc_->readBytes(key);
    if (!bytes) return std::nullopt;
    return SMCDecoder::decode(bytes->data, bytes->type);
}

std::vector<HIDTemperature> MacSensorsLiveBackend::readHID(
    const std::vector<std::string>& prefixes) {
    if (!hidOpened_) {
        hidOpened_ = true;
        hid_ = hidLoader_ ? HIDTemperatureSensors::create(hidLoader_()) : nullptr;
    }
    if (!hid_) return {};
    return hid_->read(prefixes);
}

void MacSensorsLiveBackend::close() {
    if (smc_) smc_->close();
    smc_.reset();
    hid_.reset();
    smcOpened_ = hidOpened_ = false;
}

// hwmon back-end

namespace {

// hwmon0, hwmon2, hwmon10: by the number after the name.
std::vector<std::string> numbered(const fs::path& folder, std::string_view prefix) {
    std::vector<std::pair<long, std::string>> found;
    for (const auto& name : sysfs::list(folder)) {
        if (!name.starts_with(prefix)) continue;
        char* end = nullptr;
        long n = std::strtol(name.c_str() + prefix.size(), &end, 10);
        if (end && *end == 0 && name.size() > prefix.size()) found.emplace_back(n, name);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (auto& [n, name] : found) names.push_back(name);
    return names;
}

}  // namespace

void MacSensorsHwmonBackend::buildIndex() {
    index_.emplace();
    named_.clear();
    fans_ = 0;
    auto add = [&](std::string key, fs::path path, double scale) {
        index_->emplace(std::move(key), File{std::move(path), scale});
    };
    fs::path hwmon = sysRoot_ / "class" / "hwmon";
    for (const auto& device : numbered(hwmon, "hwmon")) {
        fs::path dir = hwmon / device;
        std::string name = sysfs::readLine(dir / "name").value_or("");
        for (const auto& file : sysfs::list(dir)) {
            if (!file.starts_with("temp") || !file.ends_with("_input")) continue;
            std::string stem = file.substr(0, file.size() - 6);
            fs::path input = dir / file;
            auto labelled = sysfs::readLine(dir / (stem + "_label"));
            named_.emplace_back(name + " " + labelled.value_or(stem), File{input, 0.001});
            if (!labelled) continue;
            const std::string& label = *labelled;
            if (name == "coretemp" && label.starts_with("Core ")) {
                add("TC" + label.substr(5) + "C", input, 0.001);
            } else if (name == "coretemp" && label == "Package id 0") {
                for (auto key : {"TC0D", "TC0P", "TCAD"}) add(key, input, 0.001);
            } else if (label == "edge") {
                add("TG0D", input, 0.001);
            }
        }
        for (int k = 1;; ++k) {
            std::string fan = "fan" + std::to_string(k);
            std::error_code ec;
            if (!fs::exists(dir / (fan + "_input"), ec)) break;
            auto keys = MacSensorCatalog::fanKeys(fans_++);
            add(keys[0], dir / (fan + "_input"), 1);
            add(keys[1], dir / (fan + "_min"), 1);
            add(keys[2], dir / (fan + "_max"), 1);
        }
    }
    fs::path thermal = sysRoot_ / "class" / "thermal";
    for (const auto& zone : numbered(thermal, "thermal_zone")) {
        auto type = sysfs::readLine(thermal / zone / "type");
        if (type && !type->empty())
            named_.emplace_back("zone " + *type, File{thermal / zone / "temp", 0.001});
    }
    fs::path supplies = sysRoot_ / "class" / "power_supply";
    for (const auto& supply : sysfs::list(supplies)) {
        fs::path dir = supplies / supply;
        if (sysfs::readLine(dir / "type") != "Battery") continue;
        if (sysfs::readLine(dir / "scope") == "Device") continue;
        add("TB0T", dir / "temp", 0.1);
    }
}

std::optional<double> MacSensorsHwmonBackend::readSMC(std::string_view key) {
    if (!index_) buildIndex();
    if (key == MacSensorCatalog::fanCountKey) return double(fans_);
    auto it = index_->find(key);
    if (it == index_->end()) return std::nullopt;
    auto value = sysfs::readInteger(it->second.path);
    if (!value) return std::nullopt;
    return double(*value) * it->second.scale;
}

std::vector<HIDTemperature> MacSensorsHwmonBackend::readHID(
    const std::vector<std::string>& prefixes) {
    if (!index_) buildIndex();
    std::vector<HIDTemperature> found;
    for (const auto& [name, file] : named_) {
        bool wanted = std::any_of(prefixes.begin(), prefixes.end(),
                                  [&](const std::string& p) { return name.starts_with(p); });
        if (!wanted) continue;
        if (auto value = sysfs::readInteger(file.path))
            found.push_back({name, double(*value) * file.scale});
    }
    return found;
}

std::vector<MacSensorSource> MacSensorsHwmonBackend::extraSources(MacSensorPart part) {
    using S = MacSensorSource;
    switch (part) {
        case MacSensorPart::cpu:
            // Tdie, where the chip has one, is Tctl without its fan-curve offset.
            // Rockchip boards name their processor zones after its clusters.
            return {S::hid({"k10temp Tdie"}), S::hid({"k10temp Tctl"}), S::hid({"zenpower Tdie"}),
                    S::hid({"zenpower Tctl"}), S::hid({"zone cpu"}),
                    S::hid({"zone bigcore", "zone littlecore"})};
        case MacSensorPart::soc:
            return {S::hid({"zone soc"})};
        case MacSensorPart::gpu:
            return {S::hid({"amdgpu edge"}), S::hid({"nouveau temp1"}), S::hid({"i915 "}),
                    S::hid({"zone gpu"})};
        case MacSensorPart::battery:
            return {};
    }
    return {};
}

// Values

std::optional<MacFanReading> MacFanReading::make(int index, std::optional<double> rpm,
                                                 std::optional<double> minimum,
                                                 std::optional<double> maximum) {
    if (!rpm || !maximum || !std::isfinite(*rpm) || !std::isfinite(*maximum)) return std::nullopt;
    if (*maximum < 500 || *maximum > 12000) return std::nullopt;
    if (*rpm < 0 || *rpm > 1.25 * *maximum) return std::nullopt;
    double low = minimum.value_or(0);
    if (!std::isfinite(low) || low < 0 || !(*maximum > low)) return std::nullopt;
    return MacFanReading{index, *rpm, low, *maximum};
}

double MacFanReading::share() const {
    double s = rpm / maximum;
    if (!(s > 0)) return 0;
    return std::min(1.0, s);
}

std::optional<double>& MacSensorsReading::operator[](MacSensorPart part) {
    switch (part) {
        case MacSensorPart::cpu:
            return cpu;
        case MacSensorPart::soc:
            return soc;
        case MacSensorPart::gpu:
            return gpu;
        case MacSensorPart::battery:
            return battery;
    }
    return cpu;
}

const std::optional<double>& MacSensorsReading::operator[](MacSensorPart part) const {
    return const_cast<MacSensorsReading&>(*this)[part];
}

std::ostream& operator<<(std::ostream& os, const MacSensorsReading& r) {
    for (auto part : allMacSensorParts) {
        os << rawValue(part) << '=';
        if (r[part])
            os << *r[part];
        else
            os << "none";
        os << ' ';
    }
    os << "fans=[";
    for (const auto& f : r.fans)
        os << ' ' << f.index << ':' << f.rpm << '/' << f.minimum << '-' << f.maximum;
    return os << " ]";
}

std::optional<double> MacSensorHold::apply(std::optional<double> value, double now) {
    if (value) {
        last = Last{*value, now};
        return value;
    }
    if (last && now - last->at <= duration) return last->value;
    last.reset();
    return std::nullopt;
}

std::optional<double> MacSensorMath::average(const std::vector<double>& values, double lower,
                                             double upper) {
    double sum = 0;
    int count = 0;
    for (double v : values) {
        if (!std::isfinite(v) || v < lower || v > upper) continue;
        sum += v;
        ++count;
    }
    if (count == 0) return std::nullopt;
    return sum / count;
}

std::string_view rawValue(MacTemperatureLevel level) {
    switch (level) {
        case MacTemperatureLevel::normal:
            return "normal";
        case MacTemperatureLevel::warm:
            return "warm";
        case MacTemperatureLevel::hot:
            return "hot";
    }
    return "normal";
}

std::optional<MacTemperatureLevel> macTemperatureLevel(std::string_view raw) {
    for (auto l :
         {MacTemperatureLevel::normal, MacTemperatureLevel::warm, MacTemperatureLevel::hot})
        if (rawValue(l) == raw) return l;
    return std::nullopt;
}

namespace MacTemperature {

std::pair<double, double> thresholds(MacSensorPart part) {
    return part == MacSensorPart::battery ? std::pair{40.0, 45.0} : std::pair{90.0, 100.0};
}

MacTemperatureLevel level(MacSensorPart part, double celsius) {
    auto [warm, hot] = thresholds(part);
    if (celsius >= hot) return MacTemperatureLevel::hot;
    if (celsius >= warm) return MacTemperatureLevel::warm;
    return MacTemperatureLevel::normal;
}

std::pair<double, double> gaugeRange(MacSensorPart part) {
    return part == MacSensorPart::battery ? std::pair{10.0, 50.0} : std::pair{20.0, 105.0};
}

double gaugeFraction(MacSensorPart part, double celsius) {
    auto [low, high] = gaugeRange(part);
    double f = (celsius - low) / (high - low);
    if (!(f > 0)) return 0;
    return std::min(1.0, f);
}

}  // namespace MacTemperature

// Reader

MacSensorsReader::MacSensorsReader(MacChip chip, std::shared_ptr<MacSensorsBackend> backend)
    : chip_(chip),
      backend_(backend ? std::move(backend) : std::make_shared<MacSensorsHwmonBackend>()) {}

std::vector<double> MacSensorsReader::sourceValues(const MacSensorSource& source) {
    std::vector<double> values;
    if (source.kind == MacSensorSource::Kind::hid) {
        for (const auto& t : backend_->readHID(source.names)) values.push_back(t.value);
    } else {
        for (const auto& key : source.names)
            if (auto v = backend_->readSMC(key)) values.push_back(*v);
    }
    return values;
}

std::optional<MacSensorSource> MacSensorsReader::candidate(const MacSensorSource& source,
                                                           MacSensorPart part) {
    MacSensorSource chosen = source;
    std::vector<double> values;
    if (source.kind == MacSensorSource::Kind::hid) {
        if (backend_->readHID(source.names).empty()) return std::nullopt;
        for (const auto& t : backend_->readHID(source.names)) values.push_back(t.value);
    } else {
        chosen.names.clear();
        for (const auto& key : source.names)
            if (backend_->readSMC(key)) chosen.names.push_back(key);
        if (chosen.names.empty()) return std::nullopt;
        values = sourceValues(chosen);
    }
    auto [low, high] = validRange(part);
    for (double v : values)
        if (std::isfinite(v) && v >= low && v <= high) return chosen;
    return std::nullopt;
}

void MacSensorsReader::chooseSources(double now) {
    lastLook_ = now;
    for (auto part : allMacSensorParts) {
        if (chosen_.count(part)) continue;
        if (part == MacSensorPart::soc && chosen_.count(MacSensorPart::cpu)) continue;
        auto sources = MacSensorCatalog::catalogSources(part, chip_);
        for (auto& extra : backend_->extraSources(part)) sources.push_back(std::move(extra));
        for (const auto& source : sources) {
            if (auto c = candidate(source, part)) {
                chosen_.emplace(part, std::move(*c));
                break;
            }
        }
    }
    if (!fanCount_) {
        auto n = backend_->readSMC(MacSensorCatalog::fanCountKey);
        // A count that is not a finite number, or outside 1…10, means no fans.
        int count = 0;
        if (n && std::isfinite(*n)) {
            double whole = std::trunc(*n);
            if (whole >= 1 && whole <= 10) count = static_cast<int>(whole);
        }
        fanCount_ = count;
    }
}

MacSensorsReading MacSensorsReader::readLocked(double now) {
    auto covered = [&](MacSensorPart part) {
        return chosen_.count(part) ||
               (part == MacSensorPart::soc && chosen_.count(MacSensorPart::cpu));
    };
    bool allCovered = std::all_of(allMacSensorParts.begin(), allMacSensorParts.end(), covered);
    if (!lastLook_ || (!allCovered && now >= *lastLook_ + retryInterval)) chooseSources(now);

    MacSensorsReading reading;
    for (auto part : allMacSensorParts) {
        std::optional<double> value;
        if (auto it = chosen_.find(part); it != chosen_.end()) {
            auto [low, high] = validRange(part);
            value = MacSensorMath::average(sourceValues(it->second), low, high);
        }
        auto hold = holds_.try_emplace(part, holdDuration).first;
        reading[part] = hold->second.apply(value, now);
    }
    for (int i = 0; i < fanCount_.value_or(0); ++i) {
        auto keys = MacSensorCatalog::fanKeys(i);
        auto rpm = backend_->readSMC(keys[0]);
        auto minimum = backend_->readSMC(keys[1]);
        auto maximum = backend_->readSMC(keys[2]);
        if (auto fan = MacFanReading::make(i, rpm, minimum, maximum)) reading.fans.push_back(*fan);
    }
    if (reading.cpu) reading.soc.reset();
    return reading;
}

MacSensorsReading MacSensorsReader::read(double now) {
    std::lock_guard guard(lock_);
    return readLocked(now);
}

namespace {

std::string format2(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", v);
    return buffer;
}
std::string format2(std::optional<double> v) {
    return v ? format2(*v) : "none";
}

}  // namespace

std::vector<std::string> MacSensorsReader::diagnostics(double now) {
    std::lock_guard guard(lock_);
    MacSensorsReading reading = readLocked(now);
    std::vector<std::string> lines;
    lines.push_back("chip " + chip_.description());
    for (auto part : allMacSensorParts) {
        std::string line = std::string(rawValue(part)) + " " + format2(reading[part]);
        auto it = chosen_.find(part);
        if (it == chosen_.end()) {
            line += part == MacSensorPart::soc && chosen_.count(MacSensorPart::cpu)
                        ? " (not needed: the cores are known)"
                        : " (no source on this Mac)";
        } else if (it->second.kind == MacSensorSource::Kind::hid) {
            line += " from HID ";
            bool first = true;
            for (const auto& t : backend_->readHID(it->second.names)) {
                line += (first ? "" : ", ") + t.name + "=" + format2(t.value);
                first = false;
            }
        } else {
            line += " from SMC ";
            bool first = true;
            for (const auto& key : it->second.names) {
                line += (first ? "" : " ") + key + "=" + format2(backend_->readSMC(key));
                first = false;
            }
        }
        lines.push_back(std::move(line));
    }
    lines.push_back("fans " + std::to_string(fanCount_.value_or(0)) + " (FNum " +
                    format2(backend_->readSMC(MacSensorCatalog::fanCountKey)) + ")");
    for (const auto& fan : reading.fans)
        lines.push_back("fan " + std::to_string(fan.index) + " " + format2(fan.rpm) + " rpm, min " +
                        format2(fan.minimum) + ", max " + format2(fan.maximum) + ", share " +
                        format2(fan.share()));
    return lines;
}

std::map<MacSensorPart, MacSensorSource> MacSensorsReader::chosenSources() {
    std::lock_guard guard(lock_);
    return chosen_;
}

void MacSensorsReader::reset() {
    std::lock_guard guard(lock_);
    backend_->close();
    chosen_.clear();
    fanCount_.reset();
    lastLook_.reset();
    holds_.clear();
}

}  // namespace orrinvel

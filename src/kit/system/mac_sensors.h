#pragma once
// The kit's temperature and fan reader. Given the chip, it works out once which
// catalog source answers for each part (cpu, soc, gpu, battery), then reads those
// sources, averages their plausible values, holds a part's last good value for
// 10 s when its source falls silent, and reads every fan. It reaches the hardware
// only through a MacSensorsBackend:
// - MacSensorsLiveBackend: the SMC reader and the HID temperature sensors, each
//   opened on first use and at most once until close().
// - MacSensorsHwmonBackend (the default on Linux): the kernel's hwmon and
//   power_supply files under a sysfs root, answering these SMC keys
//     "TC<n>C"               ← coretemp's "Core <n>"
//     "TC0D", "TC0P", "TCAD" ← coretemp's "Package id 0"
//     "TG0D"                 ← a graphics card's "edge"
//     "TB0T"                 ← the system battery's temp (tenths of °C)
//     "FNum"                 ← the number of fans
//     "F<n>Ac", "F<n>Mn", "F<n>Mx" ← fan<n+1>_input, _min, _max
//   (fans counted across the hwmon devices in order). Its HID names are the
//   machine's own: "<hwmon name> <label>" (the file's stem where a sensor has no
//   label, as nouveau's temp1) and "zone <type>" for each thermal zone; after the
//   catalog it offers the sensors of machines the catalog does not know (AMD's
//   k10temp and zenpower, ARM's cpu, soc and gpu zones or its processor clusters'
//   bigcore and littlecore zones, amdgpu, nouveau, i915).
//
// Any thread may use a reader: one lock serialises reads, choices, diagnostics and
// resets, and every back-end call happens under it, so back-ends need no lock.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "kit/system/hid_temperature_sensors.h"
#include "kit/system/mac_chip.h"
#include "kit/system/smc_reader.h"

namespace orrinvel {

class MacSensorsBackend {
  public:
    virtual ~MacSensorsBackend() = default;
    virtual std::optional<double> readSMC(std::string_view key) = 0;
    virtual std::vector<HIDTemperature> readHID(const std::vector<std::string>& prefixes) = 0;
    virtual void close() = 0;
    // Sources tried after the chip's catalog has none that answers.
    virtual std::vector<MacSensorSource> extraSources(MacSensorPart) { return {}; }
};

class MacSensorsLiveBackend final : public MacSensorsBackend {
  public:
    using HIDLoader = std::function<std::optional<platform::HIDEventSystemLibrary>()>;
    explicit MacSensorsLiveBackend(platform::SMCOpener smcOpener = platform::openSMC,
                                   HIDLoader hidLoader = platform::loadHIDEventSystem)
        : smcOpener_(std::move(smcOpener)), hidLoader_(std::move(hidLoader)) {}

    std::optional<double> readSMC(std::string_view key) override;
    std::vector<HIDTemperature> readHID(const std::vector<std::string>& prefixes) override;
    void close() override;

  private:
    platform::SMCOpener smcOpener_;
    HIDLoader hidLoader_;
    std::shared_ptr<SMCReader> smc_;
    bool smcOpened_ = false;
    std::shared_ptr<HIDTemperatureSensors> hid_;
    bool hidOpened_ = false;
};

class MacSensorsHwmonBackend final : public MacSensorsBackend {
  public:
    explicit MacSensorsHwmonBackend(std::filesystem::path sysRoot = "/sys")
        : sysRoot_(std::move(sysRoot)) {}

    std::optional<double> readSMC(std::string_view key) override;
    std::vector<HIDTemperature> readHID(const std::vector<std::string>& prefixes) override;
    // Forgets the files found; the next read looks again.
    void close() override { index_.reset(); }
    std::vector<MacSensorSource> extraSources(MacSensorPart part) override;

  private:
    struct File {
        std::filesystem::path path;
        double scale = 1;
    };
    void buildIndex();

    std::filesystem::path sysRoot_;
    std::optional<std::map<std::string, File, std::less<>>> index_;
    std::vector<std::pair<std::string, File>> named_;
    int fans_ = 0;
};

struct MacFanReading {
    int index = 0;
    double rpm = 0;
    double minimum = 0;
    double maximum = 0;

    static std::optional<MacFanReading> make(int index, std::optional<double> rpm,
                                             std::optional<double> minimum,
                                             std::optional<double> maximum);
    double share() const;
    bool isStopped() const { return rpm < 1; }
    friend bool operator==(const MacFanReading&, const MacFanReading&) = default;
};

struct MacSensorsReading {
    std::optional<double> cpu, soc, gpu, battery;
    std::vector<MacFanReading> fans;

    std::optional<double>& operator[](MacSensorPart part);
    const std::optional<double>& operator[](MacSensorPart part) const;
    bool hasProcessor() const { return cpu || soc; }
    friend bool operator==(const MacSensorsReading&, const MacSensorsReading&) = default;
};
std::ostream& operator<<(std::ostream& os, const MacSensorsReading& r);

// The last good value of a part, shown for `duration` seconds after it.
struct MacSensorHold {
    struct Last {
        double value;
        double at;
    };
    double duration;
    std::optional<Last> last;

    explicit MacSensorHold(double duration) : duration(duration) {}
    std::optional<double> apply(std::optional<double> value, double now);
};

namespace MacSensorMath {
// The mean of the finite values within [lower, upper]; none when none qualifies.
std::optional<double> average(const std::vector<double>& values, double lower, double upper);
}  // namespace MacSensorMath

enum class MacTemperatureLevel { normal, warm, hot };
std::string_view rawValue(MacTemperatureLevel level);
std::optional<MacTemperatureLevel> macTemperatureLevel(std::string_view raw);
namespace MacTemperature {
std::pair<double, double> thresholds(MacSensorPart part);
MacTemperatureLevel level(MacSensorPart part, double celsius);
std::pair<double, double> gaugeRange(MacSensorPart part);
double gaugeFraction(MacSensorPart part, double celsius);
}  // namespace MacTemperature

class MacSensorsReader {
  public:
    static constexpr double retryInterval = 60;
    static constexpr double holdDuration = 10;

    // No back-end: the hwmon back-end on /sys.
    explicit MacSensorsReader(MacChip chip, std::shared_ptr<MacSensorsBackend> backend = nullptr);

    // `now` is wall time in seconds.
    MacSensorsReading read(double now);
    std::vector<std::string> diagnostics(double now);
    std::map<MacSensorPart, MacSensorSource> chosenSources();
    void reset();
    const MacChip& chip() const { return chip_; }

  private:
    MacSensorsReading readLocked(double now);
    void chooseSources(double now);
    std::vector<double> sourceValues(const MacSensorSource& source);
    std::optional<MacSensorSource> candidate(const MacSensorSource& source, MacSensorPart part);

    const MacChip chip_;
    const std::shared_ptr<MacSensorsBackend> backend_;
    std::mutex lock_;
    std::map<MacSensorPart, MacSensorSource> chosen_;
    std::optional<int> fanCount_;
    std::optional<double> lastLook_;
    std::map<MacSensorPart, MacSensorHold> holds_;
};

}  // namespace orrinvel

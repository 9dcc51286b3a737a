#pragma once
// Why the app was started, and which window a launch opens first.
//
// A relaunch mark in the app's preferences (written just before the app hands over to
// a new copy of itself) means a relaunch while it is under 120 s old (up to 5 s in the
// future counts); the open event or a fresh console login with the login item enabled
// means a launch at login; anything else was a person opening the app. Every
// classification removes the mark. Main thread; nothing is kept in memory.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/defaults.h"

namespace orrinvel {

// The open-application event as far as the launch routing reads it.
struct AppleEventDescriptor {
    std::uint32_t eventClass = 0;
    std::uint32_t eventID = 0;
    // The property-data parameter's enumeration code, when the event carries one.
    std::optional<std::uint32_t> propertyData;

    static constexpr std::uint32_t fourCharCode(const char (&c)[5]) {
        return std::uint32_t(std::uint8_t(c[0])) << 24 | std::uint32_t(std::uint8_t(c[1])) << 16 |
               std::uint32_t(std::uint8_t(c[2])) << 8 | std::uint32_t(std::uint8_t(c[3]));
    }
};

class LaunchReason {
  public:
    enum Value { opened, login, relaunch };
    constexpr LaunchReason(Value v) : value_(v) {}       // NOLINT: implicit on purpose
    constexpr operator Value() const { return value_; }  // NOLINT
    std::string_view rawValue() const;
    static std::optional<LaunchReason> fromRaw(std::string_view raw);

    static constexpr std::string_view relaunchMarkKey = "orrinvel.launch.relaunchMarkedAt";
    static constexpr double relaunchWindow = 120;
    static constexpr double futureTolerance = 5;
    static constexpr double loginWindow = 90;

    // The rule: dates are seconds since the reference date.
    static LaunchReason decide(bool loginEvent, std::optional<double> relaunchMark,
                               bool loginItemEnabled, std::optional<double> consoleLogin,
                               double now);
    // True only for an open-application event launched as a login item.
    static bool isLoginLaunch(const std::optional<AppleEventDescriptor>& event);
    // Stores `date` as the relaunch mark.
    static void markRelaunch(platform::Defaults& store, double date);

  private:
    Value value_;
};

// Where the classification gathers what the system knows.
struct LaunchContext {
    // The event that started the app; Linux has none.
    std::optional<AppleEventDescriptor> openEvent{};
    // The login accounting file; none: the system's.
    std::optional<std::filesystem::path> accountingFile{};
    // The user whose console login counts; none: the current user.
    std::optional<std::string> userName{};
};

// Classifies this launch and removes the relaunch mark from `store`.
LaunchReason launchReason(bool loginItemEnabled, platform::Defaults& store, double now,
                          const LaunchContext& context = {});

// The latest console login of `userName` (none: the current user) in the accounting
// file (none: the system's), as seconds since the reference date.
std::optional<double> consoleLoginTime(
    const std::optional<std::filesystem::path>& accountingFile = std::nullopt,
    const std::optional<std::string>& userName = std::nullopt);

class LaunchWindow {
  public:
    enum Value { nothing, welcome, settings };
    constexpr LaunchWindow(Value v) : value_(v) {}       // NOLINT: implicit on purpose
    constexpr operator Value() const { return value_; }  // NOLINT
    std::string_view rawValue() const;
    static std::optional<LaunchWindow> fromRaw(std::string_view raw);
    bool opensWindow() const { return value_ != nothing; }

    static LaunchWindow choose(LaunchReason reason, bool welcomeFinished, bool showsWindow);

  private:
    Value value_;
};

// A Boolean switch of the command line ("-name YES"): yes, true or 1 in any case, or a
// number that is not zero; anything else, or no such name, is false.
bool launchArgumentFlag(std::string_view name);

}  // namespace orrinvel

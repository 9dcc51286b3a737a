#pragma once
// The state of Time Machine for a status view: whether a backup runs and how far it
// has come, the configured destinations, and the last backup recorded in the
// preferences; the situation they add up to, and short texts.
//
// One blocking read without state: `tmutil status -X` and `tmutil destinationinfo -X`
// through runTool (10 s each), then the preferences file. Both tools print property
// lists; the preferences are one. Values of the wrong kind count as absent, one by one;
// a byte count that is not finite or outside the 64-bit range counts as absent.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/plist.h"

namespace orrinvel {

struct TimeMachineStatus {
    bool running = false;
    std::optional<std::string> phase;
    std::optional<double> progress;
    std::optional<std::int64_t> bytesCopied;
    std::optional<std::int64_t> bytesTotal;
    std::optional<double> timeRemaining;
    std::optional<std::string> destinationID;
    friend bool operator==(const TimeMachineStatus&, const TimeMachineStatus&) = default;
};

struct TimeMachineDestination {
    std::optional<std::string> id;
    std::optional<std::string> name;
    std::optional<std::string> kind;
    bool isLast = false;
    friend bool operator==(const TimeMachineDestination&, const TimeMachineDestination&) = default;
};

struct TimeMachineReading {
    enum class Situation { running, backedUp, notSetUp, noBackupsYet, needsAccess };

    std::optional<TimeMachineStatus> status;
    std::optional<std::vector<TimeMachineDestination>> destinations;
    std::optional<double> lastBackup;  // wall time
    bool canReadPreferences = false;

    Situation situation() const;
    std::optional<std::string> destinationName() const;

    friend bool operator==(const TimeMachineReading&, const TimeMachineReading&) = default;
};

struct TimeMachineParse {
    static std::optional<TimeMachineStatus> status(std::string_view bytes);
    static std::optional<std::vector<TimeMachineDestination>> destinations(std::string_view bytes);
    static TimeMachineDestination destination(const platform::PlistValue::Dictionary& entry);
    static std::optional<double> lastBackup(const platform::PlistValue::Dictionary& preferences);

    static std::optional<bool> flag(const platform::PlistValue* value);
    static std::optional<double> number(const platform::PlistValue* value);
    static std::optional<double> fraction(const platform::PlistValue* value);
};

struct TimeMachineText {
    static std::string phaseText(const std::optional<std::string>& phase);
    static std::string bytesText(std::int64_t copied, std::int64_t total, const std::string& locale);
    // Medium date, short time, recent days named ("Today"), in the user's zone.
    static std::string dateText(double date, const std::string& locale);
    static std::string timeLeftText(double seconds, const std::string& locale);
};

struct TimeMachineProbe {
    static constexpr std::string_view toolPath = "/usr/bin/tmutil";
    static constexpr std::string_view preferencesPath =
        "/Library/Preferences/com.apple.TimeMachine.plist";
    static constexpr double timeLimit = 10;
    // The largest preferences file read.
    static constexpr std::uint64_t maxPreferencesBytes = 16u << 20;

    static TimeMachineReading readTimeMachine(const std::string& tool = std::string(toolPath),
                                              const std::string& preferences =
                                                  std::string(preferencesPath));
};

}  // namespace orrinvel

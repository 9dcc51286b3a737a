#pragma once
// The kit's one-time values in one place: the labels of the serial queues that kit
// components own, and the initial values of stored fields that carry a decision. Each
// owner takes its values from here when it is made, so a label or a starting value is
// written once.
//
// Shared instances follow one rule across the kit: made the first time any thread asks
// (platform::OnceValue), exactly once for the life of the process, the same instance
// ever after. Queues are serial, of utility quality of service, made by the instance
// that owns them and living as long as it does (makeOwnedQueue). Constants only; any
// thread.

#include <array>
#include <limits>
#include <memory>
#include <string_view>

#include "platform/dispatch.h"

namespace orrinvel::kit {

// Every kit queue label lies under this prefix.
inline constexpr std::string_view queueLabelPrefix = "app.quennorbask.";

// A labelled queue that an owner makes as the initial value of its `queue` field.
struct OwnedQueue {
    std::string_view owner;
    std::string_view label;
    int subsystem;
};

inline constexpr std::array<OwnedQueue, 5> ownedQueues{{
    {"RepositoriesMonitor", "app.quennorbask.git", 16},
    {"ConnectedDevicesMonitor", "app.quennorbask.devices", 19},
    {"NetworkConnectionMonitor", "app.quennorbask.network.path", 19},
    {"PhotoSlideshow", "app.quennorbask.kit.photos", 20},
    {"AccessoryBatteryMonitor", "app.quennorbask.kit.accessory-batteries", 18},
}};

// Labels of queues that their owners make inside their own creation.
namespace queueLabel {
inline constexpr std::string_view calendarAgenda = "app.quennorbask.kit.calendar-agenda";
inline constexpr std::string_view calendarMonth = "app.quennorbask.kit.calendar-month";
inline constexpr std::string_view aiUsageLimits = "app.quennorbask.ai-usage.limits";
}  // namespace queueLabel

// The label an owner's queue carries; empty for an owner not in the table.
constexpr std::string_view ownedQueueLabel(std::string_view owner) {
    for (const auto& q : ownedQueues)
        if (q.owner == owner) return q.label;
    return {};
}

// A serial utility queue with that label, made for one owning instance.
inline std::unique_ptr<platform::SerialQueue> makeOwnedQueue(std::string_view label) {
    return std::make_unique<platform::SerialQueue>(std::string(label),
                                                   platform::QualityOfService::utility);
}

// Initial values that carry a decision, by owner.
namespace initial {
// AIUsageTokenUse: one count per day of the week.
inline constexpr std::array<long long, 7> aiUsageDailyCounts{};
// ShellCommandRunner reads the user's shell start-up files.
inline constexpr bool shellReadsStartupFiles = true;
// FamilyCamera respects these claimants.
inline constexpr std::array<std::string_view, 1> familyCameraClaimants{"vardel"};
// SystemStatsSampler.
inline constexpr double statsLastHistoryInterval = 1.0;
inline constexpr double statsLastDiskReadTime = -std::numeric_limits<double>::infinity();
// SystemStatsDemandToken keys: this prefix and a fresh upper-case UUID text.
inline constexpr std::string_view demandTokenKeyPrefix = "view.";
// NowPlayingSource.
inline constexpr double nowPlayingRate = 1.0;
inline constexpr double nowPlayingSkipInterval = 15.0;
// OrrinvelLyrics.Library's network session.
inline constexpr double lyricsRequestTimeout = 10.0;
inline constexpr double lyricsResourceTimeout = 20.0;
// Menu-bar pieces.
inline constexpr bool menuBarItemTakesClicks = true;
inline constexpr bool menuBarPanelTakesKey = true;
// House UI kit sizes, in points.
inline constexpr std::string_view searchPillPrompt = "Search";
inline constexpr std::string_view systemSettingsGuideGrantedDetail = "Taking you back…";
inline constexpr double houseSwitchWidth = 40, houseSwitchHeight = 24;
inline constexpr double houseSliderKnob = 22;
inline constexpr double houseSegmentedHeight = 34;
inline constexpr double columnRowHeight = 44, columnRowTitleSize = 13.5, columnRowInset = 6,
                        columnRowGap = 12;
inline constexpr double rowWellSize = 32;
inline constexpr double wellSymbolSize = 15;
inline constexpr double segmentPillSpacing = 0;
inline constexpr bool houseGlassShadow = true;
inline constexpr bool houseModuleLifted = true;
}  // namespace initial

// A Mach-style time base as numerator ÷ denominator; 1 when the denominator is 0.
constexpr double timeBase(unsigned numerator, unsigned denominator) {
    return denominator == 0 ? 1.0 : double(numerator) / double(denominator);
}

}  // namespace orrinvel::kit

#pragma once
// Which applications use the Mac now: every process of the user, its processor share
// since the previous sample and its memory, grouped by the application it belongs to
// (helpers, extensions and child processes included), plus one "System" row for the
// rest; the ranking of rows, bar fractions and the texts of the two figures.
//
// On Linux the probe reads, under its proc root (default "/proc"): the processes whose
// status "Uid:" (real) is the user's; from stat the parent, utime + stime and the start
// time (clock ticks, taken as nanoseconds); the executable from the exe link (a
// " (deleted)" suffix dropped); memory from smaps_rollup "Pss:" (0 when unreadable).
// Time comes from the continuous clock (CLOCK_BOOTTIME, which counts sleep), in
// nanoseconds. A process outside any bundle, and its children, belong to the
// application of the desktop entry that it matches (desktop_entries.h): an `app` owner
// whose identity is the entry's path, named and pictured by the entry. What matches
// no entry and has no application above it (services, daemons, shells) is "System".
// A probe is not thread-safe: one caller at a time.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/system/desktop_entries.h"

namespace orrinvel {

enum class TopAppsSort { cpu, memory };
std::string_view rawValue(TopAppsSort sort);
std::string_view title(TopAppsSort sort);

struct TopAppsOwner {
    enum class Kind { app, bundle, framework, program, system };
    Kind kind = Kind::system;
    std::string identity = "System";

    static TopAppsOwner system() { return {Kind::system, "System"}; }
    // The kind's raw value, ":" and the identity.
    std::string key() const;

    friend bool operator==(const TopAppsOwner&, const TopAppsOwner&) = default;
    friend auto operator<=>(const TopAppsOwner&, const TopAppsOwner&) = default;
};
std::string_view rawValue(TopAppsOwner::Kind kind);

struct TopAppsRunningApp {
    pid_t pid = 0;
    std::string name;
    friend bool operator==(const TopAppsRunningApp&, const TopAppsRunningApp&) = default;
};

struct TopAppsUsage {
    std::string key;
    std::string name;
    std::optional<std::string> bundlePath;
    double cpu = 0;  // share of the whole machine, 0…1
    std::uint64_t memory = 0;
    int processes = 0;
    // The desktop entry's icon name or file, for applications known by one.
    std::optional<std::string> icon;
    friend bool operator==(const TopAppsUsage&, const TopAppsUsage&) = default;
};

struct TopAppsSample {
    std::vector<TopAppsUsage> usages;
    bool hasCPU = false;
    int processCount = 0;
    friend bool operator==(const TopAppsSample&, const TopAppsSample&) = default;
};

struct TopAppsRoots {
    std::filesystem::path proc = "/proc";
    // The user whose processes count; none: this process's real user.
    std::optional<uid_t> uid;
    // Nanoseconds of the continuous clock; empty: CLOCK_BOOTTIME.
    std::function<std::uint64_t()> clock;
    // Processors; 0: the machine's.
    int cores = 0;
    // The desktop's applications; none: loaded from the default folders at the first
    // sample.
    std::shared_ptr<const DesktopEntryCatalog> applications;
};

class TopAppsProbe {
  public:
    struct Seen {
        TopAppsOwner owner;
        std::uint64_t cpuTime = 0;
        std::uint64_t started = 0;
    };

    explicit TopAppsProbe(TopAppsRoots roots = {});

    // Forgets the previous sample (not the names): the next has no processor figures.
    void reset();
    TopAppsSample sampleTopApps(const std::set<std::string>& appPaths,
                                const std::vector<TopAppsRunningApp>& runningApps);

  private:
    struct Context;
    struct Stat {
        pid_t parent = 0;
        std::uint64_t cpuTime = 0;
        std::uint64_t started = 0;
    };
    std::vector<pid_t> processIDs() const;
    std::optional<Stat> readStat(pid_t pid) const;
    std::optional<std::string> executablePath(pid_t pid) const;
    std::uint64_t footprint(pid_t pid) const;
    std::optional<TopAppsOwner> owner(pid_t pid, Context& context) const;
    std::optional<TopAppsOwner> entryOwner(pid_t pid) const;
    const DesktopEntry* entryAt(const std::string& path) const;
    struct Display {
        std::string name;
        std::optional<std::string> bundlePath, icon;
    };
    Display displayInfo(const TopAppsOwner& owner);

    TopAppsRoots roots_;
    std::map<pid_t, Seen> previous_;
    std::uint64_t previousTime_ = 0;
    std::map<std::string, Display> names_;
    double nanosecondsPerTick_ = 1;
};

struct TopAppsGrouping {
    static TopAppsOwner owner(std::string_view path, const std::set<std::string>& appPaths);
    static bool countsAsApp(std::string_view bundlePath, const std::set<std::string>& appPaths);
    // A reverse-domain identifier of three or more pieces becomes its last piece.
    static std::string cleanName(const std::string& name);
    // The longest application name that occurs in the process name as whole words;
    // equal lengths go to the name that sorts first.
    static std::optional<std::string> bestAppName(const std::string& processName,
                                                  const std::vector<std::string>& appNames);
};

struct TopAppsRanking {
    // Larger first by the sort's figure, then by the other, then by name (localized
    // standard order). A figure that is not a number ranks as 0.
    static std::vector<TopAppsUsage> top(std::vector<TopAppsUsage> rows, TopAppsSort by,
                                         int limit, const std::string& locale = "en_US");
    static std::vector<double> fractions(const std::vector<double>& values, double floor);
};

struct TopAppsText {
    static std::string cpu(double fraction, const std::string& locale);
    static std::string memory(std::uint64_t bytes, const std::string& locale);
};

}  // namespace orrinvel

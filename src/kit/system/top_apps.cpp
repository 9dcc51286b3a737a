#include "kit/system/top_apps.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "kit/system/number_text.h"
#include "platform/bundle.h"
#include "platform/process_info.h"
#include "platform/sysfs.h"
#include "platform/text.h"

namespace orrinvel {

namespace {

constexpr double kMinElapsed = 1e8;
constexpr double kMaxElapsed = 6e10;
constexpr int kMaxAncestors = 12;

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < path.size()) {
        std::size_t slash = path.find('/', i);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > i) out.push_back(path.substr(i, slash - i));
        i = slash + 1;
    }
    return out;
}

std::string joined(const std::vector<std::string_view>& parts, std::size_t through) {
    std::string out;
    for (std::size_t i = 0; i <= through; ++i) {
        out += '/';
        out += parts[i];
    }
    return out;
}

std::uint64_t bootClock() {
    timespec t{};
    ::clock_gettime(CLOCK_BOOTTIME, &t);
    return std::uint64_t(t.tv_sec) * 1000000000u + std::uint64_t(t.tv_nsec);
}

bool isNumber(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
}

std::optional<std::string> nonEmptyText(const platform::Bundle& bundle, std::string_view key) {
    auto value = bundle.objectForInfoDictionaryKey(key);
    if (!value) return std::nullopt;
    auto text = value->stringValue();
    if (!text || text->empty()) return std::nullopt;
    return *text;
}

// A figure to rank by: not-a-number counts as 0.
double rankValue(double v) {
    return std::isnan(v) ? 0.0 : v;
}

}  // namespace

std::string_view rawValue(TopAppsSort sort) {
    return sort == TopAppsSort::cpu ? "cpu" : "memory";
}

std::string_view title(TopAppsSort sort) {
    return sort == TopAppsSort::cpu ? "CPU" : "Memory";
}

std::string_view rawValue(TopAppsOwner::Kind kind) {
    switch (kind) {
        case TopAppsOwner::Kind::app: return "app";
        case TopAppsOwner::Kind::bundle: return "bundle";
        case TopAppsOwner::Kind::framework: return "framework";
        case TopAppsOwner::Kind::program: return "program";
        case TopAppsOwner::Kind::system: return "system";
    }
    return "system";
}

std::string TopAppsOwner::key() const {
    return std::string(rawValue(kind)) + ":" + identity;
}

// --- Grouping ---

TopAppsOwner TopAppsGrouping::owner(std::string_view path, const std::set<std::string>& appPaths) {
    auto parts = components(path);
    std::optional<std::size_t> outermostApp;
    for (std::size_t i = parts.size(); i-- > 0;) {
        if (!endsWith(parts[i], ".app")) continue;
        std::string candidate = joined(parts, i);
        if (appPaths.count(candidate)) return {TopAppsOwner::Kind::app, candidate};
        outermostApp = i;
    }
    if (outermostApp) return {TopAppsOwner::Kind::app, joined(parts, *outermostApp)};
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (!endsWith(parts[k], ".xpc") && !endsWith(parts[k], ".appex")) continue;
        for (std::size_t j = k; j-- > 0;) {
            if (endsWith(parts[j], ".framework"))
                return {TopAppsOwner::Kind::framework,
                        std::string(parts[j].substr(0, parts[j].size() - 10))};
        }
        return {TopAppsOwner::Kind::bundle, joined(parts, k)};
    }
    if (!parts.empty()) return {TopAppsOwner::Kind::program, std::string(parts.back())};
    return {TopAppsOwner::Kind::program, std::string(path)};
}

bool TopAppsGrouping::countsAsApp(std::string_view bundlePath,
                                  const std::set<std::string>& appPaths) {
    if (appPaths.count(std::string(bundlePath))) return true;
    if (bundlePath.find("/System/Applications/") != std::string_view::npos) return true;
    if (bundlePath.find("/Library/Developer/CoreSimulator/") != std::string_view::npos)
        return false;
    for (std::string_view prefix :
         {"/System/", "/Library/Apple/", "/usr/", "/bin/", "/sbin/", "/private/"})
        if (bundlePath.substr(0, prefix.size()) == prefix) return false;
    return true;
}

std::string TopAppsGrouping::cleanName(const std::string& name) {
    if (name.find(' ') != std::string::npos) return name;
    std::vector<std::string> pieces;
    std::stringstream split(name);
    for (std::string piece; std::getline(split, piece, '.');)
        if (!piece.empty()) pieces.push_back(piece);
    static const std::set<std::string> prefixes = {"com", "org", "net", "io", "app"};
    if (pieces.size() > 2 && prefixes.count(pieces.front())) return pieces.back();
    return name;
}

std::optional<std::string> TopAppsGrouping::bestAppName(const std::string& processName,
                                                        const std::vector<std::string>& appNames) {
    const std::string padded = " " + processName + " ";
    std::optional<std::string> best;
    std::size_t bestLength = 0;
    for (const auto& name : appNames) {
        if (name.empty() || padded.find(" " + name + " ") == std::string::npos) continue;
        std::size_t length = platform::text::characterCount(name);
        if (!best || length > bestLength || (length == bestLength && name < *best)) {
            best = name;
            bestLength = length;
        }
    }
    return best;
}

// --- Ranking and texts ---

std::vector<TopAppsUsage> TopAppsRanking::top(std::vector<TopAppsUsage> rows, TopAppsSort by,
                                              int limit, const std::string& locale) {
    auto before = [&](const TopAppsUsage& a, const TopAppsUsage& b) {
        double ca = rankValue(a.cpu), cb = rankValue(b.cpu);
        if (by == TopAppsSort::cpu) {
            if (ca != cb) return ca > cb;
            if (a.memory != b.memory) return a.memory > b.memory;
        } else {
            if (a.memory != b.memory) return a.memory > b.memory;
            if (ca != cb) return ca > cb;
        }
        return platform::text::localizedStandardCompare(a.name, b.name, locale) < 0;
    };
    std::stable_sort(rows.begin(), rows.end(), before);
    rows.resize(std::min(rows.size(), std::size_t(std::max(0, limit))));
    return rows;
}

std::vector<double> TopAppsRanking::fractions(const std::vector<double>& values, double floor) {
    if (values.empty()) return {};
    double largest = *std::max_element(values.begin(), values.end(),
                                       [](double a, double b) { return rankValue(a) < rankValue(b); });
    double scale = largest > floor ? largest : floor;
    scale = std::max(scale, std::numeric_limits<double>::denorm_min());
    std::vector<double> out;
    out.reserve(values.size());
    for (double v : values) {
        double f = v / scale;
        out.push_back(!(f > 0) ? 0.0 : std::min(f, 1.0));
    }
    return out;
}

std::string TopAppsText::cpu(double fraction, const std::string& locale) {
    if (!(fraction > 0) || fraction < 0.0005) return formatPercent(0, 0, locale);
    return formatPercent(fraction, fraction * 100 < 9.95 ? 1 : 0, locale);
}

std::string TopAppsText::memory(std::uint64_t bytes, const std::string& locale) {
    auto clamped = std::int64_t(std::min<std::uint64_t>(
        bytes, std::uint64_t(std::numeric_limits<std::int64_t>::max())));
    return formatByteCount(clamped, ByteCountStyle::memory, locale);
}

// --- Probe ---

struct TopAppsProbe::Context {
    const std::set<std::string>& appPaths;
    std::map<pid_t, std::string> namesByPID;
    std::map<std::string, TopAppsOwner> ownerByAppName;
    std::map<pid_t, TopAppsOwner> ownerByAncestor;
};

TopAppsProbe::TopAppsProbe(TopAppsRoots roots) : roots_(std::move(roots)) {
    if (!roots_.clock) roots_.clock = bootClock;
    if (!roots_.uid) roots_.uid = ::getuid();
    long hz = ::sysconf(_SC_CLK_TCK);
    nanosecondsPerTick_ = 1e9 / double(hz > 0 ? hz : 100);
}

void TopAppsProbe::reset() {
    previous_.clear();
    previousTime_ = 0;
}

std::vector<pid_t> TopAppsProbe::processIDs() const {
    std::vector<pid_t> pids;
    for (const auto& name : platform::sysfs::list(roots_.proc)) {
        if (!isNumber(name) || name.size() > 9) continue;
        pid_t pid = pid_t(std::stol(name));
        if (pid <= 0) continue;
        auto status = platform::sysfs::readText(roots_.proc / name / "status", 1 << 16);
        if (!status) continue;
        auto at = status->find("\nUid:");
        if (at == std::string::npos) continue;
        std::istringstream fields(status->substr(at + 5, 64));
        long long real = -1;
        if (!(fields >> real) || real != (long long)*roots_.uid) continue;
        pids.push_back(pid);
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

std::optional<TopAppsProbe::Stat> TopAppsProbe::readStat(pid_t pid) const {
    auto text = platform::sysfs::readText(roots_.proc / std::to_string(pid) / "stat", 1 << 14);
    if (!text) return std::nullopt;
    auto close = text->rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(text->substr(close + 1));
    std::vector<std::string> f;
    for (std::string piece; fields >> piece && f.size() < 20;) f.push_back(piece);
    if (f.size() < 20) return std::nullopt;
    try {
        Stat stat;
        stat.parent = pid_t(std::stol(f[1]));
        double ticks = double(std::stoull(f[11])) + double(std::stoull(f[12]));
        stat.cpuTime = std::uint64_t(ticks * nanosecondsPerTick_);
        stat.started = std::stoull(f[19]);
        return stat;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::string> TopAppsProbe::executablePath(pid_t pid) const {
    std::error_code ec;
    auto target = std::filesystem::read_symlink(roots_.proc / std::to_string(pid) / "exe", ec);
    if (ec) return std::nullopt;
    std::string path = target.string();
    if (endsWith(path, " (deleted)")) path.resize(path.size() - 10);
    if (path.empty()) return std::nullopt;
    if (!platform::text::isValidUTF8(path))
        path = platform::text::fromUTF16(platform::text::toUTF16(path));
    return path;
}

std::uint64_t TopAppsProbe::footprint(pid_t pid) const {
    auto text =
        platform::sysfs::readText(roots_.proc / std::to_string(pid) / "smaps_rollup", 1 << 16);
    if (!text) return 0;
    auto at = text->find("\nPss:");
    if (at == std::string::npos) return 0;
    std::istringstream fields(text->substr(at + 5, 64));
    std::uint64_t kilobytes = 0;
    // A count whose bytes do not fit in 64 bits is no figure (it would wrap).
    if (!(fields >> kilobytes) || kilobytes > UINT64_MAX / 1024) return 0;
    return kilobytes * 1024;
}

std::optional<TopAppsOwner> TopAppsProbe::owner(pid_t pid, Context& context) const {
    auto path = executablePath(pid);
    if (!path) return std::nullopt;
    auto own = TopAppsGrouping::owner(*path, context.appPaths);
    if (own.kind == TopAppsOwner::Kind::app &&
        TopAppsGrouping::countsAsApp(own.identity, context.appPaths))
        return own;
    if (auto name = context.namesByPID.find(pid); name != context.namesByPID.end()) {
        std::vector<std::string> appNames;
        for (const auto& [appName, owner] : context.ownerByAppName) appNames.push_back(appName);
        if (auto best = TopAppsGrouping::bestAppName(name->second, appNames))
            return context.ownerByAppName.at(*best);
    }
    if (auto entry = entryOwner(pid)) return entry;
    auto stat = readStat(pid);
    pid_t ancestor = stat ? stat->parent : 0;
    for (int step = 0; step < kMaxAncestors && ancestor > 1 && ancestor != pid; ++step) {
        if (auto cached = context.ownerByAncestor.find(ancestor);
            cached != context.ownerByAncestor.end())
            return cached->second;
        if (auto ancestorPath = executablePath(ancestor)) {
            auto theirs = TopAppsGrouping::owner(*ancestorPath, context.appPaths);
            if (theirs.kind == TopAppsOwner::Kind::app &&
                TopAppsGrouping::countsAsApp(theirs.identity, context.appPaths)) {
                context.ownerByAncestor[ancestor] = theirs;
                return theirs;
            }
        }
        if (auto entry = entryOwner(ancestor)) {
            context.ownerByAncestor[ancestor] = *entry;
            return entry;
        }
        auto up = readStat(ancestor);
        if (!up || up->parent == ancestor) break;
        ancestor = up->parent;
    }
    return TopAppsOwner::system();
}

std::optional<TopAppsOwner> TopAppsProbe::entryOwner(pid_t pid) const {
    if (!roots_.applications) return std::nullopt;
    auto folder = roots_.proc / std::to_string(pid);
    ProcessFacts facts;
    facts.executable = executablePath(pid).value_or("");
    facts.command = platform::sysfs::readLine(folder / "comm").value_or("");
    facts.cgroup = platform::sysfs::readText(folder / "cgroup", 1 << 16).value_or("");
    if (const auto* entry = roots_.applications->match(facts))
        return TopAppsOwner{TopAppsOwner::Kind::app, entry->path};
    return std::nullopt;
}

const DesktopEntry* TopAppsProbe::entryAt(const std::string& path) const {
    if (!roots_.applications || !path.ends_with(".desktop")) return nullptr;
    for (const auto& e : roots_.applications->entries())
        if (e.path == path) return &e;
    return nullptr;
}

TopAppsProbe::Display TopAppsProbe::displayInfo(const TopAppsOwner& owner) {
    const std::string key = owner.key();
    if (auto cached = names_.find(key); cached != names_.end()) return cached->second;
    Display info{owner.identity, std::nullopt, std::nullopt};
    if (const auto* entry = owner.kind == TopAppsOwner::Kind::app ? entryAt(owner.identity) : nullptr) {
        info = {entry->name, owner.identity,
                entry->icon.empty() ? std::nullopt : std::optional<std::string>(entry->icon)};
    } else if (owner.kind == TopAppsOwner::Kind::app || owner.kind == TopAppsOwner::Kind::bundle) {
        std::filesystem::path bundlePath(owner.identity);
        std::optional<std::string> name;
        std::error_code ec;
        if (std::filesystem::is_directory(bundlePath, ec)) {
            // The bundle's information file; the executable's name does not matter here.
            auto bundle = platform::Bundle::forExecutable(bundlePath / "Contents" / "MacOS" / "_");
            name = nonEmptyText(bundle, "CFBundleDisplayName");
            if (!name) name = nonEmptyText(bundle, "CFBundleName");
        }
        if (!name) name = bundlePath.stem().string();
        info = {TopAppsGrouping::cleanName(*name), owner.identity, std::nullopt};
    }
    names_[key] = info;
    return info;
}

TopAppsSample TopAppsProbe::sampleTopApps(const std::set<std::string>& appPaths,
                                          const std::vector<TopAppsRunningApp>& runningApps) {
    const std::uint64_t now = roots_.clock();
    if (!roots_.applications)
        roots_.applications = std::make_shared<const DesktopEntryCatalog>(
            DesktopEntryCatalog::load(DesktopEntryCatalog::defaultFolders()));
    const auto pids = processIDs();
    const double elapsed =
        previousTime_ != 0 && now > previousTime_ ? double(now - previousTime_) : 0.0;
    int cores = roots_.cores > 0 ? roots_.cores : platform::ProcessInfo::processorCount();
    if (cores < 1) cores = 1;
    const bool hasCPU = elapsed > kMinElapsed && elapsed < kMaxElapsed;

    Context context{appPaths, {}, {}, {}};
    for (const auto& app : runningApps) {
        context.namesByPID[app.pid] = app.name;
        if (auto path = executablePath(app.pid)) {
            auto own = TopAppsGrouping::owner(*path, appPaths);
            if (own.kind == TopAppsOwner::Kind::app &&
                TopAppsGrouping::countsAsApp(own.identity, appPaths))
                context.ownerByAppName[app.name] = own;
        }
    }

    struct Group {
        double cpu = 0;
        std::uint64_t memory = 0;
        int processes = 0;
    };
    std::map<TopAppsOwner, Group> groups;
    std::map<pid_t, Seen> seen;
    for (pid_t pid : pids) {
        auto stat = readStat(pid);
        if (!stat) continue;
        std::optional<std::uint64_t> before;
        std::optional<TopAppsOwner> own;
        if (auto prior = previous_.find(pid);
            prior != previous_.end() && prior->second.started == stat->started) {
            own = prior->second.owner;
            before = prior->second.cpuTime;
        } else {
            own = owner(pid, context);
        }
        if (!own) continue;
        seen[pid] = {*own, stat->cpuTime, stat->started};
        double share = 0;
        if (hasCPU && before && stat->cpuTime >= *before)
            share = double(stat->cpuTime - *before) / (elapsed * cores);
        auto& group = groups[*own];
        group.cpu += share;
        if (__builtin_add_overflow(group.memory, footprint(pid), &group.memory))
            group.memory = UINT64_MAX;
        group.processes += 1;
    }
    previous_ = std::move(seen);
    previousTime_ = now;

    TopAppsSample sample;
    sample.hasCPU = hasCPU;
    sample.processCount = int(previous_.size());
    for (const auto& [own, group] : groups) {
        auto info = displayInfo(own);
        sample.usages.push_back({own.key(), info.name, info.bundlePath, std::min(1.0, group.cpu),
                                 group.memory, group.processes, info.icon});
    }
    return sample;
}

}  // namespace orrinvel

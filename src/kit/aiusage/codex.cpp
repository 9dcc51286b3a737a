#include "kit/aiusage/codex.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

#include "kit/aiusage/json_scanner.h"
#include "platform/bundle.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/text.h"

namespace orrinvel {

namespace {

using nlohmann::json;

const json* member(const json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool isTrue(const json* value) { return value && value->is_boolean() && value->get<bool>(); }

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The names in a folder, hidden ones included; none when it cannot be listed.
std::optional<std::vector<std::string>> listFolder(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    ::closedir(dir);
    return names;
}

double monotonicNow() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

void send(int fd, const json& message) {
    std::string line = message.dump() + "\n";
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // a child that went away: ignored
        p += n;
        left -= static_cast<size_t>(n);
    }
}

}  // namespace

std::vector<std::string> AIUsageCodex::candidates(const AIUsageRoots& roots) {
    if (!roots.codexCandidates.empty()) return roots.codexCandidates;
    const std::string& h = roots.home;
    return {"/opt/homebrew/bin/codex",  "/usr/local/bin/codex",   h + "/.local/bin/codex",
            h + "/.npm-global/bin/codex", h + "/.bun/bin/codex",  h + "/.codex/bin/codex",
            h + "/.volta/bin/codex",    h + "/Library/pnpm/codex", h + "/.local/share/pnpm/codex"};
}

bool AIUsageCodex::isSafeExecutable(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (st.st_uid != ::getuid() && st.st_uid != 0) return false;
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return false;
    return ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> AIUsageCodex::findCodexBinary(const AIUsageRoots& roots,
                                                         const AIUsageFiles& files) {
    for (const auto& candidate : candidates(roots))
        if (files.isExecutableFile(candidate) && isSafeExecutable(candidate)) return candidate;
    return std::nullopt;
}

bool AIUsageCodex::codexIsInstalled(const AIUsageRoots& roots, const AIUsageFiles& files) {
    return findCodexBinary(roots, files) || files.exists(rolloutFolder(roots));
}

std::string AIUsageCodex::childPath(const AIUsageRoots& roots, const std::optional<std::string>& path) {
    const std::string& h = roots.home;
    std::vector<std::string> pieces = {"/opt/homebrew/bin", "/usr/local/bin", h + "/.local/bin",
                                       h + "/.volta/bin",   h + "/.bun/bin",  h + "/.npm-global/bin"};
    std::string nvm = h + "/.nvm/versions/node";
    if (auto versions = listFolder(nvm); versions && !versions->empty()) {
        const std::string* newest = &versions->front();
        for (const auto& v : *versions)
            if (platform::text::localizedStandardCompare(v, *newest, "en_US_POSIX") > 0) newest = &v;
        pieces.push_back(nvm + "/" + *newest + "/bin");
    }
    std::string old = path.value_or("/usr/bin:/bin:/usr/sbin:/sbin");
    for (size_t start = 0; start <= old.size();) {
        size_t colon = old.find(':', start);
        if (colon == std::string::npos) colon = old.size();
        if (colon > start) pieces.push_back(old.substr(start, colon - start));
        start = colon + 1;
    }
    std::string out;
    for (const auto& p : pieces) out += (out.empty() ? "" : ":") + p;
    return out;
}

std::vector<std::string> AIUsageCodex::codexEnvironmentPath(const AIUsageRoots& roots) {
    std::vector<std::string> environment = platform::currentEnvironment();
    std::optional<std::string> old = roots.path;
    auto entry = std::find_if(environment.begin(), environment.end(),
                              [](const std::string& e) { return e.rfind("PATH=", 0) == 0; });
    if (!old && entry != environment.end()) old = entry->substr(5);
    std::string path = "PATH=" + childPath(roots, old);
    if (entry != environment.end()) {
        *entry = path;
    } else {
        environment.push_back(path);
    }
    return environment;
}

std::optional<AIUsageReport> AIUsageCodex::askCodexAppServer(const std::string& executable,
                                                             const std::string& clientName,
                                                             const std::string& clientTitle,
                                                             const AIUsageRoots& roots,
                                                             const AskOptions& options) {
    ::signal(SIGPIPE, SIG_IGN);
    if (!isSafeExecutable(executable)) return std::nullopt;
    auto input = platform::makePipe();
    auto output = platform::makePipe();
    if (!input || !output) return std::nullopt;
    platform::SpawnOptions spawn;
    spawn.executable = executable;
    spawn.arguments = {executable, "app-server"};
    spawn.environment = codexEnvironmentPath(roots);
    spawn.workingDirectory = roots.home;
    spawn.standardInput = platform::StandardStream::descriptor(input->readEnd.get());
    spawn.standardOutput = platform::StandardStream::descriptor(output->writeEnd.get());
    spawn.standardError = platform::StandardStream::null();
    auto child = platform::ChildProcess::spawn(spawn);
    if (!child) return std::nullopt;
    input->readEnd.reset();
    output->writeEnd.reset();
    double deadline = monotonicNow() + options.timeout;

    std::string version = platform::Bundle::main().shortVersionString().value_or("0.1");
    send(input->writeEnd.get(),
         json{{"id", 1},
              {"method", "initialize"},
              {"params", {{"clientInfo", {{"name", clientName}, {"title", clientTitle}, {"version", version}}}}}});

    std::optional<AIUsageReport> result;
    std::string buffer;
    char chunk[65536];
    bool done = false;
    while (!done) {
        double left = deadline - monotonicNow();
        if (left <= 0) break;
        pollfd p{output->readEnd.get(), POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(std::ceil(left * 1000)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        ssize_t n = ::read(output->readEnd.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        buffer.append(chunk, static_cast<size_t>(n));
        size_t start = 0;
        for (size_t feed; !done && (feed = buffer.find('\n', start)) != std::string::npos;
             start = feed + 1) {
            if (feed - start > options.maxLine) {
                done = true;
                break;
            }
            json line = json::parse(buffer.begin() + static_cast<std::ptrdiff_t>(start),
                                    buffer.begin() + static_cast<std::ptrdiff_t>(feed), nullptr, false);
            const json* id = member(line, "id");
            if (!id || !id->is_number()) continue;
            // Compared as read: an id such as 1e999 or 1.5 is no reply of ours, and turning
            // it into a whole number first would be undefined.
            const double n = id->get<double>();
            if (n == 1) {
                send(input->writeEnd.get(), json{{"method", "initialized"}});
                send(input->writeEnd.get(), json{{"id", 2},
                                                 {"method", "account/rateLimits/read"},
                                                 {"params", {{"excludeResetCreditDetails", true}}}});
            } else if (n == 2) {
                const json* reply = member(line, "result");
                const json* limits = reply ? member(*reply, "rateLimits") : nullptr;
                if (limits && limits->is_object())
                    result = decodeCodexRateLimits(*limits, platform::wallTime(), AIUsageSource::live, true);
                done = true;
            }
        }
        buffer.erase(0, std::min(start, buffer.size()));
        if (buffer.size() > options.maxLine) break;  // a line longer than allowed
    }
    input->writeEnd.reset();
    child->waitOrTerminate(0, options.grace);
    return result;
}

AIUsageReport AIUsageCodex::decodeCodexRateLimits(const json& limits, std::optional<Time> asOf,
                                                  AIUsageSource source, bool camelCase) {
    auto key = [camelCase](const char* camel, const char* snake) { return camelCase ? camel : snake; };
    AIUsageReport report;
    report.tool = AIUsageTool::codex;
    report.asOf = asOf;
    report.source = source;
    if (const json* plan = member(limits, key("planType", "plan_type")); plan && plan->is_string())
        report.plan = codexPlanName(plan->get_ref<const std::string&>());
    for (const char* name : {"primary", "secondary"}) {
        const json* window = member(limits, name);
        if (!window || !window->is_object()) continue;
        auto used = jsonNumber(member(*window, key("usedPercent", "used_percent")));
        if (!used) continue;
        AIUsageLimit limit;
        limit.used = *used;
        if (auto minutes = jsonNumber(member(*window, key("windowDurationMins", "window_minutes")));
            minutes && std::fabs(*minutes) < 1e9)
            limit.windowMinutes = static_cast<int>(std::trunc(*minutes));
        if (auto resets = jsonNumber(member(*window, key("resetsAt", "resets_at")))) {
            limit.resetsAt = wallFromUnix(*resets);
        } else if (auto in = jsonNumber(member(*window, key("resetsInSeconds", "resets_in_seconds")));
                   in && asOf) {
            limit.resetsAt = *asOf + *in;
        }
        limit.notStarted = source == AIUsageSource::live && limit.used < 0.5 && limit.windowMinutes &&
                           limit.resetsAt && asOf &&
                           std::fabs((*limit.resetsAt - *asOf) - *limit.windowMinutes * 60.0) < 120;
        report.limits.push_back(limit);
    }
    const json* credits = member(limits, "credits");
    if (credits && credits->is_object() && isTrue(member(*credits, key("hasCredits", "has_credits")))) {
        if (isTrue(member(*credits, "unlimited"))) {
            report.credits = "Unlimited";
        } else if (const json* balance = member(*credits, "balance"); balance && balance->is_string()) {
            report.credits = balance->get<std::string>();
        }
    }
    return report;
}

std::optional<std::string> AIUsageCodex::codexPlanName(std::string_view planType) {
    std::string t = lower(planType);
    if (t == "free") return "Free";
    if (t == "go") return "Go";
    if (t == "plus") return "Plus";
    if (t == "pro" || t == "prolite" || t == "promax") return "Pro";
    if (t == "team") return "Team";
    if (t == "edu" || t == "edu_plus" || t == "edu_pro") return "Edu";
    if (t == "unknown" || t.empty()) return std::nullopt;
    if (t.rfind("ent", 0) == 0) return "Enterprise";
    if (t.find("business") != std::string::npos) return "Business";
    return std::nullopt;
}

std::string AIUsageCodex::rolloutFolder(const AIUsageRoots& roots) {
    return joinPath(roots.home, ".codex/sessions");
}

std::optional<std::string> AIUsageCodex::newestRolloutFile(const AIUsageRoots& roots,
                                                           const AIUsageFiles& files) {
    std::string folder = rolloutFolder(roots);
    for (int level = 0; level < 3; ++level) {
        auto names = listFolder(folder);
        if (!names) return std::nullopt;
        const std::string* greatest = nullptr;
        for (const auto& n : *names)
            if (n[0] != '.' && (!greatest || n > *greatest)) greatest = &n;
        if (!greatest) return std::nullopt;
        folder = joinPath(folder, *greatest);
    }
    auto names = listFolder(folder);
    if (!names) return std::nullopt;
    std::optional<std::string> newest;
    Time newestDate = 0;
    for (const auto& n : *names) {
        size_t dot = n.find_last_of('.');
        if (dot == std::string::npos || n.substr(dot + 1) != "jsonl") continue;
        std::string path = joinPath(folder, n);
        Time date = modificationDate(path, files).value_or(kDistantPast);
        if (!newest || date > newestDate) {
            newest = path;
            newestDate = date;
        }
    }
    return newest;
}

std::optional<Time> AIUsageCodex::modificationDate(const std::string& path, const AIUsageFiles& files) {
    auto info = files.info(path);
    if (!info) return std::nullopt;
    return info->modified();
}

void AIUsageCodex::readCodexSessionLog(const std::optional<std::string>& changedPath,
                                       AIUsageCodexLog& log, const AIUsageRoots& roots,
                                       const AIUsageFiles& files) {
    std::string folder = rolloutFolder(roots);
    folder = files.realPath(folder).value_or(folder);
    std::optional<std::string> chosen = log.path;
    if (changedPath && endsWith(*changedPath, ".jsonl") && changedPath->rfind(folder + "/", 0) == 0) {
        auto dateOf = [&](const std::string& p) { return modificationDate(p, files).value_or(kDistantPast); };
        if (!log.path || *changedPath == *log.path || dateOf(*changedPath) >= dateOf(*log.path))
            chosen = changedPath;
    }
    if (!chosen || !files.exists(*chosen)) chosen = newestRolloutFile(roots, files);
    if (!chosen) return;
    if (chosen != log.path) {
        log.path = chosen;
        log.offset = 0;
    }

    platform::UniqueFd fd = files.open(*chosen);
    if (!fd) return;
    off_t end = ::lseek(fd.get(), 0, SEEK_END);
    if (end < 0) {
        log.offset = 0;
        return;
    }
    uint64_t size = static_cast<uint64_t>(end);
    if (log.offset > size) log.offset = 0;
    constexpr uint64_t kFollow = 8u << 20, kTail = 512u << 10;
    uint64_t start = log.offset != 0 && size - log.offset <= kFollow ? log.offset
                     : size > kTail                                  ? size - kTail
                                                                     : 0;
    if (start >= size) return;
    std::string bytes(size - start, '\0');
    for (uint64_t done = 0; done < bytes.size();) {
        ssize_t n = files.pread(fd.get(), bytes.data() + done, bytes.size() - done,
                                static_cast<int64_t>(start + done));
        if (n < 0) return;
        if (n == 0) {
            bytes.resize(done);
            break;
        }
        done += static_cast<uint64_t>(n);
    }
    size_t lastFeed = bytes.rfind('\n');
    if (lastFeed == std::string::npos) return;
    log.offset = start + lastFeed + 1;

    std::string_view text(bytes.data(), lastFeed);
    std::optional<Time> fileDate;
    bool fileDateRead = false;
    size_t stop = text.size();
    while (stop > 0) {
        size_t feed = text.rfind('\n', stop - 1);
        size_t from = feed == std::string_view::npos ? 0 : feed + 1;
        std::string_view line = text.substr(from, stop - from);
        stop = feed == std::string_view::npos ? 0 : feed;
        if (line.empty() || line.size() > 65535) continue;
        if (line.find("\"rate_limits\"") == std::string_view::npos ||
            line.find("\"token_count\"") == std::string_view::npos)
            continue;
        json event = json::parse(line, nullptr, false);
        const json* payload = member(event, "payload");
        const json* type = payload ? member(*payload, "type") : nullptr;
        const json* limits = payload ? member(*payload, "rate_limits") : nullptr;
        if (!type || *type != "token_count" || !limits || !limits->is_object()) continue;
        std::optional<Time> asOf;
        if (const json* stamp = member(event, "timestamp"); stamp && stamp->is_string())
            asOf = parseISO8601(stamp->get_ref<const std::string&>());
        if (!asOf) {
            if (!fileDateRead) fileDate = modificationDate(*chosen, files);
            fileDateRead = true;
            asOf = fileDate;
        }
        AIUsageReport report = decodeCodexRateLimits(*limits, asOf, AIUsageSource::log, false);
        if (report.limits.empty()) continue;
        Time held = log.report && log.report->asOf ? *log.report->asOf : kDistantPast;
        if (asOf.value_or(kDistantPast) >= held) log.report = std::move(report);
        break;
    }
}

}  // namespace orrinvel

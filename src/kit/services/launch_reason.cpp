#include "kit/services/launch_reason.h"

#include <pwd.h>
#include <unistd.h>
#include <utmpx.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "platform/clock.h"

namespace orrinvel {

std::string_view LaunchReason::rawValue() const {
    switch (value_) {
        case opened:
            return "opened";
        case login:
            return "login";
        case relaunch:
            return "relaunch";
    }
    return "";
}

std::optional<LaunchReason> LaunchReason::fromRaw(std::string_view raw) {
    for (Value v : {opened, login, relaunch})
        if (LaunchReason(v).rawValue() == raw) return LaunchReason(v);
    return std::nullopt;
}

LaunchReason LaunchReason::decide(bool loginEvent, std::optional<double> relaunchMark,
                                  bool loginItemEnabled, std::optional<double> consoleLogin,
                                  double now) {
    if (relaunchMark) {
        double age = now - *relaunchMark;
        if (age >= -futureTolerance) {
            if (age < relaunchWindow) return relaunch;
            if (loginEvent) return login;
        } else if (loginEvent) {
            return login;
        }
    } else if (loginEvent) {
        return login;
    }
    if (loginItemEnabled && consoleLogin) {
        double age = now - *consoleLogin;
        if (age >= 0 && age < loginWindow) return login;
    }
    return opened;
}

bool LaunchReason::isLoginLaunch(const std::optional<AppleEventDescriptor>& event) {
    if (!event) return false;
    return event->eventClass == AppleEventDescriptor::fourCharCode("aevt") &&
           event->eventID == AppleEventDescriptor::fourCharCode("oapp") && event->propertyData &&
           *event->propertyData == AppleEventDescriptor::fourCharCode("lgit");
}

void LaunchReason::markRelaunch(platform::Defaults& store, double date) {
    store.set(relaunchMarkKey, platform::PlistValue::date(date));
}

LaunchReason launchReason(bool loginItemEnabled, platform::Defaults& store, double now,
                          const LaunchContext& context) {
    std::optional<double> mark;
    if (auto stored = store.object(LaunchReason::relaunchMarkKey)) mark = stored->dateValue();
    store.remove(LaunchReason::relaunchMarkKey);
    bool loginEvent = LaunchReason::isLoginLaunch(context.openEvent);
    auto login = consoleLoginTime(context.accountingFile, context.userName);
    return LaunchReason::decide(loginEvent, mark, loginItemEnabled, login, now);
}

namespace {

std::string fieldText(const char* field, std::size_t size) {
    return std::string(field, ::strnlen(field, size));
}

bool allDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The machine's own console: "console", the first seat, a virtual terminal or a
// local graphical display. Remote and pseudo-terminal logins do not count.
bool isConsoleLine(std::string_view line) {
    if (line == "console" || line == "seat0") return true;
    if (line.starts_with("tty")) return allDigits(line.substr(3));
    if (line.starts_with(":")) return allDigits(line.substr(1));
    return false;
}

std::optional<std::string> currentUserName() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    return std::string(found->pw_name);
}

}  // namespace

std::optional<double> consoleLoginTime(const std::optional<std::filesystem::path>& accountingFile,
                                       const std::optional<std::string>& userName) {
    auto user = userName ? userName : currentUserName();
    if (!user) return std::nullopt;
    if (accountingFile && ::utmpxname(accountingFile->c_str()) != 0) return std::nullopt;
    std::optional<double> latest;
    ::setutxent();
    while (const utmpx* e = ::getutxent()) {
        if (e->ut_type != USER_PROCESS) continue;
        if (!isConsoleLine(fieldText(e->ut_line, sizeof e->ut_line))) continue;
        if (fieldText(e->ut_user, sizeof e->ut_user) != *user) continue;
        double unixTime = double(e->ut_tv.tv_sec) + double(e->ut_tv.tv_usec) / 1'000'000.0;
        double t = unixTime - platform::kReferenceDateUnixOffset;
        if (!latest || t > *latest) latest = t;
    }
    ::endutxent();
    if (accountingFile) ::utmpxname(_PATH_UTMPX);
    return latest;
}

std::string_view LaunchWindow::rawValue() const {
    switch (value_) {
        case nothing:
            return "nothing";
        case welcome:
            return "welcome";
        case settings:
            return "settings";
    }
    return "";
}

std::optional<LaunchWindow> LaunchWindow::fromRaw(std::string_view raw) {
    for (Value v : {nothing, welcome, settings})
        if (LaunchWindow(v).rawValue() == raw) return LaunchWindow(v);
    return std::nullopt;
}

LaunchWindow LaunchWindow::choose(LaunchReason reason, bool welcomeFinished, bool showsWindow) {
    if (reason != LaunchReason::opened || !showsWindow) return nothing;
    return welcomeFinished ? settings : welcome;
}

bool launchArgumentFlag(std::string_view name) {
    auto arguments = platform::Defaults::argumentDomain();
    auto it = arguments.find(std::string(name));
    if (it == arguments.end()) return false;
    const platform::PlistValue& value = it->second;
    if (auto text = value.stringValue()) {
        std::string lower = *text;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        return lower == "yes" || lower == "true" || lower == "1";
    }
    if (auto i = value.integerValue()) return *i != 0;
    if (auto r = value.realValue()) return *r != 0;
    if (auto b = value.boolValue()) return *b;
    return false;
}

}  // namespace orrinvel

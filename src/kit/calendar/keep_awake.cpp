#include "kit/calendar/keep_awake.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "kit/calendar/calendar_values.h"
#include "kit/shared/shared_json.h"
#include "platform/bundle.h"
#include "platform/clock.h"
#include "platform/clock_change.h"
#include "platform/dispatch.h"

namespace orrinvel {

using calendar_values::integerMember;

namespace {

constexpr std::string_view makerPrefix = "app.quennorbask.";

std::optional<std::string> readSmallFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A zombie's state, the field after the parenthesised name of <pid>/stat, is "Z".
bool isZombie(const std::filesystem::path& process) {
    const auto stat = readSmallFile(process / "stat");
    if (!stat) return true;  // gone meanwhile
    const auto close = stat->rfind(')');
    if (close == std::string::npos || close + 2 >= stat->size()) return false;
    return (*stat)[close + 2] == 'Z';
}

}  // namespace

std::string_view SharedKeepAwake::modeName(Mode mode) {
    return mode == Mode::system ? "system" : "display";
}

std::optional<SharedKeepAwake::Mode> SharedKeepAwake::modeNamed(std::string_view name) {
    if (name == "display") return Mode::display;
    if (name == "system") return Mode::system;
    return std::nullopt;
}

std::optional<SharedKeepAwake::Session> SharedKeepAwake::Session::make(
    Mode mode, std::optional<std::int64_t> minutes, double startedAt, double bootTime) {
    Session s{mode, minutes, std::nullopt, startedAt, bootTime};
    if (minutes) {
        std::int64_t seconds = 0;
        if (__builtin_mul_overflow(*minutes, std::int64_t{60}, &seconds)) return std::nullopt;
        s.until = startedAt + static_cast<double>(seconds);
    }
    return s;
}

bool SharedKeepAwake::Session::isLive(double now, std::optional<double> currentBootTime) const {
    if (until && *until <= now) return false;
    if (!currentBootTime) return true;
    return std::fabs(*currentBootTime - bootTime) <= bootSlack;
}

nlohmann::json SharedKeepAwake::encode() const {
    nlohmann::json json = {{"version", version}};
    if (session) {
        nlohmann::json s = {{"mode", std::string(modeName(session->mode))},
                            {"startedAt", session->startedAt},
                            {"bootTime", session->bootTime}};
        if (session->minutes) s["minutes"] = *session->minutes;
        if (session->until) s["until"] = *session->until;
        json["session"] = std::move(s);
    }
    return json;
}

std::optional<SharedKeepAwake> SharedKeepAwake::decode(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    SharedKeepAwake value;
    value.version = calendar_values::versionMember(json);
    const auto* s = shared_json::member(json, "session");
    if (s && s->is_object()) {
        Session session;
        const auto mode = shared_json::stringMember(*s, "mode");
        session.mode = mode == "system" ? Mode::system : Mode::display;
        session.minutes = integerMember(*s, "minutes");
        session.until = shared_json::numberMember(*s, "until");
        session.startedAt =
            shared_json::numberMember(*s, "startedAt").value_or(calendar_values::distantPast);
        session.bootTime =
            shared_json::numberMember(*s, "bootTime").value_or(calendar_values::distantPast);
        value.session = session;
    }
    return value;
}

// --- the share ---

std::shared_ptr<KeepAwakeShare> KeepAwakeShare::create(Options options) {
    std::shared_ptr<KeepAwakeShare> share(new KeepAwakeShare(std::move(options)));
    share->begin();
    return share;
}

KeepAwakeShare::KeepAwakeShare(Options options)
    : session(*this, std::nullopt), options_(std::move(options)) {
    if (!options_.now) options_.now = [] { return platform::wallTime(); };
    if (!options_.bootTime)
        options_.bootTime = [root = options_.procRoot] { return currentBootTime(root); };
    if (!options_.activity) options_.activity = OrrinvelActivity::sharedPointer();
}

KeepAwakeShare::~KeepAwakeShare() {
    if (endTimer_) endTimer_->invalidate();
    platform::NotificationCenter::defaultCenter().removeObserver(clockObserver_);
}

void KeepAwakeShare::begin() {
    document_ = SharedDocument<SharedKeepAwake>::create(std::string(SharedKeepAwake::name), {});
    std::weak_ptr<KeepAwakeShare> weak = weak_from_this();
    document_->onChange = [weak](const SharedKeepAwake&, const SharedKeepAwake&) {
        if (auto self = weak.lock()) self->refresh();
    };
    refresh();
    options_.activity->onWake([weak] {
        if (auto self = weak.lock()) self->refresh();
    });
    platform::startClockChangeNotifications();
    clockObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::NSSystemClockDidChangeNotification, std::nullopt, platform::mainQueue(),
        [weak](const platform::Notification&) {
            auto self = weak.lock();
            if (!self) return;
            if (self->endTimer_) self->endTimer_->invalidate();
            self->endTimer_.reset();
            self->endsAt_.reset();
            self->refresh();
        });
}

void KeepAwakeShare::refresh() {
    auto current = document_->value().session;
    if (current && !current->isLive(options_.now(), options_.bootTime())) {
        const double startedAt = current->startedAt;
        document_->update([&](SharedKeepAwake& v) {
            if (v.session && v.session->startedAt == startedAt) v.session.reset();
        });
        current = document_->value().session;
        if (current && !current->isLive(options_.now(), options_.bootTime())) current.reset();
    }
    armEndTimer(current ? current->until : std::nullopt);
    if (current == *session) return;
    session.set(current);
    if (onChange) onChange(current);
}

void KeepAwakeShare::armEndTimer(std::optional<double> end) {
    if (end == endsAt_ && (!end || endTimer_)) return;
    if (endTimer_) endTimer_->invalidate();
    endTimer_.reset();
    endsAt_ = end;
    if (!end) return;
    const double delay = std::max(*end - options_.now(), 0.0) + 0.1;
    std::weak_ptr<KeepAwakeShare> weak = weak_from_this();
    endTimer_ = platform::RunLoop::main().addTimer(
        platform::mediaTime() + delay, 0,
        [weak](platform::Timer&) {
            auto self = weak.lock();
            if (!self) return;
            self->endTimer_.reset();
            self->refresh();
        },
        0.5, platform::RunLoopMode::commonModes);
}

bool KeepAwakeShare::start(std::optional<std::int64_t> minutes, Mode mode) {
    const double now = options_.now();
    const double boot = options_.bootTime().value_or(now);
    const auto next = Session::make(mode, minutes, now, boot);
    if (!next) return false;
    document_->update([&](SharedKeepAwake& v) { v.session = *next; });
    refresh();
    return true;
}

void KeepAwakeShare::setMode(Mode mode) {
    if (!*session || (*session)->mode == mode) return;
    const double startedAt = (*session)->startedAt;
    document_->update([&](SharedKeepAwake& v) {
        if (v.session && v.session->startedAt == startedAt) v.session->mode = mode;
    });
    refresh();
}

void KeepAwakeShare::stop() {
    document_->update([](SharedKeepAwake& v) { v.session.reset(); });
    refresh();
}

void KeepAwakeShare::stopIfLastApp() {
    if (anotherMakerAppRuns(options_.procRoot)) return;
    if (!*session) return;
    stop();
}

std::optional<double> KeepAwakeShare::currentBootTime(const std::filesystem::path& procRoot) {
    const auto stat = readSmallFile(procRoot / "stat");
    if (!stat) return std::nullopt;
    std::istringstream lines(*stat);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("btime ", 0) != 0) continue;
        std::int64_t seconds = 0;
        const char* begin = line.data() + 6;
        const auto [end, ec] = std::from_chars(begin, line.data() + line.size(), seconds);
        if (ec != std::errc() || seconds <= 0) return std::nullopt;
        return static_cast<double>(seconds) - platform::kReferenceDateUnixOffset;
    }
    return std::nullopt;
}

bool KeepAwakeShare::anotherMakerAppRuns(const std::filesystem::path& procRoot) {
    const auto self = std::to_string(::getpid());
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(procRoot, ec)) {
        const auto name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos ||
            name == self)
            continue;
        struct stat info {};
        if (::stat(entry.path().c_str(), &info) != 0 || info.st_uid != ::getuid()) continue;
        std::error_code linkError;
        const auto exe = std::filesystem::read_symlink(entry.path() / "exe", linkError);
        if (linkError) continue;
        const auto identifier = platform::Bundle::forExecutable(exe).bundleIdentifier();
        if (!identifier || identifier->rfind(makerPrefix, 0) != 0) continue;
        if (!isZombie(entry.path())) return true;
    }
    return false;
}

// --- the hold ---

KeepAwakeHold::KeepAwakeHold(std::string name, platform::PowerAssertions& assertions)
    : name_(std::move(name)), assertions_(assertions) {}

KeepAwakeHold::~KeepAwakeHold() {
    release();
}

bool KeepAwakeHold::hold(std::optional<Mode> mode) {
    if (mode == held_) return true;
    if (held_) {
        release();
        if (!mode) return true;
    }
    if (pretends_) {
        held_ = mode;
        return true;
    }
    const auto type = *mode == Mode::system
                          ? platform::PowerAssertionType::preventUserIdleSystemSleep
                          : platform::PowerAssertionType::preventUserIdleDisplaySleep;
    const auto created = assertions_.create(type, name_);
    if (!created) return false;
    assertion_ = *created;
    isReal_ = true;
    held_ = mode;
    return true;
}

void KeepAwakeHold::release() {
    if (!held_) return;
    if (isReal_) assertions_.release(assertion_);
    assertion_ = 0;
    held_.reset();
    isReal_ = false;
}

void KeepAwakeHold::setPretends(bool pretends) {
    if (pretends == pretends_) return;
    pretends_ = pretends;
    if (!held_) return;
    const auto mode = held_;
    release();
    hold(mode);
}

}  // namespace orrinvel

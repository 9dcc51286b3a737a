#include "app/mac_tiling_handover.h"

#include <pwd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/bundle.h"
#include "platform/dispatch.h"
#include "platform/log.h"
#include "platform/process.h"
#include "platform/run_loop.h"
#include "platform/signals.h"

namespace kesta {

namespace {

const platform::Logger& logger() {
    static const auto* log = new platform::Logger("app.quennorbask.kesta", "macTiling");
    return *log;
}

std::string savedKey(MacTilingKey key) {
    return std::string(MacTilingRecordKey::savedPrefix) + std::string(key.rawValue());
}

std::shared_ptr<SynchronizedMacTilingStore> sharedStore() {
    static const auto store =
        std::make_shared<PreferencesMacTilingStore>(std::string(kWindowManagerDomain));
    return store;
}

std::filesystem::path executableOf(pid_t pid) {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    return ec ? std::filesystem::path() : path;
}

bool runsThisProgram(pid_t pid) {
    if (pid <= 0 || !platform::isProcessAlive(pid)) return false;
    const auto theirs = executableOf(pid);
    return !theirs.empty() && theirs == executableOf(::getpid());
}

// Calls the hook before each write it passes on.
struct HookedStore final : MacTilingStore {
    HookedStore(MacTilingStore& inner, const std::function<void()>& hook) : inner(inner), hook(hook) {}
    std::optional<bool> read(MacTilingKey key) override { return inner.read(key); }
    void write(MacTilingKey key, std::optional<bool> value) override {
        if (hook) hook();
        inner.write(key, value);
    }
    MacTilingStore& inner;
    const std::function<void()>& hook;
};

}  // namespace

// The window manager's store

std::optional<bool> PreferencesMacTilingStore::read(MacTilingKey key) {
    auto domain = platform::Defaults::domain(domain_);
    if (!domain) return std::nullopt;
    (void)domain->synchronize();
    auto value = domain->object(key.rawValue());
    if (!value) return std::nullopt;
    if (auto b = value->boolValue()) return *b;
    if (auto i = value->integerValue()) return *i != 0;
    if (value->kind() == platform::PlistKind::real) return *value->realValue() != 0;
    return std::nullopt;
}

void PreferencesMacTilingStore::write(MacTilingKey key, std::optional<bool> value) {
    auto domain = platform::Defaults::domain(domain_);
    if (!domain) return;
    if (value)
        domain->set(key.rawValue(), platform::PlistValue::boolean(*value));
    else
        domain->remove(key.rawValue());
}

bool PreferencesMacTilingStore::synchronize() {
    auto domain = platform::Defaults::domain(domain_);
    return domain && domain->synchronize().ok();
}

SynchronizedMacTilingStore& macTilingStore() {
    return *sharedStore();
}

// The handover

KestaMacTiling& KestaMacTiling::shared() {
    // Never destroyed: a signal handler may use it while static destructors run.
    static auto* handover = new KestaMacTiling(Options{});
    return *handover;
}

KestaMacTiling::KestaMacTiling(Options options)
    : store_(options.store ? std::move(options.store) : sharedStore()),
      appDefaults_(options.appDefaults ? *options.appDefaults : platform::Defaults::standard()),
      ownPid_(options.ownPid ? options.ownPid : ::getpid()),
      isLiveCopy_(options.isLiveCopy ? std::move(options.isLiveCopy) : runsThisProgram),
      beforeWrite_(std::move(options.beforeWrite)) {}

void KestaMacTiling::setAppValue(std::string_view key, std::optional<platform::PlistValue> value) {
    if (beforeWrite_) beforeWrite_();
    if (value)
        appDefaults_.set(key, std::move(*value));
    else
        appDefaults_.remove(key);
}

void KestaMacTiling::hold(bool wanted) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (finished_) return;
    if (!wanted) {
        giveBack(false);
        return;
    }
    std::optional<MacTilingRecord> record = saved();
    if (record) {
        adoptRecord();
        // A record still pending in memory protects nothing after a crash.
        if (!appDefaults_.synchronize().ok()) {
            logger().error("macOS tiling: the record of the original values is not stored; "
                           "the settings are left as they are");
            return;
        }
    } else {
        // The whole record is stored before any option is switched off: a process ended
        // between the two leaves either nothing changed or a record its watcher restores.
        MacTilingRecord made;
        for (MacTilingKey key : MacTilingKey::allCases())
            made.emplace(key, MacTilingSavedValue::from(store_->read(key)));
        if (!storeRecord(made)) {
            logger().error("macOS tiling: the record of the original values cannot be stored; "
                           "the settings are left as they are");
            return;
        }
        record = std::move(made);
    }
    HookedStore hooked{*store_, beforeWrite_};
    MacTilingHandover::takeOver(hooked, record);
    store_->synchronize();
}

// A record left by a copy that is gone keeps its values but gets this process as its
// owner, so that this process's watcher gives them back should it die too.
void KestaMacTiling::adoptRecord() {
    const auto owner = appDefaults_.integerValue(MacTilingRecordKey::owner);
    if (owner && *owner == ownPid_) return;
    if (owner && isLiveCopy_(static_cast<pid_t>(*owner))) return;
    logger().notice("macOS tiling: taking over the record of process " +
                    (owner ? std::to_string(*owner) : std::string("(none)")));
    setAppValue(MacTilingRecordKey::owner, platform::PlistValue::integer(ownPid_));
    (void)appDefaults_.synchronize();
}

void KestaMacTiling::giveBack(bool final) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (final) finished_ = true;
    std::optional<MacTilingRecord> record = saved();
    if (!record) return;
    const MacTilingRecord wanted = *record;
    HookedStore hooked{*store_, beforeWrite_};
    MacTilingHandover::giveBack(hooked, record);
    const bool stored = store_->synchronize();
    std::string missed;
    for (MacTilingKey key : MacTilingKey::allCases()) {
        if (store_->read(key) != MacTilingHandover::desired(wanted, key))
            missed += (missed.empty() ? "" : ", ") + std::string(key.rawValue());
    }
    if (stored && missed.empty()) {
        storeRecord(std::nullopt);
        return;
    }
    logger().error("macOS tiling: the settings did not take back (" +
                   (missed.empty() ? std::string("not stored") : missed) +
                   "); the record of the original values is kept");
}

std::optional<MacTilingRecord> KestaMacTiling::saved() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!appDefaults_.boolValue(MacTilingRecordKey::saved).value_or(false)) return std::nullopt;
    MacTilingRecord record;
    for (MacTilingKey key : MacTilingKey::allCases()) {
        auto text = appDefaults_.stringValue(savedKey(key));
        auto value = text ? MacTilingSavedValue::parse(*text) : std::nullopt;
        record.emplace(key, value.value_or(MacTilingSavedValue::unset));
    }
    return record;
}

bool KestaMacTiling::storeRecord(const std::optional<MacTilingRecord>& record) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (record) {
        for (MacTilingKey key : MacTilingKey::allCases()) {
            auto it = record->find(key);
            const MacTilingSavedValue value =
                it == record->end() ? MacTilingSavedValue(MacTilingSavedValue::unset) : it->second;
            setAppValue(savedKey(key), platform::PlistValue::string(std::string(value.rawValue())));
        }
        setAppValue(MacTilingRecordKey::owner, platform::PlistValue::integer(ownPid_));
        setAppValue(MacTilingRecordKey::saved, platform::PlistValue::boolean(true));
    } else {
        setAppValue(MacTilingRecordKey::saved, std::nullopt);
        setAppValue(MacTilingRecordKey::owner, std::nullopt);
        for (MacTilingKey key : MacTilingKey::allCases()) setAppValue(savedKey(key), std::nullopt);
    }
    return appDefaults_.synchronize().ok();
}

bool KestaMacTiling::isOn() {
    return isMacTilingOn(*store_);
}

bool KestaMacTiling::isFinished() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return finished_;
}

void holdMacTiling(bool wanted) {
    KestaMacTiling::shared().hold(wanted);
}
void giveBackMacTiling(bool final) {
    KestaMacTiling::shared().giveBack(final);
}
std::optional<MacTilingRecord> savedMacTiling() {
    return KestaMacTiling::shared().saved();
}
bool storeMacTilingRecord(const std::optional<MacTilingRecord>& record) {
    return KestaMacTiling::shared().storeRecord(record);
}
bool isMacTilingOn() {
    return KestaMacTiling::shared().isOn();
}

// Termination signals

namespace {

struct SignalHandling {
    std::mutex lock;
    std::unique_ptr<platform::SerialQueue> queue;
    std::vector<std::unique_ptr<platform::SignalSource>> sources;
};

SignalHandling& signalHandling() {
    static auto* handling = new SignalHandling;  // lives as long as the process
    return *handling;
}

}  // namespace

void installTerminationSignals() {
    SignalHandling& h = signalHandling();
    std::lock_guard<std::mutex> guard(h.lock);
    if (!h.sources.empty()) return;
    h.queue = std::make_unique<platform::SerialQueue>("app.quennorbask.kesta.signals");
    for (int signal : platform::terminationSignals) {
        auto source = platform::SignalSource::create({signal}, *h.queue, [](int) {
            giveBackMacTiling(true);
            // Everything is stored; leave without running static destructors under the
            // other threads' feet.
            std::fflush(nullptr);
            ::_exit(0);
        });
        if (source)
            h.sources.push_back(std::move(*source));
        else
            logger().error("no handler for signal " + std::to_string(signal) + ": " +
                           std::error_code(source.error(), std::generic_category()).message());
    }
}

// The watcher

std::string macTilingWatcherScript() {
    std::string keys;
    for (MacTilingKey key : MacTilingKey::allCases())
        keys += (keys.empty() ? "" : " ") + std::string(key.rawValue());
    const std::string saved(MacTilingRecordKey::saved);
    const std::string owner(MacTilingRecordKey::owner);
    const std::string prefix(MacTilingRecordKey::savedPrefix);
    const std::string lines[] = {
        "trap '' INT HUP TERM",
        "read -r line",
        "d=\"$4\"",
        "s=\"$5\"",
        "[ \"$(\"$d\" --store \"$s\" read \"$2\" " + saved + " 2>/dev/null)\" = 1 ] || exit 0",
        "[ \"$(\"$d\" --store \"$s\" read \"$2\" " + owner + " 2>/dev/null)\" = \"$1\" ] || exit 0",
        "for key in " + keys + "; do",
        "v=$(\"$d\" --store \"$s\" read \"$2\" \"" + prefix + "$key\" 2>/dev/null)",
        "if [ \"$v\" = on ]; then \"$d\" --store \"$s\" write \"$3\" \"$key\" -bool true",
        "elif [ \"$v\" = off ]; then \"$d\" --store \"$s\" write \"$3\" \"$key\" -bool false",
        "else \"$d\" --store \"$s\" delete \"$3\" \"$key\" 2>/dev/null",
        "fi",
        "done",
        // The record goes only once every option is back, its flag first: a watcher ended
        // halfway leaves the whole record, values and all, to the next copy.
        "\"$d\" --store \"$s\" delete \"$2\" " + saved,
        "\"$d\" --store \"$s\" delete \"$2\" " + owner + " 2>/dev/null",
        "for key in " + keys + "; do",
        "\"$d\" --store \"$s\" delete \"$2\" \"" + prefix + "$key\" 2>/dev/null",
        "done",
    };
    std::string script;
    for (const std::string& line : lines) script += (script.empty() ? "" : "\n") + line;
    return script;
}

std::vector<std::string> macTilingWatcherArguments(const MacTilingWatcherSetup& setup) {
    return {"/bin/sh",
            "-c",
            macTilingWatcherScript(),
            "sh",
            std::to_string(setup.ownerPid),
            setup.appDomain,
            setup.windowManagerDomain,
            setup.defaultsTool.string(),
            setup.storeFolder.string()};
}

std::vector<std::string> macTilingWatcherEnvironment(const MacTilingWatcherSetup& setup) {
    return {"PATH=/usr/bin:/bin:/usr/sbin:/sbin", "HOME=" + setup.home.string()};
}

platform::Expected<MacTilingWatcher, std::string> startMacTilingWatcher(
    const MacTilingWatcherSetup& setup) {
    auto pipe = platform::makePipe();
    if (!pipe)
        return platform::unexpected(
            "no pipe: " + std::error_code(pipe.error(), std::generic_category()).message());
    platform::SpawnOptions options{
        .executable = "/bin/sh",
        .arguments = macTilingWatcherArguments(setup),
        .environment = macTilingWatcherEnvironment(setup),
        .standardInput = platform::StandardStream::descriptor(pipe->readEnd.get()),
        .standardOutput = platform::StandardStream::null(),
        .standardError = platform::StandardStream::null(),
        .newSession = platform::NewSession::yes,
    };
    auto child = platform::ChildProcess::spawn(options);
    pipe->readEnd.reset();
    if (!child) return platform::unexpected("no watcher: " + child.error().reason);
    MacTilingWatcher watcher;
    watcher.pid = child->release();
    watcher.writeEnd = std::move(pipe->writeEnd);
    return watcher;
}

namespace {

struct ProcessWatcher {
    std::mutex lock;
    std::optional<MacTilingWatcher> watcher;
    // Readable once the watcher has ended (a pidfd), watched on the main loop.
    platform::UniqueFd exitFd;
    std::unique_ptr<platform::RunLoopSource> exitSource;
    std::function<void(pid_t)> onStarted;
    int restarts = 0;
};

// Watchers that keep dying are not started again without end.
constexpr int kMaxWatcherRestarts = 20;

ProcessWatcher& processWatcher() {
    static auto* w = new ProcessWatcher;  // its pipe stays open until the process ends
    return *w;
}

std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && home[0]) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

std::string exitText(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

void watcherEnded();

// Under w.lock. Starts a watcher and watches for its end on the main loop.
void startWatcherLocked(ProcessWatcher& w) {
    const platform::Bundle& bundle = platform::Bundle::main();
    if (!bundle.bundleIdentifier()) {
        logger().notice("no macOS tiling watcher: the bundle has no identifier");
        return;
    }
    auto tool = bundle.pathForAuxiliaryExecutable("kesta-defaults");
    if (!tool) {
        logger().error("no macOS tiling watcher: kesta-defaults is not in the bundle");
        return;
    }
    MacTilingWatcherSetup setup{.defaultsTool = *tool,
                                .appDomain = platform::Defaults::standardDomainName(),
                                .ownerPid = ::getpid(),
                                .storeFolder = platform::Defaults::storeFolder(),
                                .home = homeFolder()};
    auto watcher = startMacTilingWatcher(setup);
    if (!watcher) {
        logger().error("no macOS tiling watcher: " + watcher.error());
        return;
    }
    const pid_t pid = watcher->pid;
    w.watcher = std::move(*watcher);
    // The watcher is this process's child: its end is noticed, and it is reaped, here.
    w.exitFd = platform::UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (w.exitFd)
        w.exitSource = platform::RunLoop::main().addSource(w.exitFd.get(), watcherEnded);
    else
        logger().error("the end of the macOS tiling watcher cannot be watched: " +
                       std::error_code(errno, std::generic_category()).message());
    if (w.onStarted) w.onStarted(pid);
}

// On the main loop: the watcher ended before the app. It is reaped and, unless the
// settings were given back for good, a new one takes its place.
void watcherEnded() {
    ProcessWatcher& w = processWatcher();
    std::unique_lock<std::mutex> guard(w.lock);
    if (!w.watcher) return;
    const pid_t pid = w.watcher->pid;
    int status = 0;
    pid_t reaped;
    do {
        reaped = ::waitpid(pid, &status, WNOHANG);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == 0) return;  // not ended yet
    w.exitSource.reset();
    w.exitFd.reset();
    w.watcher.reset();
    logger().error("the macOS tiling watcher " + std::to_string(pid) + " ended (" +
                   (reaped < 0 ? std::string("not reaped") : exitText(status)) + ")");
    if (KestaMacTiling::shared().isFinished()) return;
    if (w.restarts >= kMaxWatcherRestarts) {
        logger().error("no new macOS tiling watcher: " + std::to_string(w.restarts) +
                       " have ended already");
        return;
    }
    ++w.restarts;
    startWatcherLocked(w);
}

}  // namespace

void spawnMacTilingWatcher(std::function<void(pid_t)> onStarted) {
    ProcessWatcher& w = processWatcher();
    std::lock_guard<std::mutex> guard(w.lock);
    if (w.watcher || w.onStarted) return;
    // Kept even when this spawn fails, so a second call does nothing.
    w.onStarted = onStarted ? std::move(onStarted) : [](pid_t) {};
    startWatcherLocked(w);
}

std::optional<pid_t> macTilingWatcherPid() {
    ProcessWatcher& w = processWatcher();
    std::lock_guard<std::mutex> guard(w.lock);
    if (!w.watcher) return std::nullopt;
    return w.watcher->pid;
}

}  // namespace kesta

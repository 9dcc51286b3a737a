#include "platform/defaults.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "platform/bundle.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/notifications.h"
#include "platform/outside_file.h"
#include "platform/unique_fd.h"

namespace platform {

std::string_view defaultsErrorName(DefaultsError error) {
    switch (error) {
        case DefaultsError::unreadableFile:
            return "unreadableFile";
        case DefaultsError::writeFailed:
            return "writeFailed";
    }
    return "?";
}

namespace {

constexpr std::size_t kMaxDomainFileBytes = Defaults::maxFileBytes;

const Logger& logger() {
    static const Logger log("app.quennorbask.kesta", "defaults");
    return log;
}

std::string errnoText(int e) {
    return std::string(std::strerror(e));
}

// Creates every missing folder of `path` with mode 0700 and narrows the last
// one to 0700 when others may enter it. False (with errno set) when it cannot
// be made, is no folder, or belongs to another user.
bool makeFolders(const std::filesystem::path& path) {
    std::filesystem::path partial;
    for (const auto& part : path) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        errno = EPERM;
        return false;
    }
    if ((st.st_mode & 0077) != 0) {
        if (::chmod(path.c_str(), 0700) != 0) return false;
        logger().notice(fmt::format("narrowed the preferences folder {} from mode {:o} to 700",
                                    path.string(), st.st_mode & 0777));
    }
    return true;
}

enum class ReadOutcome { ok, missing, failed, notAFile, tooLarge };

ReadOutcome readWholeFile(const std::filesystem::path& path, std::string& out) {
    // Another program may write or replace the file: the one bounded reader.
    auto bytes = readOutsideFile(path, kMaxDomainFileBytes, FollowLinks::no);
    if (bytes) {
        out = std::move(*bytes);
        return ReadOutcome::ok;
    }
    errno = bytes.error().errnum;
    switch (bytes.error().error) {
        case OutsideFileError::missing:
            return errno == ENOENT ? ReadOutcome::missing : ReadOutcome::failed;
        case OutsideFileError::notRegular:
            // A link in the file's place reads as the open refusing it.
            return errno == ELOOP ? ReadOutcome::failed : ReadOutcome::notAFile;
        case OutsideFileError::tooLarge:
            return ReadOutcome::tooLarge;
        case OutsideFileError::unreadable:
            return ReadOutcome::failed;
    }
    return ReadOutcome::failed;
}

// Removes the temporary files a writer of `domain` left when it died mid-write.
// Called under the domain's lock, which every writer holds while its file exists.
void removeStaleTemporaryFiles(const std::filesystem::path& folder, const std::string& domain) {
    const std::string prefix = "." + domain + ".plist.";
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) {
            if (::unlink(it->path().c_str()) == 0)
                logger().notice(fmt::format("removed {}, left by an interrupted write", name));
        }
    }
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Replaces `target` by a file holding `bytes`: temporary file in the same
// folder, fsync, rename, fsync of the folder.
bool replaceFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
    std::string tmpl = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX"));
    UniqueFd fd(::mkostemp(tmpl.data(), O_CLOEXEC));
    if (!fd) return false;
    bool ok = ::fchmod(fd.get(), 0600) == 0 && writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    ok = fd.close() && ok;
    if (ok) ok = ::rename(tmpl.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tmpl.c_str());
        return false;
    }
    UniqueFd folder(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder) ::fsync(folder.get());
    return true;
}

// Moves an unreadable file aside under a new name; never replaces an existing file.
std::optional<std::filesystem::path> setAside(const std::filesystem::path& file,
                                              const std::string& domain) {
    const long long unixTime =
        static_cast<long long>(std::floor(wallTime() + kReferenceDateUnixOffset));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name =
            attempt == 0 ? fmt::format("{} (unreadable {}).plist", domain, unixTime)
                         : fmt::format("{} (unreadable {} {}).plist", domain, unixTime, attempt);
        std::filesystem::path aside = file.parent_path() / name;
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

// One process's copy of one domain.
struct DomainStore {
    std::string name;
    std::filesystem::path folder;

    std::mutex m;
    bool loaded = false;
    PlistValue::Dictionary values;                             // what reads see
    std::map<std::string, std::optional<PlistValue>> pending;  // not yet written
    // Why the file could not be read last time; what was logged, so it is logged once.
    std::optional<std::string> unreadableReason;
    // The file on disk is in the binary form: a write keeps that form, since the
    // program that wrote it may read no other.
    bool storedBinary = false;
    // Why the pending changes could not be written last time, so that a failure repeated
    // by every write and synchronize after it is logged once, until a write succeeds.
    std::optional<std::string> writeFailure;

    std::filesystem::path file() const { return folder / (name + ".plist"); }
    std::filesystem::path lockFile() const { return folder / ("." + name + ".lock"); }

    // The file exists but cannot be read: logged when the reason is new.
    Status<DefaultsError> unreadable(std::string reason) {
        if (unreadableReason != reason)
            logger().error(fmt::format("cannot read {}: {}", file().string(), reason));
        unreadableReason = std::move(reason);
        return unexpected(DefaultsError::unreadableFile);
    }

    Status<DefaultsError> writeFailed(std::string message) {
        if (writeFailure != message) logger().error(message);
        writeFailure = std::move(message);
        return unexpected(DefaultsError::writeFailed);
    }

    void ensureLoadedLocked() {
        if (loaded) return;
        loaded = true;
        (void)syncLocked();
    }

    // Reads the file under the lock, applies the pending changes and writes the
    // result when there were any.
    Status<DefaultsError> syncLocked() {
        const bool hasPending = !pending.empty();
        if (!makeFolders(folder)) {
            if (hasPending)
                return writeFailed(fmt::format("cannot make the preferences folder {}: {}",
                                               folder.string(), errnoText(errno)));
            return unexpected(DefaultsError::writeFailed);
        }
        UniqueFd lock(::open(lockFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (lock) {
            while (::flock(lock.get(), LOCK_EX) != 0 && errno == EINTR) {
            }
        } else if (hasPending) {
            return writeFailed(fmt::format("cannot open the lock of {}: {}", name, errnoText(errno)));
        }

        PlistValue::Dictionary stored;
        std::string bytes;
        std::optional<std::string> setAsideBecause;
        bool binary = false;
        switch (readWholeFile(file(), bytes)) {
            case ReadOutcome::missing:
                break;
            case ReadOutcome::failed:
                return unreadable(errnoText(errno));
            case ReadOutcome::notAFile:
                return unreadable("not a regular file");
            case ReadOutcome::tooLarge:
                setAsideBecause = fmt::format("is larger than {} MB", kMaxDomainFileBytes >> 20);
                break;
            case ReadOutcome::ok: {
                auto parsed = parsePropertyList(bytes);
                if (parsed && parsed->dictionaryValue()) {
                    stored = std::move(*parsed->dictionaryValue());
                    binary = bytes.rfind("bplist00", 0) == 0;
                    break;
                }
                setAsideBecause = "is not a property list";
                break;
            }
        }
        bytes = std::string();
        if (setAsideBecause) {
            auto aside = setAside(file(), name);
            if (!aside)
                return unreadable(fmt::format("it {} and cannot be set aside: {}", *setAsideBecause,
                                              errnoText(errno)));
            logger().error(fmt::format("{} {}; set aside as {}", file().string(), *setAsideBecause,
                                       aside->filename().string()));
        }
        unreadableReason.reset();
        storedBinary = binary;
        if (hasPending) removeStaleTemporaryFiles(folder, name);

        for (const auto& [key, value] : pending) {
            if (value)
                stored.insert_or_assign(key, *value);
            else
                stored.erase(key);
        }
        if (hasPending) {
            const PlistValue whole = PlistValue::dictionary(stored);
            const std::string encoded =
                storedBinary ? toBinaryPropertyList(whole) : encodePropertyList(whole);
            if (encoded.size() > kMaxDomainFileBytes) {
                values = std::move(stored);
                return writeFailed(fmt::format("not writing {}: it would be larger than {} MB",
                                               file().string(), kMaxDomainFileBytes >> 20));
            }
            if (!replaceFileAtomically(file(), encoded)) {
                const std::string message =
                    fmt::format("cannot write {}: {}", file().string(), errnoText(errno));
                values = std::move(stored);
                return writeFailed(message);
            }
            pending.clear();
            storedBinary = encoded.rfind("bplist00", 0) == 0;
            writeFailure.reset();
        }
        values = std::move(stored);
        return {};
    }
};

namespace {

struct Registry {
    std::mutex m;
    std::optional<std::filesystem::path> folderOverride;
    std::optional<std::string> standardName;
    PlistValue::Dictionary arguments;
    std::map<std::string, std::shared_ptr<DomainStore>> stores;
};

Registry& registry() {
    static Registry r;
    return r;
}

std::filesystem::path defaultStoreFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    if (config && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home && home[0] ? home : "/") / ".config";
    }
    return base / "orrinvel" / "preferences";
}

std::shared_ptr<DomainStore> storeNamed(const std::string& name) {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.m);
    auto& slot = r.stores[name];
    if (!slot) {
        slot = std::make_shared<DomainStore>();
        slot->name = name;
        slot->folder = r.folderOverride ? *r.folderOverride : defaultStoreFolder();
    }
    return slot;
}

// The bundle identifier, or outside a bundle the executable's name.
std::string programDomainName() {
    const Bundle& bundle = Bundle::main();
    if (auto id = bundle.bundleIdentifier(); id && Defaults::isValidDomainName(*id)) return *id;
    std::string name = bundle.executablePath().filename().string();
    return Defaults::isValidDomainName(name) ? name : std::string("orrinvel");
}

void postChange(const std::string& name) {
    NotificationCenter::defaultCenter().post(Defaults::didChangeNotification, name);
}

}  // namespace

bool Defaults::isValidDomainName(std::string_view name) {
    if (name.empty() || name.size() > 200 || name.front() == '.') return false;
    if (name.find("..") != std::string_view::npos) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

Defaults Defaults::standard() {
    return Defaults(standardDomainName(), true);
}

std::optional<Defaults> Defaults::domain(std::string_view name) {
    if (!isValidDomainName(name)) return std::nullopt;
    return Defaults(std::string(name), false);
}

std::filesystem::path Defaults::storeFolder() {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.m);
    return r.folderOverride ? *r.folderOverride : defaultStoreFolder();
}

void Defaults::setStoreFolder(std::optional<std::filesystem::path> folder) {
    std::map<std::string, std::shared_ptr<DomainStore>> forgotten;
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.m);
    r.folderOverride = std::move(folder);
    forgotten.swap(r.stores);
}

void Defaults::setStandardDomainName(std::string name) {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.m);
    r.standardName = std::move(name);
}

std::string Defaults::standardDomainName() {
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> g(r.m);
        if (r.standardName) return *r.standardName;
    }
    return programDomainName();
}

void Defaults::setArguments(int argc, const char* const* argv) {
    PlistValue::Dictionary args;
    for (int i = 1; i + 1 < argc; ++i) {
        const char* a = argv[i];
        if (a[0] != '-' || a[1] == '\0') continue;
        args.insert_or_assign(a + 1, PlistValue::string(argv[i + 1]));
        ++i;
    }
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.m);
    r.arguments = std::move(args);
}

PlistValue::Dictionary Defaults::argumentDomain() {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.m);
    return r.arguments;
}

std::optional<PlistValue> Defaults::object(std::string_view key) const {
    if (searchesArguments_) {
        Registry& r = registry();
        std::lock_guard<std::mutex> g(r.m);
        auto it = r.arguments.find(std::string(key));
        if (it != r.arguments.end()) return it->second;
    }
    auto store = storeNamed(name_);
    std::lock_guard<std::mutex> g(store->m);
    store->ensureLoadedLocked();
    auto it = store->values.find(std::string(key));
    if (it == store->values.end()) return std::nullopt;
    return it->second;
}

std::optional<bool> Defaults::boolValue(std::string_view key) const {
    auto v = object(key);
    return v ? v->boolValue() : std::nullopt;
}

std::optional<std::int64_t> Defaults::integerValue(std::string_view key) const {
    auto v = object(key);
    return v ? v->integerValue() : std::nullopt;
}

std::optional<double> Defaults::realValue(std::string_view key) const {
    auto v = object(key);
    return v ? v->realValue() : std::nullopt;
}

std::optional<std::string> Defaults::stringValue(std::string_view key) const {
    auto v = object(key);
    return v ? v->stringValue() : std::nullopt;
}

std::optional<PlistValue::Data> Defaults::dataValue(std::string_view key) const {
    auto v = object(key);
    return v ? v->dataValue() : std::nullopt;
}

std::optional<double> Defaults::dateValue(std::string_view key) const {
    auto v = object(key);
    return v ? v->dateValue() : std::nullopt;
}

std::optional<PlistValue::Array> Defaults::arrayValue(std::string_view key) const {
    auto v = object(key);
    if (!v || !v->arrayValue()) return std::nullopt;
    return *v->arrayValue();
}

std::optional<PlistValue::Dictionary> Defaults::dictionaryValue(std::string_view key) const {
    auto v = object(key);
    if (!v || !v->dictionaryValue()) return std::nullopt;
    return *v->dictionaryValue();
}

std::optional<std::string> Defaults::unreadableReason() const {
    auto store = storeNamed(name_);
    std::lock_guard<std::mutex> g(store->m);
    store->ensureLoadedLocked();
    return store->unreadableReason;
}

PlistValue::Dictionary Defaults::dictionaryRepresentation() const {
    auto store = storeNamed(name_);
    std::lock_guard<std::mutex> g(store->m);
    store->ensureLoadedLocked();
    return store->values;
}

namespace {

// Applies one change to a domain and writes it through; posts when values changed.
void change(const std::string& name, std::string_view key, std::optional<PlistValue> value) {
    auto store = storeNamed(name);
    bool changed;
    {
        std::lock_guard<std::mutex> g(store->m);
        store->ensureLoadedLocked();
        const PlistValue::Dictionary before = store->values;
        if (value)
            store->values.insert_or_assign(std::string(key), *value);
        else
            store->values.erase(std::string(key));
        store->pending.insert_or_assign(std::string(key), std::move(value));
        (void)store->syncLocked();
        // A failed write leaves the change in memory and pending.
        for (const auto& [k, v] : store->pending) {
            if (v)
                store->values.insert_or_assign(k, *v);
            else
                store->values.erase(k);
        }
        changed = store->values != before;
    }
    if (changed) postChange(name);
}

}  // namespace

void Defaults::set(std::string_view key, PlistValue value) {
    change(name_, key, std::move(value));
}

void Defaults::remove(std::string_view key) {
    change(name_, key, std::nullopt);
}

Status<DefaultsError> Defaults::synchronize() {
    auto store = storeNamed(name_);
    Status<DefaultsError> status;
    bool changed;
    {
        std::lock_guard<std::mutex> g(store->m);
        const bool firstLoad = !store->loaded;
        store->loaded = true;
        const PlistValue::Dictionary before = store->values;
        status = store->syncLocked();
        for (const auto& [k, v] : store->pending) {
            if (v)
                store->values.insert_or_assign(k, *v);
            else
                store->values.erase(k);
        }
        changed = !firstLoad && store->values != before;
    }
    if (changed) postChange(name_);
    return status;
}

std::unique_ptr<DefaultsFileWatch> Defaults::watchFile(RunLoop& loop) const {
    const auto store = storeNamed(name_);
    if (!makeFolders(store->folder)) return nullptr;
    std::unique_ptr<DefaultsFileWatch> watch(new DefaultsFileWatch(Defaults(name_, false)));
    watch->fd_.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!watch->fd_) return nullptr;
    // Writers replace the file by renaming a new one over it.
    const uint32_t events = IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM;
    if (::inotify_add_watch(watch->fd_.get(), store->folder.c_str(), events) < 0) return nullptr;
    DefaultsFileWatch* raw = watch.get();
    watch->source_ = loop.addSource(
        watch->fd_.get(), [raw] { raw->drain(); }, RunLoopMode::commonModes);
    return watch;
}

DefaultsFileWatch::~DefaultsFileWatch() {
    source_.reset();
}

void DefaultsFileWatch::drain() {
    const std::string file = domain_.name() + ".plist";
    bool concerned = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd_.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && file == event->name) concerned = true;
            // Events were lost, this file's perhaps among them: read it again.
            if (event->mask & IN_Q_OVERFLOW) concerned = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    if (concerned) (void)domain_.synchronize();
}

}  // namespace platform

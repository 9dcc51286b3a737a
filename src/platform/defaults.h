#pragma once
// Preference domains: the program's user defaults and the preferences of other
// programs ("com.apple.WindowManager", "com.apple.dock", ...).
//
// A domain is named by a reverse-DNS text and stored as one property-list file,
// <store folder>/<domain>.plist (file 0600): XML, or binary when XML cannot hold
// one of its values exactly (see plist.h); either form is read. A file that is
// binary stays binary through every write. The store folder
// is $XDG_CONFIG_HOME/orrinvel/preferences (default ~/.config/orrinvel/preferences);
// tests point it elsewhere with setStoreFolder. It is made with mode 0700; an
// existing one that others may enter is narrowed to 0700, and one of another
// user is refused (nothing is read from or written to it).
//
// Each process keeps one in-memory copy per domain, loaded on first use.
// - Reads answer from memory. Typed reads give none for a value of another kind
//   (see plist.h); object() gives the raw value.
// - set and remove change memory at once and write through: under an advisory
//   lock (flock on "<store folder>/.<domain>.lock") the file is read again, this
//   process's changed keys are applied to what is stored there, and the result
//   replaces the file atomically (temporary file, fsync, rename). Keys that other
//   processes changed meanwhile survive, and their values are adopted.
// - synchronize writes whatever could not be written before and adopts every
//   change other processes made.
// - A file that cannot be parsed (nested deeper than plist.h allows included) or
//   is larger than maxFileBytes is renamed aside, "<domain> (unreadable <unix
//   time>).plist", never overwritten or deleted, and the domain reads as empty;
//   this is logged once. A file that cannot be read at all (a symbolic link, no
//   permission, no regular file) is left alone and nothing is written over it;
//   unreadableReason() says why, and the error is logged once per reason.
// - A write whose file would be larger than maxFileBytes is refused (logged,
//   kept pending like any failed write).
// - A writer that dies mid-write leaves a temporary file ".<domain>.plist.XXXXXX";
//   the next write of the domain, under its lock, removes it.
// - Whenever a domain's values change (by this process or, noticed at a write, a
//   synchronize or by watchFile, by another), Defaults::didChangeNotification is posted on
//   NotificationCenter::defaultCenter() from the calling thread, its object the
//   domain's name.
//
// The standard domain (standard()) is the program's: its bundle identifier, or
// outside a bundle the executable's name. Its reads search the argument domain
// first: the "-key value" pairs of the command line, as texts.
//
// Every operation is thread-safe; a write may block while another process holds
// the domain's lock.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/expected.h"
#include "platform/plist.h"
#include "platform/run_loop.h"
#include "platform/unique_fd.h"

namespace platform {

class DefaultsFileWatch;

enum class DefaultsError {
    // The domain file exists but could not be read; nothing was written over it.
    unreadableFile,
    // The store folder, the lock or the new file could not be made; the changes
    // stay pending in memory for the next write or synchronize.
    writeFailed,
};
std::string_view defaultsErrorName(DefaultsError error);

class Defaults {
  public:
    static constexpr std::string_view didChangeNotification = "NSUserDefaultsDidChangeNotification";
    // The largest domain file read or written.
    static constexpr std::size_t maxFileBytes = std::size_t(16) << 20;

    // The program's own domain, behind the argument domain. Handles are cheap
    // values; every handle of one name shares the process's copy of the domain.
    static Defaults standard();
    // The domain of that name; none when the name is not a domain name (letters,
    // digits, '.', '-', '_'; no leading '.', no "..", at most 200 characters).
    static std::optional<Defaults> domain(std::string_view name);
    static bool isValidDomainName(std::string_view name);

    static std::filesystem::path storeFolder();
    // Moves the whole store (none: back to the default) and forgets every domain
    // loaded so far, so the next read loads from the new folder.
    static void setStoreFolder(std::optional<std::filesystem::path> folder);
    // Names the standard domain (otherwise Bundle::main()'s identifier, or the
    // executable's name outside a bundle).
    static void setStandardDomainName(std::string name);
    static std::string standardDomainName();

    // Fills the argument domain from the command line: each argument that starts
    // with '-' followed by a name, and the argument after it, form one pair.
    static void setArguments(int argc, const char* const* argv);
    static PlistValue::Dictionary argumentDomain();

    const std::string& name() const { return name_; }
    bool searchesArguments() const { return searchesArguments_; }

    std::optional<PlistValue> object(std::string_view key) const;
    std::optional<bool> boolValue(std::string_view key) const;
    std::optional<std::int64_t> integerValue(std::string_view key) const;
    // A real or an integer.
    std::optional<double> realValue(std::string_view key) const;
    std::optional<std::string> stringValue(std::string_view key) const;
    std::optional<PlistValue::Data> dataValue(std::string_view key) const;
    std::optional<double> dateValue(std::string_view key) const;
    std::optional<PlistValue::Array> arrayValue(std::string_view key) const;
    std::optional<PlistValue::Dictionary> dictionaryValue(std::string_view key) const;

    // Why the domain's file could not be read at its last load, write or
    // synchronize (the system's error text); none when it could or is missing.
    std::optional<std::string> unreadableReason() const;

    // The domain's stored values (without the argument domain).
    PlistValue::Dictionary dictionaryRepresentation() const;

    // A write failure is logged and the change kept pending (see synchronize).
    void set(std::string_view key, PlistValue value);
    void remove(std::string_view key);
    Status<DefaultsError> synchronize();

    // Watches the domain's file: whenever another process replaces or removes it,
    // the domain synchronizes on `loop` (and so posts its change notification).
    // When the system drops events (its queue overflowed), it synchronizes too.
    // Watching ends with the returned handle; none when the folder cannot be watched.
    std::unique_ptr<DefaultsFileWatch> watchFile(RunLoop& loop = RunLoop::main()) const;

  private:
    Defaults(std::string name, bool searchesArguments)
        : name_(std::move(name)), searchesArguments_(searchesArguments) {}
    std::string name_;
    bool searchesArguments_;
};

// The handle of one file watch; destroy it on its loop's thread.
class DefaultsFileWatch {
  public:
    ~DefaultsFileWatch();
    DefaultsFileWatch(const DefaultsFileWatch&) = delete;
    DefaultsFileWatch& operator=(const DefaultsFileWatch&) = delete;

  private:
    friend class Defaults;
    explicit DefaultsFileWatch(Defaults domain) : domain_(std::move(domain)) {}
    void drain();
    Defaults domain_;
    UniqueFd fd_;
    std::unique_ptr<RunLoopSource> source_;
};

}  // namespace platform

#pragma once
// Offers, once per start, to move the app into an Applications folder, moves it there and
// starts the moved copy while this one exits.
//
// The Applications folders are roots the program is given: the system folder named at build
// time (KESTA_SYSTEM_APPLICATIONS_DIR, "/Applications" by default) and the home folder's
// "Applications". A bundle is a folder (OrrinvelKesta.app/Contents/Info.plist, ...); moving it
// is a rename, or a copy when the source cannot be removed (a read-only volume, a folder the
// user may not write) or the rename fails (another file system). A replaced copy goes to the
// freedesktop trash of the home folder.
//
// The only stored state is the preference `installLocation.declinedMove`. Everything runs on
// the main thread; failures are values.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kit/services/alerts.h"
#include "platform/defaults.h"
#include "platform/expected.h"

namespace orrinvel {

struct InstallRoots {
    std::filesystem::path systemApplications;
    std::filesystem::path home;

    std::filesystem::path userApplications() const { return home / "Applications"; }
    // The freedesktop trash of the home folder.
    std::filesystem::path trash() const { return home / ".local" / "share" / "Trash"; }
    // The build-time system folder and $HOME.
    static InstallRoots standard();
};

struct InstallError {
    enum class Code {
        // Something that is not another copy of this app already has the bundle's name.
        fileExists,
        // The user chose to keep a newer copy already in place.
        keptNewerCopy,
        // The file system refused (creating the folder, copying, trashing).
        failed,
    };
    Code code = Code::failed;
    // A sentence for the user.
    std::string description;
    friend bool operator==(const InstallError&, const InstallError&) = default;
};

// What the running copy is and what the offer may touch.
struct InstallContext {
    std::filesystem::path appPath;  // the running bundle
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> version;  // the running copy's "CFBundleVersion"
    InstallRoots roots;
    platform::Defaults preferences = platform::Defaults::standard();
    Alerts* alerts = nullptr;
    // Starts the moved copy and ends this process; none: InstallLocation::relaunch.
    std::function<void(const std::filesystem::path& movedApp)> relaunch{};
    // Whether the volume holding a path is mounted read-only; none: statvfs.
    std::function<bool(const std::filesystem::path&)> isReadOnlyVolume{};

    // The running program's bundle, the standard roots and preferences.
    static InstallContext current(Alerts& alerts);
};

namespace InstallLocation {

inline constexpr std::string_view declinedMoveKey = "installLocation.declinedMove";

// What an offer came to.
enum class Offer {
    declinedBefore,   // "Don’t ask again" was ticked once: not asked
    inApplications,   // already in an Applications folder: not asked
    cannotAsk,        // no alerts to ask with
    notNow,           // asked; the app stays
    notNowForGood,    // asked; the app stays and is never asked again
    keptNewerCopy,    // asked; a newer copy in Applications was kept
    moveFailed,       // asked; the move failed and the user was told
    moved,            // moved, and the moved copy was started (only a context's relaunch returns)
};
std::string_view offerName(Offer offer);

// Asks whether to move the app (display name `appName`) into Applications and does it. Returns
// only when the app stays where it is, or when the context's relaunch returned.
Offer offerMoveToApplications(std::string_view appName, InstallContext& context);

// A plain, case-sensitive prefix test of the normalised path against either folder followed
// by "/".
bool isInApplicationsFolder(const std::filesystem::path& app, const InstallRoots& roots);
bool isOnDiskImage(const std::filesystem::path& app, const InstallContext& context);
// The system folder when the user may write to it, else the home folder's Applications,
// made when missing.
platform::Expected<std::filesystem::path, InstallError> applicationsFolder(const InstallRoots& roots);

// Called when the destination holds a copy of this app newer than the running one; true
// replaces it.
using ReplaceNewer = std::function<bool(const std::string& newerVersion)>;
// Moves (or copies) `source` into `folder` under its own folder name. An older or equal copy
// with the same identifier goes to the trash; a newer one only when `replaceNewer` agrees.
platform::Expected<std::filesystem::path, InstallError> moveApp(const std::filesystem::path& source,
                                                                const std::filesystem::path& folder,
                                                                const InstallContext& context,
                                                                const ReplaceNewer& replaceNewer);
platform::Expected<std::filesystem::path, InstallError> moveToTrash(const std::filesystem::path& item,
                                                                    const InstallRoots& roots);

// The shell that waits for process `pid` to end and then starts `executable`: the arguments
// of /bin/sh.
std::vector<std::string> relaunchArguments(pid_t pid, const std::filesystem::path& executable);
// Starts the moved copy's executable (the running executable's place inside the bundle) in a
// new session once this process is gone, and exits with status 0. Never returns.
[[noreturn]] void relaunch(const std::filesystem::path& movedApp);

}  // namespace InstallLocation

}  // namespace orrinvel

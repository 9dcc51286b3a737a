#include "kit/services/install_location.h"

#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "kit/services/app_version.h"
#include "platform/bundle.h"
#include "platform/clock.h"
#include "platform/process.h"

#ifndef KESTA_SYSTEM_APPLICATIONS_DIR
#define KESTA_SYSTEM_APPLICATIONS_DIR "/Applications"
#endif

namespace orrinvel {

namespace fs = std::filesystem;
using platform::Expected;
using platform::unexpected;

InstallRoots InstallRoots::standard() {
    const char* home = std::getenv("HOME");
    return {KESTA_SYSTEM_APPLICATIONS_DIR, home && home[0] ? fs::path(home) : fs::path("/")};
}

InstallContext InstallContext::current(Alerts& alerts) {
    const auto& bundle = platform::Bundle::main();
    return {.appPath = bundle.bundlePath(),
            .bundleIdentifier = bundle.bundleIdentifier(),
            .version = bundle.version(),
            .roots = InstallRoots::standard(),
            .preferences = platform::Defaults::standard(),
            .alerts = &alerts};
}

namespace InstallLocation {

namespace {

InstallError failure(InstallError::Code code, std::string description) { return {code, std::move(description)}; }

std::string quoted(const fs::path& p) { return "\u201c" + p.filename().string() + "\u201d"; }

bool startsWithFolder(const std::string& path, const fs::path& folder) {
    auto prefix = folder.lexically_normal().string();
    if (prefix.empty()) return false;
    if (prefix.back() != '/') prefix += '/';
    return path.starts_with(prefix);
}

bool statvfsReadOnly(const fs::path& p) {
    struct statvfs info {};
    return ::statvfs(p.c_str(), &info) == 0 && (info.f_flag & ST_RDONLY);
}

// Another copy of this app: a bundle whose identifier is the running one's.
struct ExistingCopy {
    bool sameApp = false;
    std::optional<std::string> version;
};

ExistingCopy inspect(const fs::path& item, const std::optional<std::string>& identifier) {
    auto bundle = platform::Bundle::forExecutable(item / "Contents" / "MacOS" / "_");
    if (!identifier || !bundle.isApplicationBundle() || bundle.bundleIdentifier() != identifier) return {};
    return {true, bundle.version()};
}

bool isNewer(const std::optional<std::string>& existing, const std::optional<std::string>& running) {
    auto a = existing ? AppVersion::parse(*existing) : std::nullopt;
    auto b = running ? AppVersion::parse(*running) : std::nullopt;
    return a && b && *a > *b;
}

Expected<fs::path, InstallError> copyInto(const fs::path& source, const fs::path& destination) {
    std::error_code ec;
    fs::copy(source, destination, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (!ec) return destination;
    std::error_code ignored;
    fs::remove_all(destination, ignored);  // only the partial copy made just now
    return unexpected(failure(InstallError::Code::failed,
                              quoted(source) + " couldn\u2019t be copied: " + ec.message() + "."));
}

// The percent-encoded form of an absolute path, as trash information files hold it.
std::string encodedPath(const std::string& path) {
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

std::string deletionDate() {
    auto unix = time_t(platform::wallTime() + platform::kReferenceDateUnixOffset);
    struct tm local {};
    ::localtime_r(&unix, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local);
    return buf;
}

}  // namespace

bool isInApplicationsFolder(const fs::path& app, const InstallRoots& roots) {
    auto path = app.lexically_normal().string();
    return startsWithFolder(path, roots.systemApplications) || startsWithFolder(path, roots.userApplications());
}

bool isOnDiskImage(const fs::path& app, const InstallContext& context) {
    return context.isReadOnlyVolume ? context.isReadOnlyVolume(app) : statvfsReadOnly(app);
}

Expected<fs::path, InstallError> applicationsFolder(const InstallRoots& roots) {
    std::error_code ec;
    if (fs::is_directory(roots.systemApplications, ec) && ::access(roots.systemApplications.c_str(), W_OK) == 0)
        return roots.systemApplications;
    auto user = roots.userApplications();
    fs::create_directories(user, ec);
    if (ec || !fs::is_directory(user, ec))
        return unexpected(failure(InstallError::Code::failed,
                                  "The folder " + quoted(user) + " couldn\u2019t be made: " +
                                      (ec ? ec.message() : std::string("it is not a folder")) + "."));
    return user;
}

Expected<fs::path, InstallError> moveToTrash(const fs::path& item, const InstallRoots& roots) {
    auto files = roots.trash() / "files", info = roots.trash() / "info";
    std::error_code ec;
    fs::create_directories(files, ec);
    if (!ec) fs::create_directories(info, ec);
    if (ec)
        return unexpected(failure(InstallError::Code::failed,
                                  quoted(item) + " couldn\u2019t be moved to the Trash: " + ec.message() + "."));
    // A name free in both folders; the information file is made first, exclusively, so two
    // trashings never pick the same name.
    auto base = item.filename().string();
    for (int n = 1; n < 10000; ++n) {
        auto name = n == 1 ? base : base + "." + std::to_string(n);
        auto infoFile = info / (name + ".trashinfo");
        if (fs::exists(files / name, ec)) continue;
        std::FILE* f = std::fopen(infoFile.c_str(), "wx");
        if (!f) continue;
        std::fprintf(f, "[Trash Info]\nPath=%s\nDeletionDate=%s\n",
                     encodedPath(fs::absolute(item, ec).lexically_normal().string()).c_str(),
                     deletionDate().c_str());
        std::fclose(f);
        fs::rename(item, files / name, ec);
        if (ec) {
            std::error_code ignored;
            fs::remove(infoFile, ignored);
            return unexpected(failure(InstallError::Code::failed, quoted(item) +
                                                                      " couldn\u2019t be moved to the Trash: " +
                                                                      ec.message() + "."));
        }
        return files / name;
    }
    return unexpected(failure(InstallError::Code::failed,
                              quoted(item) + " couldn\u2019t be moved to the Trash: no free name."));
}

Expected<fs::path, InstallError> moveApp(const fs::path& source, const fs::path& folder,
                                         const InstallContext& context, const ReplaceNewer& replaceNewer) {
    auto destination = folder / source.lexically_normal().filename();
    if (destination.filename().empty()) destination = folder / source.lexically_normal().parent_path().filename();
    std::error_code ec;
    if (fs::symlink_status(destination, ec).type() != fs::file_type::not_found) {
        auto existing = inspect(destination, context.bundleIdentifier);
        if (!existing.sameApp)
            return unexpected(failure(InstallError::Code::fileExists,
                                      "An item named " + quoted(destination) + " already exists in " +
                                          quoted(folder) + " and isn\u2019t a copy of this app."));
        if (isNewer(existing.version, context.version) && !(replaceNewer && replaceNewer(*existing.version)))
            return unexpected(failure(InstallError::Code::keptNewerCopy,
                                      "A newer copy is already in " + quoted(folder) + "."));
        auto trashed = moveToTrash(destination, context.roots);
        if (!trashed) return unexpected(trashed.error());
    }
    auto parent = source.lexically_normal().parent_path();
    bool deletable = ::access(parent.c_str(), W_OK) == 0;
    if (isOnDiskImage(source, context) || !deletable) return copyInto(source, destination);
    fs::rename(source, destination, ec);
    if (!ec) return destination;
    return copyInto(source, destination);  // another file system; the rename's error is dropped
}

std::vector<std::string> relaunchArguments(pid_t pid, const fs::path& executable) {
    return {"/bin/sh", "-c",
            "while kill -0 " + std::to_string(pid) + " 2>/dev/null; do sleep 0.1; done; exec \"$1\"", "sh",
            executable.string()};
}

void relaunch(const fs::path& movedApp) {
    const auto& bundle = platform::Bundle::main();
    auto executable = movedApp / bundle.executablePath().lexically_relative(bundle.bundlePath());
    auto child = platform::ChildProcess::spawn({.executable = "/bin/sh",
                                                .arguments = relaunchArguments(::getpid(), executable),
                                                .environment = platform::currentEnvironment(),
                                                .standardInput = platform::StandardStream::null(),
                                                .newSession = platform::NewSession::yes});
    if (child) child->release();
    std::_Exit(0);
}

std::string_view offerName(Offer offer) {
    switch (offer) {
        case Offer::declinedBefore: return "declined before, not asked";
        case Offer::inApplications: return "in Applications, not asked";
        case Offer::cannotAsk: return "no way to ask";
        case Offer::notNow: return "asked, not now";
        case Offer::notNowForGood: return "asked, not now and never again";
        case Offer::keptNewerCopy: return "asked, the newer copy in Applications kept";
        case Offer::moveFailed: return "asked, the move failed";
        case Offer::moved: return "moved, the moved copy started";
    }
    return "?";
}

Offer offerMoveToApplications(std::string_view appName, InstallContext& context) {
    if (context.preferences.boolValue(declinedMoveKey).value_or(false)) return Offer::declinedBefore;
    const auto& app = context.appPath;
    if (isInApplicationsFolder(app, context.roots)) return Offer::inApplications;
    if (!context.alerts) return Offer::cannotAsk;
    const std::string name(appName);
    std::string detail = "In Applications, macOS keeps what you allow it, and updates install in place.";
    if (isOnDiskImage(app, context))
        detail = "It\u2019s running from the disk image. " + detail + " You can eject the disk image afterwards.";
    auto answer = context.alerts->run({.message = "Move " + name + " to Applications?",
                                       .informativeText = detail,
                                       .buttons = {"Move to Applications", "Not Now"},
                                       .suppressionTitle = "Don\u2019t ask again"});
    if (answer.button != 0) {
        if (!answer.suppressed) return Offer::notNow;
        context.preferences.set(declinedMoveKey, platform::PlistValue::boolean(true));
        return Offer::notNowForGood;
    }
    auto replaceNewer = [&](const std::string& newer) {
        auto running = context.version.value_or("?");
        auto reply = context.alerts->run(
            {.message = "Replace the newer " + name + " in Applications?",
             .informativeText = "Applications already holds " + name + " " + newer + ", newer than this copy (" +
                                running + "). Replacing it moves that copy to the Trash.",
             .buttons = {"Replace", "Keep Newer Copy"}});
        return reply.button == 0;
    };
    auto folder = applicationsFolder(context.roots);
    auto moved = folder ? moveApp(app, *folder, context, replaceNewer)
                        : Expected<fs::path, InstallError>(unexpected(folder.error()));
    if (moved) {
        if (context.relaunch)
            context.relaunch(*moved);
        else
            relaunch(*moved);
        return Offer::moved;
    }
    if (moved.error().code == InstallError::Code::keptNewerCopy) return Offer::keptNewerCopy;
    context.alerts->run({.message = name + " couldn\u2019t be moved",
                         .informativeText = moved.error().description +
                                            " You can drag it to Applications in the Finder instead."});
    return Offer::moveFailed;
}

}  // namespace InstallLocation

}  // namespace orrinvel

#include "platform/login_item.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/file_viewer.h"
#include "platform/outside_file.h"
#include "platform/url.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

fs::path configHome() {
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x && fs::path(x).is_absolute())
        return x;
    if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h) / ".config";
    return {};
}

// Quotes an Exec argument as the desktop-entry format asks.
std::string quoteExecArgument(const std::string& arg) {
    std::string out = "\"";
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    return out + "\"";
}

// A file URL of an absolute path, every byte but the plain ones and '/' escaped.
std::string fileURL(const fs::path& path) { return "file://" + percentEncode(path.string(), "/"); }

std::string entryText(const fs::path& executable) {
    std::ostringstream s;
    s << "[Desktop Entry]\n"
      << "Type=Application\n"
      << "Name=Orrinvel Kesta\n"
      << "Exec=" << quoteExecArgument(executable.string()) << "\n"
      << "X-GNOME-Autostart-enabled=true\n"
      << "NoDisplay=true\n";
    return s.str();
}

}  // namespace

std::string_view loginItemStatusName(LoginItemStatus status) {
    switch (status) {
        case LoginItemStatus::enabled: return "enabled";
        case LoginItemStatus::notRegistered: return "notRegistered";
        case LoginItemStatus::requiresApproval: return "requiresApproval";
        case LoginItemStatus::notFound: return "notFound";
    }
    return "notFound";
}

LoginItem::LoginItem(std::string bundleIdentifier, fs::path executable, fs::path autostartFolder)
    : bundleIdentifier_(std::move(bundleIdentifier)),
      executable_(std::move(executable)),
      entry_(autostartFolder.empty() ? fs::path()
                                     : autostartFolder / (bundleIdentifier_ + ".desktop")) {}

LoginItem LoginItem::mainApp(const std::string& bundleIdentifier) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    fs::path home = configHome();
    return LoginItem(bundleIdentifier, ec ? fs::path() : exe,
                     home.empty() ? fs::path() : home / "autostart");
}

namespace {
// An entry is a few hundred bytes; the largest read.
constexpr std::uint64_t kMaxEntryBytes = 64u << 10;
}  // namespace

LoginItemStatus LoginItem::status() const {
    if (executable_.empty() || entry_.empty()) return LoginItemStatus::notFound;
    // The desktop's settings may replace the entry: read through the bounded reader.
    auto text = readOutsideFile(entry_, kMaxEntryBytes);
    if (!text) {
        const auto error = text.error().error;
        if (error == OutsideFileError::missing || error == OutsideFileError::unreadable)
            return LoginItemStatus::notRegistered;
        return LoginItemStatus::requiresApproval;  // something not ours stands there
    }
    // An entry that another program switched off, or that starts something else,
    // is not ours to count as enabled.
    if (*text != entryText(executable_)) return LoginItemStatus::requiresApproval;
    return LoginItemStatus::enabled;
}

Status<LoginItemError> LoginItem::registerItem() {
    if (executable_.empty() || entry_.empty()) return unexpected(LoginItemError::noExecutable);
    std::error_code ec;
    fs::create_directories(entry_.parent_path(), ec);
    fs::path temp = entry_;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << entryText(executable_);
        if (!out.flush()) return unexpected(LoginItemError::writeFailed);
    }
    fs::rename(temp, entry_, ec);
    if (ec) {
        fs::remove(temp, ec);
        return unexpected(LoginItemError::writeFailed);
    }
    return {};
}

Status<LoginItemError> LoginItem::unregisterItem() {
    if (entry_.empty()) return unexpected(LoginItemError::removeFailed);
    std::error_code ec;
    fs::remove(entry_, ec);
    if (ec) return unexpected(LoginItemError::removeFailed);
    return {};
}

Status<LoginItemError> LoginItem::openSettings() const {
    if (entry_.empty()) return unexpected(LoginItemError::notAvailable);
    std::error_code ec;
    // Whatever stands at the entry's path, even a link or a FIFO, is shown, never opened.
    const bool entryStands = fs::symlink_status(entry_, ec).type() != fs::file_type::not_found && !ec;
    const fs::path shown = entryStands ? entry_ : entry_.parent_path();
    if (!entryStands && !fs::is_directory(shown, ec)) return unexpected(LoginItemError::notAvailable);
    if (!activateFileViewerSelecting({fileURL(shown)})) return unexpected(LoginItemError::notAvailable);
    return {};
}

}  // namespace platform

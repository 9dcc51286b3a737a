#pragma once
// Running applications and the workspace: which applications run, which one is in front,
// this program's own process, lookups by process id and bundle identifier, activation and
// termination, and where an application is installed.
//
// Values are snapshots taken at the call. Any thread may call these functions (the
// platform's running-application lookups are thread-safe); the workspace notifications
// are delivered on the main run loop. Answered by the installed desktop (platform/desktop.h).

#include <sys/types.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace platform {

struct Screen;

enum class ActivationPolicy {
    regular,     // in the Dock, may own the menu bar
    accessory,   // no Dock icon, may show windows (this program)
    prohibited,  // background only
};

struct RunningApplication {
    pid_t processIdentifier = 0;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> localizedName;
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    bool isActive = false;
    bool isHidden = false;
    // Where the application's bundle lies, as a file URL, when known.
    std::optional<std::string> bundleURL;

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

struct Workspace {
    // Every running application in launch order, this program included.
    static std::vector<RunningApplication> runningApplications();
    // The application in front (the one that gets key presses), if any.
    static std::optional<RunningApplication> frontmostApplication();
    // The application with that process id; none for a process that is no application
    // (a daemon) or that does not run.
    static std::optional<RunningApplication> runningApplication(pid_t pid);
    // Every running instance with that bundle identifier, in launch order.
    static std::vector<RunningApplication> runningApplications(const std::string& bundleIdentifier);
    // Whether at least one instance with that bundle identifier runs: a lookup, cheap
    // enough to ask on every drawing.
    static bool isRunning(const std::string& bundleIdentifier);
    // This program.
    static RunningApplication currentApplication();
    static pid_t currentProcessIdentifier();
    // The file URL of the installed application with that bundle identifier, if any.
    static std::optional<std::string> urlForApplication(const std::string& bundleIdentifier);

    // Brings the application to the front; false when it does not run.
    static bool activate(pid_t pid);
    // Asks the application to quit; false when it does not run.
    static bool terminate(pid_t pid);

    // Hands a URL to the user's default handler for its scheme (a web page to the
    // browser, a settings pane to the settings app). No shell is involved. False when
    // the text is no absolute URL (a scheme of letters, digits, '+', '-' or '.' that
    // begins with a letter, then ':' and something) and nothing was opened.
    static bool openURL(const std::string& url);

    // The desktop picture of a screen as the URL the system keeps (normally a file
    // URL); none when the screen is unknown or shows no picture.
    static std::optional<std::string> desktopImageURL(const Screen& screen);
    // The user's accessibility display setting: reduce motion.
    static bool accessibilityDisplayShouldReduceMotion();
};

std::ostream& operator<<(std::ostream& os, const RunningApplication& a);

}  // namespace platform

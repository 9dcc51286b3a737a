#pragma once
// The scripting host runner with its guarded AppleScript texts, the Apple-event
// permission query, and the reading of the two scripted music players.
//
// Script::run starts the host with an explicit argument vector on a worker of the
// user-initiated global queue and hands the trimmed output to its completion on the main
// queue. The host gets a time limit: past it the child is ended and the result is absent.
// The texts and their parsing are pure.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/media/now_playing_source.h"

namespace orrinvel {

namespace Script {

inline constexpr const char* defaultHost = "/usr/bin/osascript";
// How long a host run may take: AppleScript texts bring their own 2 s guard, the
// JavaScript texts their 0.4 s wait.
inline constexpr double appleScriptTimeLimit = 5.0;
inline constexpr double javaScriptTimeLimit = 5.4;

struct Host {
    std::string path = defaultHost;
    double appleScriptLimit = appleScriptTimeLimit;
    double javaScriptLimit = javaScriptTimeLimit;
};

// The host's arguments: "-l", "JavaScript" for JavaScript, then "-e" and the text.
std::vector<std::string> arguments(const Host& host, const std::string& text, bool javaScript);

// Runs the text; the completion gets the output trimmed of white space and line ends, or
// none when the host could not start, failed, ran past its limit or wrote no UTF-8.
void run(const Host& host, const std::string& text, bool javaScript,
         std::function<void(std::optional<std::string>)> completion);
// The same, blocking the calling thread (never the main thread).
std::optional<std::string> runNow(const Host& host, const std::string& text, bool javaScript);

// The text as an AppleScript string literal.
std::string quoted(const std::string& text);
// `body` addressed to the application only while it runs, each event bounded by `timeout`.
std::string guarded(const std::string& body, const std::string& bundleID, int timeout);

}  // namespace Script

namespace Automation {
// Whether Apple events to the application are allowed, without asking the user; none
// when it can't be told (always on this platform).
std::optional<bool> isAllowed(const std::string& bundleID);
}  // namespace Automation

// The kit's plain entries for other code: the same as Script::guarded and
// Automation::isAllowed.
std::string guardedAppleScript(const std::string& body, const std::string& bundleID, int timeout);
std::optional<bool> isAutomationAllowed(const std::string& bundleID);

namespace ScriptedPlayers {
inline constexpr const char* spotify = "com.spotify.client";
inline constexpr const char* music = "com.apple.Music";
// The players the poll looks for, in this order.
inline const std::vector<std::string> all{spotify, music};

// The status query of one player (three lines).
std::string statusScript(const std::string& bundleID);
// A number as the players write it: a decimal comma reads as a full stop; the whole text
// must be a finite decimal number.
std::optional<double> number(std::string text);
// The source of one status answer, read at wall time `now`; none for an answer that is
// not five fields with a title.
std::optional<NowPlayingSource> source(const std::string& bundleID, const std::string& output,
                                       std::optional<std::string> appName, double now);
}  // namespace ScriptedPlayers

// The display name of the application installed for a bundle identifier (its bundle's
// file name without ".app"), none when the workspace knows none.
std::optional<std::string> applicationDisplayName(const std::string& bundleID);

}  // namespace orrinvel

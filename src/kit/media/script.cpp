#include "kit/media/script.h"

#include "kit/media/outside_text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/automation.h"
#include "platform/dispatch.h"
#include "platform/process.h"
#include "platform/queues.h"
#include "platform/text.h"
#include "platform/workspace.h"

namespace orrinvel {

namespace Script {

std::vector<std::string> arguments(const Host& host, const std::string& text, bool javaScript) {
    std::vector<std::string> args{host.path};
    if (javaScript) {
        args.push_back("-l");
        args.push_back("JavaScript");
    }
    args.push_back("-e");
    args.push_back(text);
    return args;
}

std::optional<std::string> runNow(const Host& host, const std::string& text, bool javaScript) {
    platform::SpawnOptions options;
    options.executable = host.path;
    options.arguments = arguments(host, text, javaScript);
    options.environment = platform::currentEnvironment();
    options.standardError = platform::StandardStream::null();
    const double limit = javaScript ? host.javaScriptLimit : host.appleScriptLimit;
    auto result = platform::runAndCapture(std::move(options), std::size_t{4} << 20, limit);
    if (!result) return std::nullopt;
    const auto& captured = *result;
    if (captured.timedOut || captured.truncated ||
        captured.status != platform::ExitStatus::exited(0))
        return std::nullopt;
    if (!platform::text::isValidUTF8(captured.output)) return std::nullopt;
    return platform::text::trimmed(captured.output, platform::text::TrimSet::whitespaceAndNewlines);
}

void run(const Host& host, const std::string& text, bool javaScript,
         std::function<void(std::optional<std::string>)> completion) {
    platform::GlobalQueue::userInitiated().async(
        [host, text, javaScript, completion = std::move(completion)]() mutable {
            auto output = runNow(host, text, javaScript);
            platform::mainQueue().async(
                [completion = std::move(completion), output = std::move(output)]() mutable {
                    completion(std::move(output));
                });
        });
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else
            out += c;
    }
    return out + "\"";
}

std::string guarded(const std::string& body, const std::string& bundleID, int timeout) {
    const std::string app = quoted(bundleID);
    return "if application id " + app + " is running then\n" + "    with timeout of " +
           std::to_string(timeout) + " seconds\n" + "        tell application id " + app + "\n" +
           "            " + body + "\n" +
           "        end tell\n"
           "    end timeout\n"
           "end if";
}

}  // namespace Script

namespace Automation {
std::optional<bool> isAllowed(const std::string&) {
    return std::nullopt;
}
}  // namespace Automation

namespace ScriptedPlayers {

std::string statusScript(const std::string& bundleID) {
    const std::string duration = bundleID == spotify ? "((duration of current track) / 1000)"
                                                     : "(duration of current track)";
    return "if player state is not stopped then\n"
           "    return (name of current track) & \"||\" & (artist of current track) & \"||\" & "
           "(player state as text) & \"||\" & (player position as text) & \"||\" & (" +
           duration + " as text)\n" + "end if";
}

std::optional<double> number(std::string text) {
    for (char& c : text)
        if (c == ',') c = '.';
    return finiteDecimal(text);
}

std::optional<NowPlayingSource> source(const std::string& bundleID, const std::string& output,
                                       std::optional<std::string> appName, double now) {
    const auto fields = splitFields(output, "||");
    if (fields.size() != 5 || fields[0].empty()) return std::nullopt;
    NowPlayingSource s;
    s.origin = NowPlayingSource::Origin::script(bundleID);
    s.appID = bundleID;
    s.appName = std::move(appName);
    s.title = std::string(fields[0]);
    if (!fields[1].empty()) s.artist = std::string(fields[1]);
    s.isPlaying = fields[2] == "playing";
    s.elapsed = number(std::string(fields[3]));
    s.duration = number(std::string(fields[4]));
    s.stamp = now;
    s.rate = 1.0;
    s.commands = {2, 4, 5, 24};
    s.skipInterval = 15.0;
    return s;
}

}  // namespace ScriptedPlayers

std::optional<std::string> applicationDisplayName(const std::string& bundleID) {
    auto url = platform::Workspace::urlForApplication(bundleID);
    if (!url) return std::nullopt;
    std::string path = *url;
    if (path.rfind("file://", 0) == 0) path.erase(0, 7);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::string name = std::filesystem::path(path).filename().string();
    for (auto at = name.find(".app"); at != std::string::npos; at = name.find(".app"))
        name.erase(at, 4);
    return name;
}

}  // namespace orrinvel

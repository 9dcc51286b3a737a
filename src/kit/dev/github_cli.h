#pragma once
// What the GitHub readers share: where the GitHub command-line tool is looked for, the
// environment and time limit it runs under, the account state every reader returns,
// and the rules that turn a failed run into that state. Stateless; any thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kit/dev/dev_tool.h"

namespace orrinvel {

class GitHubAccountState {
  public:
    enum Kind { failed, unknown, noCLI, signedOut, offline, ready };

    constexpr GitHubAccountState(Kind kind) : kind_(kind) {}  // NOLINT: implicit on purpose
    static GitHubAccountState failure(std::string text) {
        GitHubAccountState s(failed);
        s.text_ = std::move(text);
        return s;
    }
    Kind kind() const { return kind_; }
    // The line of a `failed` state; empty otherwise.
    const std::string& text() const { return text_; }
    friend bool operator==(const GitHubAccountState& a, const GitHubAccountState& b) {
        return a.kind_ == b.kind_ && (a.kind_ != failed || a.text_ == b.text_);
    }

  private:
    Kind kind_;
    std::string text_;
};
std::ostream& operator<<(std::ostream& os, const GitHubAccountState& s);

inline constexpr std::string_view gitHubCLICouldNotStart = "GitHub CLI couldn’t start";
inline constexpr std::string_view gitHubCLISaidNothing = "GitHub CLI stopped without saying why";
// The host of the service's web site; profiles and the home page are formed from it.
inline constexpr std::string_view gitHubWebHost = "github.com";
inline constexpr std::size_t gitHubFailureLineLimit = 140;

// The install locations, in order, then where Debian's package puts it. No PATH search.
std::vector<std::string> ghCandidates();
// The same three overrides for every run of every reader.
DevTool::Overrides ghEnvironment();

// Where a reader looks for the tool and how long a run may take.
struct GitHubCLI {
    using Runner = std::function<std::optional<DevTool::Run>(
        const std::string& path, const std::vector<std::string>& arguments,
        const DevTool::Environment& environment, double timeLimit)>;

    std::vector<std::string> candidates = ghCandidates();
    double timeLimit = 20;
    // How a run is made; none: DevTool::run without input.
    Runner runner{};

    std::optional<std::string> path() const { return DevTool::firstExecutable(candidates); }
    std::optional<DevTool::Run> run(const std::string& path,
                                    const std::vector<std::string>& arguments,
                                    const DevTool::Environment& environment) const {
        if (runner) return runner(path, arguments, environment, timeLimit);
        return DevTool::run(path, arguments, environment, std::nullopt, timeLimit);
    }
};

// A failed run as an account state: offline, signedOut or failed with a line.
GitHubAccountState accountState(std::int32_t status, std::string_view errors, bool timedOut);
// The first meaningful line of standard error, at most 140 characters; never empty.
std::string failureText(std::string_view errors);

// One run of the tool with the readers' environment and no input: the finished run,
// or `noCLI` (nothing found, nothing run) or `failed` (it could not be started).
std::variant<GitHubAccountState, DevTool::Run> runGitHubCLI(
    const GitHubCLI& cli, const std::vector<std::string>& arguments);

// The pieces of `text` between `separator`s, empty ones dropped.
std::vector<std::string> nonEmptyPieces(std::string_view text, char separator);
// The last non-empty piece of an owner/name text; the whole text when there is none.
std::string lastNamePiece(const std::string& repository);

// Dates as the service writes them: ISO 8601 with a zone, no fraction of a second;
// seconds since the reference date.
std::optional<double> parseGitHubDate(std::string_view text);
// The earliest date: the start of year 1 (UTC), seconds since the reference date.
inline constexpr double distantPast = -63113904000.0;

}  // namespace orrinvel

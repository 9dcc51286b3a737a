#include "kit/dev/github_cli.h"

#include <algorithm>
#include <array>

#include "platform/internet_date.h"
#include "platform/text.h"

namespace orrinvel {

std::ostream& operator<<(std::ostream& os, const GitHubAccountState& s) {
    static constexpr const char* names[] = {"failed",    "unknown", "noCLI",
                                            "signedOut", "offline", "ready"};
    os << names[s.kind()];
    if (s.kind() == GitHubAccountState::failed) os << "(\"" << s.text() << "\")";
    return os;
}

std::vector<std::string> ghCandidates() {
    const std::string home = DevTool::homeFolder();
    return {
        "/opt/homebrew/bin/gh",
        "/usr/local/bin/gh",
        "/opt/local/bin/gh",
        home + "/.local/bin/gh",
        home + "/bin/gh",
        home + "/.nix-profile/bin/gh",
        "/run/current-system/sw/bin/gh",
        "/nix/var/nix/profiles/default/bin/gh",
        home + "/.local/share/mise/shims/gh",
        home + "/.asdf/shims/gh",
        "/usr/bin/gh",
    };
}

DevTool::Overrides ghEnvironment() {
    return {{"GH_PROMPT_DISABLED", "1"}, {"GH_NO_UPDATE_NOTIFIER", "1"}, {"NO_COLOR", "1"}};
}

namespace {

constexpr std::array<std::string_view, 2> signedOutTexts{"http 401", "bad credentials"};
constexpr std::array<std::string_view, 11> offlineTexts{
    "error connecting to",
    "check your internet connection",
    "dial tcp",
    "no such host",
    "network is unreachable",
    "connection refused",
    "connection reset",
    "i/o timeout",
    "tls handshake timeout",
    "timeout awaiting",
    "context deadline exceeded",
};

std::string asciiLowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Decodes one UTF-8 character at `i` (the text is valid UTF-8) and moves past it.
char32_t next(std::string_view s, std::size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
    for (int k = 1; k < length && i + std::size_t(k) < s.size(); ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + std::size_t(k)]) & 0x3F);
    i += std::size_t(length);
    return cp;
}

std::string_view trimBlanks(std::string_view line) {
    auto blankAt = [&](std::size_t start, std::size_t& end) {
        std::size_t j = start;
        char32_t c = next(line, j);
        end = j;
        return platform::text::isWhitespace(c) && !platform::text::isNewline(c);
    };
    std::size_t begin = 0, end = 0;
    while (begin < line.size() && blankAt(begin, end)) begin = end;
    line.remove_prefix(begin);
    // From the back: find the last character that is not a blank.
    std::size_t keep = 0;
    for (std::size_t i = 0; i < line.size();) {
        std::size_t start = i, after = 0;
        bool blank = blankAt(start, after);
        i = after;
        if (!blank) keep = i;
    }
    return line.substr(0, keep);
}

}  // namespace

GitHubAccountState accountState(std::int32_t status, std::string_view errors, bool timedOut) {
    if (timedOut) return GitHubAccountState::offline;
    if (status == 4) return GitHubAccountState::signedOut;
    const std::string lower = asciiLowercased(errors);
    for (auto t : signedOutTexts)
        if (lower.find(t) != std::string::npos) return GitHubAccountState::signedOut;
    for (auto t : offlineTexts)
        if (lower.find(t) != std::string::npos) return GitHubAccountState::offline;
    return GitHubAccountState::failure(failureText(errors));
}

std::string failureText(std::string_view errors) {
    std::string valid = platform::text::isValidUTF8(errors)
                            ? std::string(errors)
                            : platform::text::fromUTF16(platform::text::toUTF16(errors));
    std::string_view text = valid;
    std::string_view chosen;
    for (std::size_t i = 0, start = 0; i <= text.size();) {
        std::size_t at = i;
        bool atEnd = i == text.size();
        bool breaks = atEnd || platform::text::isNewline(next(text, i));
        if (!breaks) continue;
        std::string_view line = trimBlanks(text.substr(start, at - start));
        if (!line.empty()) {
            chosen = line;
            break;
        }
        if (atEnd) break;
        start = i;
    }
    std::string line(chosen);
    if (line.starts_with("gh: ")) line.erase(0, 4);
    if (line.empty()) return std::string(gitHubCLISaidNothing);
    if (platform::text::characterCount(line) > gitHubFailureLineLimit)
        return platform::text::prefixCharacters(line, gitHubFailureLineLimit - 1) + "…";
    return line;
}

std::variant<GitHubAccountState, DevTool::Run> runGitHubCLI(
    const GitHubCLI& cli, const std::vector<std::string>& arguments) {
    auto path = cli.path();
    if (!path) return GitHubAccountState::noCLI;
    auto run = cli.run(*path, arguments, DevTool::environment(ghEnvironment()));
    if (!run) return GitHubAccountState::failure(std::string(gitHubCLICouldNotStart));
    return std::move(*run);
}

std::vector<std::string> nonEmptyPieces(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto at = text.find(separator, start);
        auto piece =
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        if (!piece.empty()) pieces.emplace_back(piece);
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return pieces;
}

std::string lastNamePiece(const std::string& repository) {
    auto pieces = nonEmptyPieces(repository, '/');
    return pieces.empty() ? repository : pieces.back();
}

std::optional<double> parseGitHubDate(std::string_view text) {
    if (text.find('.') != std::string_view::npos || text.find(',') != std::string_view::npos)
        return std::nullopt;
    return platform::parseInternetDateTime(text);
}

}  // namespace orrinvel

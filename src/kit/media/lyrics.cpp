#include "kit/media/lyrics.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "kit/media/outside_text.h"
#include "platform/text.h"

namespace orrinvel::OrrinvelLyrics {

namespace {

std::string trimmedAll(std::string_view text) {
    return platform::text::trimmed(text, platform::text::TrimSet::whitespaceAndNewlines);
}

std::string trimmedBlanksAndTabs(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// A compiled ICU pattern, made once; patterns are immutable and shared by threads.
class Pattern {
  public:
    // `needs`: characters one of which every match holds (none: no shortcut).
    Pattern(const char* pattern, bool caseInsensitive, std::string_view needs = {})
        : needs_(needs) {
        UErrorCode status = U_ZERO_ERROR;
        UParseError error{};
        compiled_.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern),
                                                   caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0,
                                                   error, status));
        if (U_FAILURE(status)) compiled_.reset();
    }

    // Every match replaced by nothing.
    std::string removedFrom(const std::string& text) const {
        if (!compiled_) return text;
        if (!needs_.empty() && text.find_first_of(needs_) == std::string::npos) return text;
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
        std::unique_ptr<icu::RegexMatcher> matcher(compiled_->matcher(input, status));
        if (U_FAILURE(status)) return text;
        icu::UnicodeString result = matcher->replaceAll(icu::UnicodeString(), status);
        if (U_FAILURE(status)) return text;
        std::string out;
        result.toUTF8String(out);
        return out;
    }

  private:
    std::unique_ptr<icu::RegexPattern> compiled_;
    std::string_view needs_;
};

const Pattern& bracketedPart() {
    static const Pattern p(R"(\s*[\(\[][^\)\]]*[\)\]])", false, "([");
    return p;
}
const Pattern& featuringTail() {
    static const Pattern p(R"(\s+(feat\.?|ft\.?|featuring)\s+.*$)", true);
    return p;
}
const Pattern& artistTail() {
    static const Pattern p(R"(\s+(feat\.?|ft\.?|featuring|with|x)\s+.*$)", true);
    return p;
}
const Pattern& wordTiming() {
    static const Pattern p(R"(<\d+:\d+(?:[.:]\d+)?>)", false, "<");
    return p;
}

std::optional<double> roundedSeconds(double seconds) {
    if (!std::isfinite(seconds) || std::fabs(seconds) >= 9.2e18) return std::nullopt;
    return std::round(seconds);
}

// Splits at the newline set; CR LF is one break.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0, i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t breakLength = 0;
        if (c == '\n' || c == '\v' || c == '\f')
            breakLength = 1;
        else if (c == '\r')
            breakLength = (i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        else if (c == 0xC2 && i + 1 < text.size() &&
                 static_cast<unsigned char>(text[i + 1]) == 0x85)
            breakLength = 2;
        else if (c == 0xE2 && i + 2 < text.size() &&
                 static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                 (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                  static_cast<unsigned char>(text[i + 2]) == 0xA9))
            breakLength = 3;
        if (breakLength == 0) {
            ++i;
            continue;
        }
        lines.push_back(text.substr(start, i - start));
        i += breakLength;
        start = i;
    }
    lines.push_back(text.substr(start));
    return lines;
}

}  // namespace

Track::Track(std::string_view title, std::optional<std::string_view> artist,
             std::optional<double> duration)
    : title_(trimmedAll(title)) {
    if (artist) {
        std::string a = trimmedAll(*artist);
        if (!a.empty()) artist_ = std::move(a);
    }
    if (duration && *duration > 0) duration_ = duration;
}

std::optional<Track> Track::cleaned() const {
    std::string title = title_;
    std::optional<std::string> artist = artist_;
    if (!artist) {
        if (const auto at = title.find(" - "); at != std::string::npos) {
            artist = title.substr(0, at);
            title = title.substr(at + 3);
        }
    }
    title = bracketedPart().removedFrom(title);
    if (const auto at = title.find(" - "); at != std::string::npos) title = title.substr(0, at);
    title = featuringTail().removedFrom(title);
    if (artist) {
        const auto cut = artist->find_first_of(",&");
        if (cut != std::string::npos) artist = artist->substr(0, cut);
        artist = artistTail().removedFrom(*artist);
    }
    Track result(title, artist ? std::optional<std::string_view>(*artist) : std::nullopt,
                 duration_);
    if (result.title_.empty() || result == *this) return std::nullopt;
    return result;
}

std::string Track::cacheKey() const {
    std::string key = platform::text::lowercased(title_, "root") + "|" +
                      (artist_ ? platform::text::lowercased(*artist_, "root") : std::string()) +
                      "|";
    if (duration_) {
        // A duration without a whole number of seconds keys as having none.
        if (auto seconds = roundedSeconds(*duration_))
            key += std::to_string(static_cast<long long>(*seconds));
    }
    return key;
}

std::optional<std::size_t> Line::index(double time, const std::vector<Line>& lines) {
    std::size_t lower = 0, upper = lines.size();
    while (lower < upper) {
        const std::size_t middle = (lower + upper) / 2;
        if (time >= lines[middle].time)
            lower = middle + 1;
        else
            upper = middle;
    }
    if (lower == 0) return std::nullopt;
    return lower - 1;
}

std::vector<Line> Content::lines() const {
    if (const auto* s = std::get_if<Synced>(&value_)) return s->lines;
    return {};
}

std::optional<std::string> Content::plainText() const {
    if (const auto* p = std::get_if<Plain>(&value_)) return p->text;
    return std::nullopt;
}

namespace Parser {

std::optional<double> timestamp(std::string_view tag) {
    const auto pieces = splitFields(tag, ":");
    if (pieces.size() != 2 && pieces.size() != 3) return std::nullopt;
    const auto minutes = finiteDecimal(pieces[0]);
    if (!minutes || !std::all_of(pieces[0].begin(), pieces[0].end(),
                                 [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const auto seconds = finiteDecimal(pieces[1]);
    if (!seconds) return std::nullopt;
    double time = *minutes * 60 + *seconds;
    if (pieces.size() == 3) {
        const auto fraction = finiteDecimal("0." + std::string(pieces[2]));
        if (!fraction) return std::nullopt;
        time += *fraction;
    }
    if (!std::isfinite(time)) return std::nullopt;
    return time;
}

std::vector<Line> parse(std::string_view text) {
    std::vector<Line> produced;
    double offset = 0;
    for (std::string_view line : splitLines(text)) {
        for (;;) {
            if (!line.empty() && line.front() == ' ')
                line.remove_prefix(1);
            else if (line.starts_with("\xEF\xBB\xBF"))
                line.remove_prefix(3);
            else
                break;
        }
        std::vector<double> stamps;
        while (!line.empty() && line.front() == '[') {
            const auto close = line.find(']');
            if (close == std::string_view::npos) break;
            const std::string_view inner = line.substr(1, close - 1);
            if (auto t = timestamp(inner)) {
                stamps.push_back(*t);
            } else {
                const std::string lower = platform::text::lowercased(inner, "root");
                if (lower.starts_with("offset:")) {
                    if (auto ms = finiteDecimal(trimmedBlanksAndTabs(inner.substr(7))))
                        offset = *ms / 1000;
                }
            }
            line.remove_prefix(close + 1);
        }
        if (stamps.empty()) continue;
        const std::string words = trimmedBlanksAndTabs(wordTiming().removedFrom(std::string(line)));
        for (double stamp : stamps) produced.push_back({std::max(stamp - offset, 0.0), words});
    }
    std::stable_sort(produced.begin(), produced.end(),
                     [](const Line& a, const Line& b) { return a.time < b.time; });
    return produced;
}

}  // namespace Parser
}  // namespace orrinvel::OrrinvelLyrics

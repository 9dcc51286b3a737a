#pragma once
// Lyrics values, the LRC parser, the line to show at a time, and the cleaning of titles
// as players show them into a plainer form to search for. Pure: any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orrinvel::OrrinvelLyrics {

// The track whose lyrics are wanted. Title and artist are trimmed; an empty artist is
// absent; a duration is kept only when greater than 0.
class Track {
  public:
    Track(std::string_view title, std::optional<std::string_view> artist,
          std::optional<double> duration);

    const std::string& title() const { return title_; }
    const std::optional<std::string>& artist() const { return artist_; }
    const std::optional<double>& duration() const { return duration_; }
    bool operator==(const Track&) const = default;

    // A simpler track to search for, or none when cleaning changes nothing or leaves no title.
    std::optional<Track> cleaned() const;
    // "title|artist|seconds", lower-cased (locale-independent), the duration rounded.
    std::string cacheKey() const;

  private:
    std::string title_;
    std::optional<std::string> artist_;
    std::optional<double> duration_;
};

struct Line {
    double time = 0;
    std::string text;
    bool operator==(const Line&) const = default;
    bool isBlank() const { return text.empty(); }

    // The last line whose time is at or before `time` in `lines` (sorted by time).
    static std::optional<std::size_t> index(double time, const std::vector<Line>& lines);
};

class Content {
  public:
    struct Synced {
        std::vector<Line> lines;
        bool operator==(const Synced&) const = default;
    };
    struct Plain {
        std::string text;
        bool operator==(const Plain&) const = default;
    };
    struct Instrumental {
        bool operator==(const Instrumental&) const = default;
    };
    struct None {
        bool operator==(const None&) const = default;
    };

    static Content synced(std::vector<Line> lines) { return Content(Synced{std::move(lines)}); }
    static Content plain(std::string text) { return Content(Plain{std::move(text)}); }
    static Content instrumental() { return Content(Instrumental{}); }
    static Content none() { return Content(None{}); }

    bool isSynced() const { return std::holds_alternative<Synced>(value_); }
    bool isPlain() const { return std::holds_alternative<Plain>(value_); }
    bool isInstrumental() const { return std::holds_alternative<Instrumental>(value_); }
    bool isNone() const { return std::holds_alternative<None>(value_); }
    std::vector<Line> lines() const;
    std::optional<std::string> plainText() const;
    bool operator==(const Content&) const = default;

  private:
    using Value = std::variant<Synced, Plain, Instrumental, None>;
    explicit Content(Value value) : value_(std::move(value)) {}
    Value value_;
};

namespace Parser {
// LRC text to lines sorted by time (stably); text without stamps gives none.
std::vector<Line> parse(std::string_view text);
// The seconds of a tag's inner text ("01:02.50", "1:02:50"), or none.
std::optional<double> timestamp(std::string_view tag);
}  // namespace Parser

}  // namespace orrinvel::OrrinvelLyrics

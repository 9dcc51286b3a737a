#pragma once
// The media bridge's line protocol: cutting its output into lines, reading the lines into
// now-playing sources and artwork, and the command lines written back.
//
// LineReader is shared by one process's output handler; append is safe from any thread.
// The rest is pure.

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kit/media/now_playing_source.h"

namespace orrinvel {

class LineReader {
  public:
    static constexpr std::size_t defaultLineLimit = std::size_t{32} << 20;
    explicit LineReader(std::size_t lineLimit = defaultLineLimit) : limit_(lineLimit) {}

    // The complete lines now available, in order, each repaired to valid UTF-8 (invalid
    // sequences become U+FFFD). A line longer than the limit is dropped up to its line
    // feed. Only the bytes added since the last call are scanned.
    std::vector<std::string> append(std::string_view bytes);

  private:
    std::mutex lock_;
    // Guarded by lock_.
    std::string pending_;
    bool discarding_ = false;
    std::size_t limit_;
};

// `text` with every invalid UTF-8 sequence replaced by U+FFFD.
std::string repairedUTF8(std::string text);

// How the display name of an application with a bundle identifier is found (none when
// the workspace finds no such application).
using AppNameLookup = std::function<std::optional<std::string>(const std::string& bundleID)>;

struct BridgeArtwork {
    std::string key;
    std::string base64;
    bool operator==(const BridgeArtwork&) const = default;
};

// A state line: every player the bridge knows and the system's current one.
struct BridgeState {
    std::vector<NowPlayingSource> players;
    std::optional<std::string> current;
    bool operator==(const BridgeState&) const = default;
};

// A single-source line: the system's current player, or none when nothing plays.
struct SingleSource {
    std::optional<NowPlayingSource> source;
    bool operator==(const SingleSource&) const = default;
};

// One batch of lines read: artwork in line order, and only the last state or single line.
struct BridgeBatch {
    std::vector<BridgeArtwork> artwork;
    std::optional<std::variant<BridgeState, SingleSource>> candidate;
};

// Seconds between 1970 and the platform's wall-time origin (2001).
inline constexpr double unixToWallOffset = 978307200.0;

BridgeBatch readBridgeLines(const std::vector<std::string>& lines, const AppNameLookup& appName);

// The command lines: "cmd K n", "cmd n", "seek K 42.50", "seek 42.50". None for a
// non-finite position.
std::string commandLine(const std::optional<std::string>& key, std::int64_t command);
std::optional<std::string> seekLine(const std::optional<std::string>& key, double seconds);
// A position as "%.2f" gives it (42.50); none when not finite.
std::optional<std::string> twoDecimals(double seconds);

}  // namespace orrinvel

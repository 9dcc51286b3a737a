#pragma once
// One application that plays or last played media, as the now-playing monitor shows it,
// and the tint that the views derive from its cover. Pure values: any thread.

#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "kit/media/image.h"

namespace orrinvel {

struct NowPlayingSource {
    // Which producer made the source; the bridge's key or the scripted player's bundle id.
    class Origin {
      public:
        enum class Kind { player, script, system };
        static Origin player(std::string key) { return {Kind::player, std::move(key)}; }
        static Origin script(std::string bundleID) { return {Kind::script, std::move(bundleID)}; }
        static Origin system() { return {Kind::system, {}}; }

        Kind kind() const { return kind_; }
        // The key (player) or bundle id (script); empty for system.
        const std::string& payload() const { return payload_; }
        bool operator==(const Origin&) const = default;

      private:
        Origin(Kind kind, std::string payload) : kind_(kind), payload_(std::move(payload)) {}
        Kind kind_;
        std::string payload_;
    };

    Origin origin = Origin::system();
    std::optional<std::string> appID;
    std::optional<std::string> appName;
    std::string title;
    std::optional<std::string> artist;
    bool isPlaying = false;
    std::optional<double> duration;
    std::optional<double> elapsed;
    std::optional<double> stamp;  // wall time (platform clock) when `elapsed` was measured
    double rate = 1.0;
    std::set<std::int64_t> commands;
    double skipInterval = 15.0;
    std::optional<std::string> artworkKey;

    // Numbers compare as numbers: a not-a-number field never equals.
    bool operator==(const NowPlayingSource&) const = default;

    std::string id() const;
    bool hasTrackCommands() const;
    bool hasSkipCommands() const;
    bool canSeek() const;
    bool seeksOnly() const;
    bool canGoBackward() const;
    bool canGoForward() const;
    std::string backwardSymbol() const;
    std::string forwardSymbol() const;
    std::string subtitle() const;
    // The extrapolated position at wall time `date`, within 0…duration.
    std::optional<double> position(double date) const;
    // Equal for publishing at wall time `now`: all but the name and the raw clock, and
    // positions within 2 s.
    bool showsSame(const NowPlayingSource& other, double now) const;
};

std::ostream& operator<<(std::ostream& os, const NowPlayingSource& source);

// The symbol of a skip button: "gobackward.15" for the intervals the symbol set has.
std::string skipSymbolName(const std::string& base, double interval);

struct RGBColor {
    double red = 0, green = 0, blue = 0, alpha = 1;
    bool operator==(const RGBColor&) const = default;
};

namespace ArtworkTint {
// The chroma-weighted mean colour of the image drawn into 12 × 12 pixels.
std::optional<RGBColor> average(const Image& image);
// The colour clamped into the band the widgets tint with; none when too grey or dark.
std::optional<RGBColor> tint(const RGBColor& colour, bool brightBand);
}  // namespace ArtworkTint

}  // namespace orrinvel

#pragma once
// What plays now, for the widget views: one observable object on the main thread that
// runs the producers (the media bridge process, or the scripting fallback with the
// scripted players), merges what they report into one ordered list, keeps the selection,
// the artwork caches and the application icons, and sends transport commands.
//
// The monitor runs while its activity tracker reports no pause and `wantsMusic` returns
// true. Every field belongs to the main thread; background work (output reading, image
// decoding, script runs) posts back to the main queue holding the monitor weakly.
// shared() is the one instance of the program; tests make their own with make().

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/media/bridge_protocol.h"
#include "kit/media/image.h"
#include "kit/media/media_stream.h"
#include "kit/media/now_playing_source.h"
#include "kit/media/script.h"
#include "kit/services/orrinvel_activity.h"
#include "platform/dispatch.h"
#include "platform/published.h"

namespace orrinvel {

// The transport commands with their media-remote numbers.
class PlaybackCommand {
  public:
    enum Value : std::int64_t {
        play = 0,
        pause = 1,
        toggle = 2,
        nextTrack = 4,
        previousTrack = 5,
        skipForward = 17,
        skipBackward = 18,
    };
    constexpr PlaybackCommand(Value value) : value_(value) {}
    constexpr std::int64_t number() const { return value_; }
    constexpr operator Value() const { return value_; }
    // The word the scripted players take; none for the skips.
    std::optional<std::string> appleScript() const;

  private:
    Value value_;
};

// The loader perl runs: loads the library named by its argument and calls its entry.
extern const char* const bridgeLoaderScript;

// The haptic tap when the selection moves (the view kit's haptics).
struct Haptics {
    std::function<bool()> isRecentPointerEvent;  // none: false
    std::function<bool(int)> actuate;            // none: plays on no actuator
    std::function<void()> performAlignment;      // none: nothing
};

// A system-defined event for the play media key.
struct MediaKeyPoster {
    std::function<bool()> mayPost;                    // none: platform preflight
    std::function<void(std::int64_t data1)> postKey;  // none: platform system-defined event
};

struct NowPlayingEnvironment {
    std::string perl = "/usr/bin/perl";
    Script::Host scriptHost{};
    // The bridge library; none: the bundle's resource "OrrinvelMediaBridge.dylib".
    std::optional<std::filesystem::path> bridgeLibrary{};
    std::shared_ptr<OrrinvelActivity> activity{};                        // none: shared
    std::function<std::optional<bool>(const std::string&)> isAllowed{};  // none: Automation
    std::function<std::optional<Image>(const std::string& appPath)>
        iconForFile{};  // none: applicationIcon
    Haptics haptics{};
    MediaKeyPoster mediaKey{};
    std::size_t lineLimit = LineReader::defaultLineLimit;
};

class NowPlayingMonitor : public platform::ObservableObject,
                          public std::enable_shared_from_this<NowPlayingMonitor> {
  public:
    static constexpr double restartDelay = 5.0;
    static constexpr double stopCountWindow = 600.0;
    static constexpr double scriptPollInterval = 3.0;
    static constexpr double artworkWait = 3.0;
    static constexpr std::size_t artworkLimit = 12;
    static constexpr std::size_t artworkDataLimit = 64;
    static constexpr int maxArtworkSide = 2048;

    static NowPlayingMonitor& shared();
    // A monitor of its own; it evaluates its running state once.
    static std::shared_ptr<NowPlayingMonitor> make(NowPlayingEnvironment environment);
    ~NowPlayingMonitor();

    platform::Published<std::vector<NowPlayingSource>> sources{*this, {}};
    platform::Published<std::optional<std::string>> selectedID{*this, {}};
    platform::Published<std::map<std::string, Image>> artworks{*this, {}};

    void setWantsMusic(std::function<bool()> wants);
    std::optional<NowPlayingSource> selected() const;
    void select(const std::string& id);
    void selectNeighbour(int offset);

    void publishSources();
    void updateRunning();
    void refreshRunning() { updateRunning(); }
    void updateScriptPolling();
    void scanScriptedPlayers();

    // Artwork and icons.
    std::optional<Image> artwork(const NowPlayingSource& source);
    std::optional<Image> icon(const NowPlayingSource& source);
    void receiveArtwork(std::string key, std::string base64);
    void restoreArtwork(const std::string& key);
    static std::optional<Image> decodeArtwork(std::string_view bytes);

    // The stream process.
    void startMediaBridge();
    void stopMediaBridge();
    void readBridgeLine(const std::vector<std::string>& lines);
    bool writeBridgeLine(const std::string& text);

    // Commands.
    void togglePlayPause(std::optional<NowPlayingSource> source = std::nullopt);
    void skipForward(std::optional<NowPlayingSource> source = std::nullopt);
    void skipBackward(std::optional<NowPlayingSource> source = std::nullopt);
    void seek(std::optional<NowPlayingSource> source, double position);
    void activatePlayer(const NowPlayingSource& source);
    void performCommand(PlaybackCommand command, const NowPlayingSource& source);
    void replaceSource(const NowPlayingSource& source);
    void postPlayPauseKey();

    // State the producers keep (read-only views for hosts and tests).
    const std::optional<NowPlayingSource>& system() const { return system_; }
    const std::vector<NowPlayingSource>& players() const { return players_; }
    const std::map<std::string, NowPlayingSource>& scripted() const { return scripted_; }
    const std::optional<std::string>& systemCurrent() const { return systemCurrent_; }
    bool isStreamRunning() const { return static_cast<bool>(stream_); }
    std::optional<pid_t> streamPID() const;
    bool hasBridgeInput() const { return static_cast<bool>(stream_) && stream_->hasInput(); }
    bool bridgeFailed() const { return bridgeFailed_; }
    int bridgeStops() const { return bridgeStops_; }
    bool isScriptPolling() const { return scriptTimer_.isValid(); }
    bool scriptsInFlight() const { return scriptsInFlight_; }
    const std::map<std::string, std::string>& artworkData() const { return artworkData_; }
    const std::set<std::string>& restoringArtwork() const { return restoringArtwork_; }

  private:
    explicit NowPlayingMonitor(NowPlayingEnvironment environment);
    void start();
    OrrinvelActivity& activity() const;
    bool isRunningWanted() const;
    std::optional<std::filesystem::path> mediaBridgePath() const;
    std::optional<std::string> appName(const std::string& bundleID) const;
    void bridgeDidStop(std::uint64_t serial, platform::ExitStatus status);
    void readScriptedPlayers(std::vector<std::string> targets);
    void readNextScriptedPlayer(std::shared_ptr<std::vector<std::string>> targets,
                                std::size_t index,
                                std::shared_ptr<std::map<std::string, NowPlayingSource>> results);
    void keepArtwork(const std::string& key, std::string bytes, Image image);
    void showArtwork(const std::string& key, Image image);
    void awaitArtwork(const std::vector<NowPlayingSource>& list, double date);
    void artworkWaitEnded(const std::string& key);
    void skip(std::optional<NowPlayingSource> source, bool forward);
    void runScript(const std::string& text, bool javaScript,
                   std::function<void(std::optional<std::string>)> done);

    NowPlayingEnvironment environment_;
    std::function<bool()> wantsMusic_ = [] { return false; };
    std::optional<NowPlayingSource> system_;
    std::vector<NowPlayingSource> players_;
    std::map<std::string, NowPlayingSource> scripted_;
    std::map<std::string, double> started_;
    std::optional<std::string> systemCurrent_;
    std::shared_ptr<MediaStream> stream_;
    std::uint64_t streamSerial_ = 0;         // launches so far
    std::uint64_t streamSerialRunning_ = 0;  // the launch `stream_` holds
    bool bridgeFailed_ = false;
    int bridgeStops_ = 0;
    double streamStarted_ = -1e300;  // media time

    std::map<std::string, Image> shownArtwork_;
    std::vector<std::string> artworkOrder_;
    std::map<std::string, std::string> artworkData_;
    std::vector<std::string> artworkDataOrder_;
    std::set<std::string> restoringArtwork_;
    std::map<std::string, double> awaitedArtwork_;  // key → media time the wait began
    std::shared_ptr<platform::WorkItem> streamRestart_;
    ActivityTimer scriptTimer_;
    bool scriptsInFlight_ = false;
    std::map<std::string, Image> icons_;
    platform::NotificationToken willTerminate_{};
};

// The icon of the application whose bundle lies at `appPath`: its
// Contents/Resources/AppIcon.png, decoded at most 512 pixels on its long side.
std::optional<Image> applicationIcon(const std::string& appPath);

// The process-wide background queue that reads the stream processes' output.
platform::SerialQueue& mediaOutputQueue();

}  // namespace orrinvel

#include "kit/media/now_playing_monitor.h"

#include <algorithm>
#include <cmath>

#include "kit/media/now_playing_scripts.h"
#include "platform/bundle.h"
#include "platform/clock.h"
#include "platform/digest.h"
#include "platform/events.h"
#include "platform/notifications.h"
#include "platform/queues.h"
#include "platform/workspace.h"

namespace orrinvel {

const char* const bridgeLoaderScript =
    "use DynaLoader;\n"
    "my $library = DynaLoader::dl_load_file($ARGV[0], 0) or exit 9;\n"
    "my $entry = DynaLoader::dl_find_symbol($library, \"orrinvel_media_bridge\") or exit 9;\n"
    "DynaLoader::dl_install_xsub(\"main::run\", $entry);\n"
    "run();";

std::optional<std::string> PlaybackCommand::appleScript() const {
    switch (value_) {
        case play:
            return "play";
        case pause:
            return "pause";
        case toggle:
            return "playpause";
        case nextTrack:
            return "next track";
        case previousTrack:
            return "previous track";
        default:
            return std::nullopt;
    }
}

std::optional<Image> applicationIcon(const std::string& appPath) {
    return ImageDecoder::decodeFile(
        std::filesystem::path(appPath) / "Contents" / "Resources" / "AppIcon.png", 512);
}

platform::SerialQueue& mediaOutputQueue() {
    // Never destroyed: readers of ended children release themselves on it.
    static auto* queue = new platform::SerialQueue("app.quennorbask.kit.media.output",
                                                   platform::QualityOfService::userInitiated);
    return *queue;
}

// ---------------------------------------------------------------------------------------
// Creation and running

NowPlayingMonitor& NowPlayingMonitor::shared() {
    static std::shared_ptr<NowPlayingMonitor> instance = make({});
    return *instance;
}

std::shared_ptr<NowPlayingMonitor> NowPlayingMonitor::make(NowPlayingEnvironment environment) {
    std::shared_ptr<NowPlayingMonitor> monitor(new NowPlayingMonitor(std::move(environment)));
    monitor->start();
    return monitor;
}

NowPlayingMonitor::NowPlayingMonitor(NowPlayingEnvironment environment)
    : environment_(std::move(environment)) {}

NowPlayingMonitor::~NowPlayingMonitor() {
    if (willTerminate_.isValid())
        platform::NotificationCenter::defaultCenter().removeObserver(willTerminate_);
    if (streamRestart_) streamRestart_->cancel();
    if (stream_) stream_->stop();
}

void NowPlayingMonitor::start() {
    std::weak_ptr<NowPlayingMonitor> weak = weak_from_this();
    activity().onPause([weak] {
        if (auto self = weak.lock()) self->updateRunning();
    });
    activity().onWake([weak] {
        if (auto self = weak.lock()) self->updateRunning();
    });
    willTerminate_ = platform::NotificationCenter::defaultCenter().addObserver(
        "NSApplicationWillTerminateNotification", std::nullopt,
        platform::DeliveryTarget(platform::mainQueue()), [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->stopMediaBridge();
        });
    updateRunning();
}

OrrinvelActivity& NowPlayingMonitor::activity() const {
    return environment_.activity ? *environment_.activity : OrrinvelActivity::shared();
}

bool NowPlayingMonitor::isRunningWanted() const {
    return activity().pauses().empty() && wantsMusic_();
}

void NowPlayingMonitor::setWantsMusic(std::function<bool()> wants) {
    wantsMusic_ = wants ? std::move(wants) : [] { return false; };
    updateRunning();
}

void NowPlayingMonitor::updateRunning() {
    if (isRunningWanted()) {
        startMediaBridge();
        updateScriptPolling();
    } else {
        stopMediaBridge();
        scripted_.clear();
        publishSources();
        updateScriptPolling();
    }
}

std::optional<pid_t> NowPlayingMonitor::streamPID() const {
    if (!stream_) return std::nullopt;
    return stream_->pid();
}

// ---------------------------------------------------------------------------------------
// Selection and publishing

std::optional<NowPlayingSource> NowPlayingMonitor::selected() const {
    const auto& list = *sources;
    if (list.empty()) return std::nullopt;
    if (*selectedID)
        for (const auto& s : list)
            if (s.id() == **selectedID) return s;
    return list.front();
}

void NowPlayingMonitor::select(const std::string& id) {
    if (*selectedID == id) return;
    const auto& list = *sources;
    if (std::none_of(list.begin(), list.end(), [&](const auto& s) { return s.id() == id; })) return;
    selectedID.set(id);
}

void NowPlayingMonitor::selectNeighbour(int offset) {
    const auto& list = *sources;
    if (list.size() < 2) return;
    const auto current = selected();
    if (!current) return;
    const std::string currentID = current->id();
    const auto it =
        std::find_if(list.begin(), list.end(), [&](const auto& s) { return s.id() == currentID; });
    if (it == list.end()) return;
    const auto index = static_cast<long>(it - list.begin()) + offset;
    if (index < 0 || index >= static_cast<long>(list.size())) return;
    selectedID.setIfChanged(list[static_cast<std::size_t>(index)].id());
    const auto& haptics = environment_.haptics;
    if (haptics.isRecentPointerEvent && haptics.isRecentPointerEvent()) return;
    const bool played = haptics.actuate && haptics.actuate(3);
    if (!played && haptics.performAlignment) haptics.performAlignment();
}

void NowPlayingMonitor::publishSources() {
    std::map<std::string, NowPlayingSource> previous;
    for (const auto& s : *sources) previous.emplace(s.id(), s);

    std::vector<NowPlayingSource> merged;
    if (hasBridgeInput()) {
        merged = players_;
    } else {
        if (system_) merged.push_back(*system_);
        std::vector<NowPlayingSource> scripted;
        for (const auto& [bundle, s] : scripted_) scripted.push_back(s);
        std::stable_sort(scripted.begin(), scripted.end(),
                         [](const auto& a, const auto& b) { return a.id() < b.id(); });
        for (auto& s : scripted) {
            const std::string id = s.id();
            if (std::none_of(merged.begin(), merged.end(),
                             [&](const auto& m) { return m.id() == id; }))
                merged.push_back(std::move(s));
        }
    }

    const double now = platform::wallTime();
    std::vector<std::string> newlyStarted;
    for (const auto& s : merged) {
        if (!s.isPlaying) continue;
        const std::string id = s.id();
        const auto before = previous.find(id);
        if (before == previous.end() || !before->second.isPlaying) {
            started_[id] = now;
            newlyStarted.push_back(id);
        }
    }
    std::optional<std::string> wanted;
    if (systemCurrent_ &&
        std::find(newlyStarted.begin(), newlyStarted.end(), *systemCurrent_) != newlyStarted.end())
        wanted = systemCurrent_;
    else if (!newlyStarted.empty())
        wanted = newlyStarted.back();

    const auto startOf = [this](const std::string& id) {
        const auto it = started_.find(id);
        return it == started_.end() ? -1e300 : it->second;
    };
    std::stable_sort(merged.begin(), merged.end(), [&](const auto& a, const auto& b) {
        const double sa = startOf(a.id()), sb = startOf(b.id());
        if (sa != sb) return sa > sb;
        const bool ca = systemCurrent_ && a.id() == *systemCurrent_;
        const bool cb = systemCurrent_ && b.id() == *systemCurrent_;
        return ca && !cb;
    });
    for (auto& s : merged) {
        const auto before = previous.find(s.id());
        if (before != previous.end() && s.showsSame(before->second, now)) s = before->second;
    }

    awaitArtwork(merged, platform::mediaTime());
    if (merged != *sources) sources.set(merged);

    if (wanted) {
        selectedID.setIfChanged(wanted);
    } else {
        const auto& list = *sources;
        const bool listed =
            *selectedID && std::any_of(list.begin(), list.end(),
                                       [&](const auto& s) { return s.id() == **selectedID; });
        if (!listed)
            selectedID.setIfChanged(list.empty() ? std::nullopt : std::optional(list.front().id()));
    }
}

// ---------------------------------------------------------------------------------------
// Scripted players

void NowPlayingMonitor::updateScriptPolling() {
    if (isRunningWanted() && !hasBridgeInput()) {
        if (scriptTimer_.isValid()) return;
        scanScriptedPlayers();
        std::weak_ptr<NowPlayingMonitor> weak = weak_from_this();
        scriptTimer_ = OrrinvelActivity::repeatingTimer(
            scriptPollInterval, 1.0,
            [weak] {
                if (auto self = weak.lock()) self->scanScriptedPlayers();
            },
            environment_.activity);
    } else if (scriptTimer_.isValid()) {
        scriptTimer_.invalidate();
        scriptTimer_ = ActivityTimer();
        scripted_.clear();
    }
}

void NowPlayingMonitor::scanScriptedPlayers() {
    if (scriptsInFlight_ || hasBridgeInput()) return;
    std::set<std::string> running;
    for (const auto& app : platform::Workspace::runningApplications())
        if (app.bundleIdentifier) running.insert(*app.bundleIdentifier);
    std::vector<std::string> targets;
    for (const auto& player : ScriptedPlayers::all) {
        if (!running.contains(player)) continue;
        if (system_ && system_->appID && *system_->appID == player) continue;
        targets.push_back(player);
    }
    if (!targets.empty()) {
        scriptsInFlight_ = true;
        std::weak_ptr<NowPlayingMonitor> weak = weak_from_this();
        platform::mainQueue().async([weak, targets = std::move(targets)]() mutable {
            if (auto self = weak.lock()) self->readScriptedPlayers(std::move(targets));
        });
    } else if (!scripted_.empty()) {
        scripted_.clear();
        publishSources();
    }
}

void NowPlayingMonitor::readScriptedPlayers(std::vector<std::string> targets) {
    readNextScriptedPlayer(std::make_shared<std::vector<std::string>>(std::move(targets)), 0,
                           std::make_shared<std::map<std::string, NowPlayingSource>>());
}

void NowPlayingMonitor::readNextScriptedPlayer(
    std::shared_ptr<std::vector<std::string>> targets, std::size_t index,
    std::shared_ptr<std::map<std::string, NowPlayingSource>> results) {
    if (index >= targets->size()) {
        scriptsInFlight_ = false;
        scripted_ = std::move(*results);
        publishSources();
        return;
    }
    const std::string bundle = (*targets)[index];
    std::weak_ptr<NowPlayingMonitor> weak = weak_from_this();
    auto allowedCheck = environment_.isAllowed ? environment_.isAllowed : Automation::isAllowed;
    auto host = environment_.scriptHost;
    // The permission check and the read run off the main thread, one player after the other.
    platform::GlobalQueue::userInitiated().async(
        [weak, targets, index, results, bundle, allowedCheck, host] {
            std::optional<std::string> output;
            const bool allowed = allowedCheck(bundle) == true;
            if (allowed)
                output = Script::runNow(
                    host, Script::guarded(ScriptedPlayers::statusScript(bundle), bundle, 2), false);
            platform::mainQueue().async([weak, targets, index, results, bundle, output] {
                auto self = weak.lock();
                if (!self) return;
                if (output && !output->empty()) {
                    if (auto source = ScriptedPlayers::source(
                            bundle, *output, applicationDisplayName(bundle), platform::wallTime()))
                        (*results)[bundle] = std::move(*source);
                }
                self->readNextScriptedPlayer(targets, index + 1, results);
            });
        });
}

// ---------------------------------------------------------------------------------------
// Artwork and icons

std::optional<Image> NowPlayingMonitor::decodeArtwork(std::string_view bytes) {
    return ImageDecoder::decodeBytes(bytes, maxArtworkSide);
}

void NowPlayingMonitor::receiveArtwork(std::string key, std::string base64) {
    std::weak_ptr<NowPlayingMonitor> weak = weak_from_this();
    platform::GlobalQueue::userInitiated().async([weak, key = std::move(key),
                                                  base64 = std::move(base64)] {
        auto bytes = platform::base64Decode(base64);
        if (!bytes) return;
        std::string data(bytes->begin(), bytes->end());
        auto image = decodeArtwork(data);
        if (!image) return;
        platform::mainQueue().async([weak, key, data = std::move(data), image = *image]() mutable {
            if (auto self = weak.lock()) self->keepArtwork(key, std::move(data), std::move(image));
        });
    });
}

namespace {
void moveToEnd(std::vector<std::string>& order, const std::string& key) {
    std::erase(order, key);
    order.push_back(key);
}
}  // namespace

void NowPlayingMonitor::keepArtwork(const std::string& key, std::string bytes, Image image) {
    artworkData_[key] = std::move(bytes);
    moveToEnd(artworkDataOrder_, key);
    while (artworkDataOrder_.size() > artworkDataLimit) {
        artworkData_.erase(artworkDataOrder_.front());
        artworkDataOrder_.erase(artworkDataOrder_.begin());
    }
    showArtwork(key, std::move(image));
}

void NowPlayingMonitor::showArtwork(const std::string& key, Image image) {
    auto next = *artworks;
    next.insert_or_assign(key, std::move(image));
    moveToEnd(artworkOrder_, key);
    while (artworkOrder_.size() > artworkLimit) {
        next.erase(artworkOrder_.front());
        artworkOrder_.erase(artworkOrder_.begin());
    }
    artworks.set(std::move(next));
}

void NowPlayingMonitor::restoreArtwork(const std::string& key) {
    if (artworks->contains(key)) return;
    const auto data = artworkData_.find(key);
    if (data == artworkData_.end()) return;
    if (!restoringArtwork_.insert(key).second) return;
    std::weak_ptr<NowPlayingMonitor> weak = weak_from_this();
    platform::GlobalQueue::userInitiated().async([weak, key, bytes = data->second] {
        auto image = decodeArtwork(bytes);
        platform::mainQueue().async([weak, key, image] {
            auto self = weak.lock();
            if (!self) return;
            self->restoringArtwork_.erase(key);
            if (image) self->showArtwork(key, *image);
        });
    });
}

void NowPlayingMonitor::awaitArtwork(const std::vector<NowPlayingSource>& list, double date) {
    std::set<std::string> named;
    for (const auto& s : list)
        if (s.artworkKey) named.insert(*s.artworkKey);
    std::erase_if(awaitedArtwork_, [&](const auto& entry) { return !named.contains(entry.first); });
    for (const auto& key : named) {
        if (artworks->contains(key) || awaitedArtwork_.contains(key)) continue;
        awaitedArtwork_[key] = date;
        restoreArtwork(key);
        std::weak_ptr<NowPlayingMonitor> weak = weak_from_this();
        platform::mainQueue().asyncAfter(artworkWait + 0.05, [weak, key] {
            if (auto self = weak.lock()) self->artworkWaitEnded(key);
        });
    }
}

void NowPlayingMonitor::artworkWaitEnded(const std::string& key) {
    if (artworks->contains(key)) return;
    if (awaitedArtwork_.contains(key)) notifyWillChange();
}

std::optional<Image> NowPlayingMonitor::artwork(const NowPlayingSource& source) {
    if (!source.artworkKey) return std::nullopt;
    const std::string& key = *source.artworkKey;
    if (const auto it = artworks->find(key); it != artworks->end()) {
        shownArtwork_.insert_or_assign(source.id(), it->second);
        return it->second;
    }
    restoreArtwork(key);
    const auto awaited = awaitedArtwork_.find(key);
    if (awaited != awaitedArtwork_.end() && platform::mediaTime() - awaited->second < artworkWait) {
        const auto shown = shownArtwork_.find(source.id());
        if (shown != shownArtwork_.end()) return shown->second;
    }
    return std::nullopt;
}

std::optional<Image> NowPlayingMonitor::icon(const NowPlayingSource& source) {
    if (!source.appID) return std::nullopt;
    if (const auto it = icons_.find(*source.appID); it != icons_.end()) return it->second;
    auto url = platform::Workspace::urlForApplication(*source.appID);
    if (!url) return std::nullopt;
    std::string path = *url;
    if (path.rfind("file://", 0) == 0) path.erase(0, 7);
    auto image = environment_.iconForFile ? environment_.iconForFile(path) : applicationIcon(path);
    if (image) icons_.insert_or_assign(*source.appID, *image);
    return image;
}

// ---------------------------------------------------------------------------------------
// The stream process

std::optional<std::filesystem::path> NowPlayingMonitor::mediaBridgePath() const {
    if (environment_.bridgeLibrary) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(*environment_.bridgeLibrary, ec)) return std::nullopt;
        return environment_.bridgeLibrary;
    }
    static const std::optional<std::filesystem::path> resource =
        []() -> std::optional<std::filesystem::path> {
        auto resources = platform::Bundle::main().resourcesPath();
        if (!resources) return std::nullopt;
        auto path = *resources / "OrrinvelMediaBridge.dylib";
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
        return path;
    }();
    return resource;
}

std::optional<std::string> NowPlayingMonitor::appName(const std::string& bundleID) const {
    return applicationDisplayName(bundleID);
}

void NowPlayingMonitor::startMediaBridge() {
    if (stream_) return;
    if (streamRestart_) streamRestart_->cancel();
    const auto library = mediaBridgePath();
    const bool bridge = library && !bridgeFailed_;
    MediaStream::Launch launch;
    launch.lineLimit = environment_.lineLimit;
    if (bridge) {
        launch.executable = environment_.perl;
        launch.arguments = {environment_.perl, "-e", bridgeLoaderScript, library->string()};
        launch.withInput = true;
    } else {
        launch.executable = environment_.scriptHost.path;
        launch.arguments = Script::arguments(environment_.scriptHost,
                                             NowPlayingScripts::nowPlayingStreamScript(), true);
    }
    streamStarted_ = platform::mediaTime();
    std::weak_ptr<NowPlayingMonitor> weak = weak_from_this();
    // Which launch the handlers belong to: a serial, never an address that a later
    // stream could reuse.
    const std::uint64_t serial = ++streamSerial_;
    auto launched = MediaStream::launch(
        launch, mediaOutputQueue(),
        [weak, serial](std::vector<std::string> lines) {
            auto self = weak.lock();
            // Lines of a process that is no longer the stream are dropped.
            if (!self || !self->stream_ || self->streamSerialRunning_ != serial) return;
            self->readBridgeLine(lines);
        },
        [weak, serial](platform::ExitStatus status) {
            if (auto self = weak.lock()) self->bridgeDidStop(serial, status);
        });
    if (launched) {
        stream_ = *launched;
        streamSerialRunning_ = serial;
    } else if (bridge) {
        bridgeFailed_ = true;
        startMediaBridge();
        return;
    }
    updateScriptPolling();
}

void NowPlayingMonitor::stopMediaBridge() {
    if (streamRestart_) streamRestart_->cancel();
    system_.reset();
    if (stream_) {
        auto stopping = std::move(stream_);
        stream_.reset();
        stopping->stop();
    }
}

void NowPlayingMonitor::bridgeDidStop(std::uint64_t serial, platform::ExitStatus status) {
    if (!stream_ || streamSerialRunning_ != serial) return;
    const bool wasBridge = stream_->hasInput();
    auto ended = std::move(stream_);
    stream_.reset();
    if (wasBridge) {
        if (platform::mediaTime() - streamStarted_ > stopCountWindow) bridgeStops_ = 0;
        ++bridgeStops_;
        const bool exited = status.kind == platform::ExitStatus::Kind::exited;
        if ((exited && (status.value == 3 || status.value == 4 || status.value == 9)) ||
            bridgeStops_ >= 3)
            bridgeFailed_ = true;
    }
    ended->stop();
    system_.reset();
    publishSources();
    updateScriptPolling();
    std::weak_ptr<NowPlayingMonitor> weak = weak_from_this();
    streamRestart_ = platform::WorkItem::make([weak] {
        auto self = weak.lock();
        if (self && self->isRunningWanted()) self->startMediaBridge();
    });
    platform::mainQueue().asyncAfter(restartDelay, streamRestart_);
}

void NowPlayingMonitor::readBridgeLine(const std::vector<std::string>& lines) {
    auto batch = readBridgeLines(lines, [this](const std::string& id) { return appName(id); });
    for (auto& art : batch.artwork) receiveArtwork(std::move(art.key), std::move(art.base64));
    if (!batch.candidate) return;
    if (auto* state = std::get_if<BridgeState>(&*batch.candidate)) {
        players_ = std::move(state->players);
        systemCurrent_ = std::move(state->current);
    } else {
        system_ = std::move(std::get<SingleSource>(*batch.candidate).source);
    }
    publishSources();
}

bool NowPlayingMonitor::writeBridgeLine(const std::string& text) {
    if (!hasBridgeInput()) return false;
    return stream_->write(text + "\n");
}

// ---------------------------------------------------------------------------------------
// Commands

void NowPlayingMonitor::runScript(const std::string& text, bool javaScript,
                                  std::function<void(std::optional<std::string>)> done) {
    Script::run(environment_.scriptHost, text, javaScript, std::move(done));
}

void NowPlayingMonitor::togglePlayPause(std::optional<NowPlayingSource> source) {
    if (!source) source = selected();
    if (!source) {
        postPlayPauseKey();
        return;
    }
    if (source->commands.contains(2) && !source->commands.contains(0))
        performCommand(PlaybackCommand::toggle, *source);
    else
        performCommand(source->isPlaying ? PlaybackCommand::pause : PlaybackCommand::play, *source);
}

void NowPlayingMonitor::skipForward(std::optional<NowPlayingSource> source) {
    skip(std::move(source), true);
}

void NowPlayingMonitor::skipBackward(std::optional<NowPlayingSource> source) {
    skip(std::move(source), false);
}

void NowPlayingMonitor::skip(std::optional<NowPlayingSource> source, bool forward) {
    if (!source) source = selected();
    if (!source) return;
    const PlaybackCommand track =
        forward ? PlaybackCommand::nextTrack : PlaybackCommand::previousTrack;
    if (source->hasTrackCommands()) {
        performCommand(track, *source);
    } else if (source->hasSkipCommands()) {
        performCommand(forward ? PlaybackCommand::skipForward : PlaybackCommand::skipBackward,
                       *source);
    } else if (!source->canSeek()) {
        performCommand(track, *source);
    } else {
        const double step = forward ? source->skipInterval : -source->skipInterval;
        seek(source, source->position(platform::wallTime()).value_or(0) + step);
    }
}

void NowPlayingMonitor::performCommand(PlaybackCommand command, const NowPlayingSource& source) {
    const double now = platform::wallTime();
    const auto p = source.position(now);
    NowPlayingSource copy = source;
    copy.elapsed = p;
    copy.stamp = now;
    switch (command) {
        case PlaybackCommand::play:
            copy.isPlaying = true;
            break;
        case PlaybackCommand::pause:
            copy.isPlaying = false;
            break;
        case PlaybackCommand::toggle:
            copy.isPlaying = !copy.isPlaying;
            break;
        case PlaybackCommand::skipForward:
        case PlaybackCommand::skipBackward:
            if (p) {
                const double step = command == PlaybackCommand::skipForward ? source.skipInterval
                                                                            : -source.skipInterval;
                copy.elapsed = std::clamp(*p + step, 0.0, *source.duration);
            }
            break;
        default:
            break;
    }
    replaceSource(copy);
    publishSources();

    std::weak_ptr<NowPlayingMonitor> weak = weak_from_this();
    switch (source.origin.kind()) {
        case NowPlayingSource::Origin::Kind::player:
            writeBridgeLine(commandLine(source.origin.payload(), command.number()));
            break;
        case NowPlayingSource::Origin::Kind::script:
            if (auto word = command.appleScript()) {
                runScript(Script::guarded(*word, source.origin.payload(), 2), false, [weak](auto) {
                    if (auto self = weak.lock()) self->scanScriptedPlayers();
                });
            }
            break;
        case NowPlayingSource::Origin::Kind::system:
            if (!writeBridgeLine(commandLine(std::nullopt, command.number()))) {
                runScript(NowPlayingScripts::mediaRemoteCommandScript(command.number()), true,
                          [weak](auto) {
                              platform::mainQueue().asyncAfter(0.3, [weak] {
                                  auto self = weak.lock();
                                  if (!self) return;
                                  self->runScript(NowPlayingScripts::nowPlayingOnceScript(), true,
                                                  [weak](std::optional<std::string> text) {
                                                      auto self = weak.lock();
                                                      if (text && self)
                                                          self->readBridgeLine({*text});
                                                  });
                              });
                          });
            }
            break;
    }
}

void NowPlayingMonitor::seek(std::optional<NowPlayingSource> source, double position) {
    if (!source) source = selected();
    if (!source || !source->canSeek()) return;
    if (!std::isfinite(position)) return;
    const double target = std::clamp(position, 0.0, *source->duration);
    NowPlayingSource copy = *source;
    copy.elapsed = target;
    copy.stamp = platform::wallTime();
    replaceSource(copy);
    publishSources();
    const std::string text = *twoDecimals(target);
    std::weak_ptr<NowPlayingMonitor> weak = weak_from_this();
    switch (source->origin.kind()) {
        case NowPlayingSource::Origin::Kind::player:
            writeBridgeLine(*seekLine(source->origin.payload(), target));
            break;
        case NowPlayingSource::Origin::Kind::script:
            runScript(
                Script::guarded("set player position to " + text, source->origin.payload(), 2),
                false, [weak](auto) {
                    if (auto self = weak.lock()) self->scanScriptedPlayers();
                });
            break;
        case NowPlayingSource::Origin::Kind::system:
            if (!writeBridgeLine(*seekLine(std::nullopt, target)))
                runScript(NowPlayingScripts::mediaRemoteSeekScript(target), true, [](auto) {});
            break;
    }
}

void NowPlayingMonitor::replaceSource(const NowPlayingSource& source) {
    switch (source.origin.kind()) {
        case NowPlayingSource::Origin::Kind::player:
            for (auto& p : players_)
                if (p.id() == source.origin.payload()) {
                    p = source;
                    break;
                }
            break;
        case NowPlayingSource::Origin::Kind::script:
            scripted_[source.origin.payload()] = source;
            break;
        case NowPlayingSource::Origin::Kind::system:
            system_ = source;
            break;
    }
}

void NowPlayingMonitor::postPlayPauseKey() {
    const auto& key = environment_.mediaKey;
    const bool allowed = key.mayPost ? key.mayPost() : platform::preflightPostEventAccess();
    if (allowed) {
        for (std::int64_t flags : {0xA00, 0xB00}) {
            const std::int64_t data1 = (std::int64_t{16} << 16) | flags;
            if (key.postKey)
                key.postKey(data1);
            else
                platform::postSystemDefinedEvent(
                    {.modifierFlags = static_cast<std::uint64_t>(flags),
                     .subtype = 8,
                     .data1 = data1,
                     .data2 = -1});
        }
        return;
    }
    runScript(NowPlayingScripts::mediaRemoteCommandScript(PlaybackCommand::play), true,
              [](auto) {});
}

void NowPlayingMonitor::activatePlayer(const NowPlayingSource& source) {
    if (!source.appID) return;
    const auto running = platform::Workspace::runningApplications(*source.appID);
    if (!running.empty()) {
        platform::Workspace::activate(running.front().processIdentifier);
        return;
    }
    if (auto url = platform::Workspace::urlForApplication(*source.appID))
        platform::Workspace::openURL(*url);
}

}  // namespace orrinvel

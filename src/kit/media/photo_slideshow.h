#pragma once
// One slideshow per photo widget, keyed by the widget's id: the current and previous
// picture of a folder (or of the demo images), a history of 30 for going back and forth,
// a one-shot timer armed again after every change that skips changes during a pause,
// and the folder access a bookmark gives.
//
// Everything here belongs to the main thread. Folder listings and decodes run on the
// slideshow's serial queue "app.quennorbask.kit.photos"; each result comes back to the
// main queue and is used only while the slideshow, the session and its generation are
// unchanged. shared() is the program's instance; tests make their own.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/media/image.h"
#include "kit/media/photo_folder.h"
#include "kit/services/orrinvel_activity.h"
#include "platform/dispatch.h"
#include "platform/published.h"
#include "platform/run_loop.h"

namespace orrinvel {

class PhotoSlideshow : public platform::ObservableObject,
                       public std::enable_shared_from_this<PhotoSlideshow> {
  public:
    struct Photo {
        std::int64_t id = 0;
        std::optional<std::filesystem::path> url;
        Image image;
        bool operator==(const Photo& other) const { return id == other.id; }
    };
    struct Frame {
        std::optional<Photo> current;
        std::optional<Photo> previous;
        bool isEmpty = false;
        bool operator==(const Frame&) const = default;
        static Frame blank() { return {}; }
        static Frame empty() { return {std::nullopt, std::nullopt, true}; }
    };
    struct Folder {
        std::string path;
        std::optional<std::string> bookmark;
        bool operator==(const Folder&) const = default;
        std::string name() const { return PhotoFolder::displayName(path); }
    };

    static inline const std::vector<int> minuteChoices{1, 5, 10, 30, 60};
    static constexpr int defaultMinutes = 10;
    static constexpr int pickAttempts = 4;
    static constexpr std::size_t historyLimit = 30;

    struct Options {
        std::shared_ptr<OrrinvelActivity> activity{};  // none: the shared tracker
        std::function<std::size_t(std::size_t count)>
            random{};  // a pick in 0..<count; none: system
    };

    static PhotoSlideshow& shared();
    static std::shared_ptr<PhotoSlideshow> make(Options options);
    ~PhotoSlideshow();

    platform::Published<std::map<std::string, Frame>> frames{*this, {}};

    void start(const std::string& id, std::optional<Folder> folder, int minutes, double pixels);
    void stop(const std::string& id);
    void end(const std::string& id);
    void next(const std::string& id);
    void previous(const std::string& id);
    bool hasNext(const std::string& id) const;
    bool hasPrevious(const std::string& id) const;
    std::optional<std::filesystem::path> currentURL(const std::string& id) const;
    void setDemo(std::optional<std::vector<Image>> images);

    // A session's state, for hosts that show it and for tests.
    struct SessionState {
        std::vector<std::filesystem::path> files, history;
        int position = -1;
        bool running = false;
        std::optional<double> timerDelay;  // seconds from arming to firing
        bool scoped = false;
        std::int64_t generation = 0;
    };
    std::optional<SessionState> sessionState(const std::string& id) const;
    // Waits until the background queue has run what was sent so far (tests and shutdown).
    void waitForBackground();

  private:
    struct Session {
        std::optional<Folder> folder;
        int minutes = 1;
        double pixels = 0;
        bool running = false;
        std::vector<std::filesystem::path> files;
        std::shared_ptr<platform::Timer> timer;
        double timerDelay = 0;
        std::optional<double> shownAt;  // media time
        std::vector<std::filesystem::path> history;
        int position = -1;
        std::optional<std::filesystem::path> scoped;
        std::int64_t generation = 0;
        int demoIndex = -1;
    };
    struct Listing {
        std::string id;
        std::int64_t generation;
        std::optional<std::filesystem::path> access;
        std::vector<std::filesystem::path> files;
        bool showNow;
    };

    explicit PhotoSlideshow(Options options);
    OrrinvelActivity& activity() const;
    Session* session(const std::string& id);
    const Session* session(const std::string& id) const;
    bool showsPicture(const std::string& id) const;
    void setFrame(const std::string& id, std::optional<Frame> frame);

    void changeFolder(const std::string& id, Session& s, std::optional<Folder> folder);
    void reload(const std::string& id, bool showNow);
    void schedule(const std::string& id);
    void tick(const std::string& id);
    void applyListing(Listing listing);
    void pickNew(const std::string& id, std::vector<std::filesystem::path> list, int attempts);
    void applyDecoded(const std::string& id, std::int64_t generation, std::optional<Image> image,
                      const std::filesystem::path& url, int attempts);
    void showHistory(const std::string& id, int index);
    void applyHistoryDecoded(const std::string& id, std::int64_t generation, int index,
                             const std::filesystem::path& url, std::optional<Image> image);
    void advanceDemo(const std::string& id, int step);
    void present(Photo photo, const std::string& id);
    void markEmpty(const std::string& id);

    Options options_;
    std::map<std::string, Session> sessions_;
    std::int64_t lastID_ = 0;
    std::unique_ptr<platform::SerialQueue> queue_;
    std::optional<std::vector<Image>> demo_;
    std::size_t demoStart_ = 0;
};

}  // namespace orrinvel

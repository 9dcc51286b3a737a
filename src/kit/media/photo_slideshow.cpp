#include "kit/media/photo_slideshow.h"

#include <algorithm>
#include <random>

#include "platform/clock.h"
#include "platform/thread.h"

namespace orrinvel {

namespace {

std::size_t systemRandom(std::size_t count) {
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(engine);
}

}  // namespace

PhotoSlideshow& PhotoSlideshow::shared() {
    static std::shared_ptr<PhotoSlideshow> instance = make({});
    return *instance;
}

std::shared_ptr<PhotoSlideshow> PhotoSlideshow::make(Options options) {
    return std::shared_ptr<PhotoSlideshow>(new PhotoSlideshow(std::move(options)));
}

PhotoSlideshow::PhotoSlideshow(Options options)
    : options_(std::move(options)),
      queue_(std::make_unique<platform::SerialQueue>("app.quennorbask.kit.photos",
                                                     platform::QualityOfService::utility)) {
    if (!options_.random) options_.random = systemRandom;
}

PhotoSlideshow::~PhotoSlideshow() {
    queue_.reset();  // joins the worker; what it had queued is dropped
    for (auto& [id, s] : sessions_) {
        if (s.timer) s.timer->invalidate();
        if (s.scoped) FolderAccess::stop(*s.scoped);
    }
}

void PhotoSlideshow::waitForBackground() {
    queue_->sync([] {});
}

OrrinvelActivity& PhotoSlideshow::activity() const {
    return options_.activity ? *options_.activity : OrrinvelActivity::shared();
}

PhotoSlideshow::Session* PhotoSlideshow::session(const std::string& id) {
    const auto it = sessions_.find(id);
    return it == sessions_.end() ? nullptr : &it->second;
}

const PhotoSlideshow::Session* PhotoSlideshow::session(const std::string& id) const {
    const auto it = sessions_.find(id);
    return it == sessions_.end() ? nullptr : &it->second;
}

bool PhotoSlideshow::showsPicture(const std::string& id) const {
    const auto it = frames->find(id);
    return it != frames->end() && it->second.current.has_value();
}

void PhotoSlideshow::setFrame(const std::string& id, std::optional<Frame> frame) {
    auto next = *frames;
    if (frame)
        next.insert_or_assign(id, std::move(*frame));
    else if (!next.erase(id))
        return;
    frames.set(std::move(next));
}

// ---------------------------------------------------------------------------------------
// What a widget calls

void PhotoSlideshow::start(const std::string& id, std::optional<Folder> folder, int minutes,
                           double pixels) {
    auto [it, made] = sessions_.try_emplace(id);
    Session& s = it->second;
    if (made) s.minutes = minutes;
    s.pixels = std::max(s.pixels, pixels);
    s.minutes = std::max(1, minutes);
    if (s.folder != folder) changeFolder(id, s, std::move(folder));
    s.running = true;
    if (demo_) {
        if (!showsPicture(id)) advanceDemo(id, +1);
    } else if (s.folder) {
        reload(id, !showsPicture(id));
    } else {
        const auto f = frames->find(id);
        if (f == frames->end() || !(f->second == Frame::blank())) setFrame(id, Frame::blank());
    }
    schedule(id);
}

void PhotoSlideshow::stop(const std::string& id) {
    Session* s = session(id);
    if (!s) return;
    s->running = false;
    if (s->timer) s->timer->invalidate();
    s->timer.reset();
}

void PhotoSlideshow::end(const std::string& id) {
    const auto it = sessions_.find(id);
    if (it == sessions_.end()) return;
    if (it->second.timer) it->second.timer->invalidate();
    if (it->second.scoped) FolderAccess::stop(*it->second.scoped);
    sessions_.erase(it);
    setFrame(id, std::nullopt);
}

void PhotoSlideshow::next(const std::string& id) {
    Session* s = session(id);
    if (!s) return;
    if (demo_) {
        advanceDemo(id, +1);
    } else if (s->position + 1 < static_cast<int>(s->history.size())) {
        showHistory(id, s->position + 1);
    } else if (s->files.empty()) {
        return;
    } else {
        pickNew(id, s->files, pickAttempts);
    }
    if ((s = session(id))) s->shownAt = platform::mediaTime();
    schedule(id);
}

void PhotoSlideshow::previous(const std::string& id) {
    Session* s = session(id);
    if (!s) return;
    if (demo_) {
        advanceDemo(id, -1);
    } else if (s->position <= 0) {
        return;
    } else {
        showHistory(id, s->position - 1);
    }
    if ((s = session(id))) s->shownAt = platform::mediaTime();
    schedule(id);
}

bool PhotoSlideshow::hasNext(const std::string& id) const {
    if (demo_) return true;
    const Session* s = session(id);
    return s && !s->files.empty();
}

bool PhotoSlideshow::hasPrevious(const std::string& id) const {
    if (demo_) return false;
    const Session* s = session(id);
    return s && s->position > 0;
}

std::optional<std::filesystem::path> PhotoSlideshow::currentURL(const std::string& id) const {
    const auto it = frames->find(id);
    if (it == frames->end() || !it->second.current) return std::nullopt;
    return it->second.current->url;
}

void PhotoSlideshow::setDemo(std::optional<std::vector<Image>> images) {
    demo_ = (images && !images->empty()) ? std::move(images) : std::nullopt;
    demoStart_ = 0;
    std::vector<std::string> ids;
    for (const auto& [id, s] : sessions_) ids.push_back(id);
    for (const auto& id : ids) {
        Session* s = session(id);
        if (!s) continue;
        s->demoIndex = -1;
        if (demo_) {
            advanceDemo(id, +1);
        } else {
            setFrame(id, std::nullopt);
            if (s->folder)
                reload(id, true);
            else
                setFrame(id, Frame::blank());
        }
    }
}

std::optional<PhotoSlideshow::SessionState> PhotoSlideshow::sessionState(
    const std::string& id) const {
    const Session* s = session(id);
    if (!s) return std::nullopt;
    SessionState state{s->files,     s->history,   s->position,
                       s->running,   std::nullopt, s->scoped.has_value(),
                       s->generation};
    if (s->timer && s->timer->isValid()) state.timerDelay = s->timerDelay;
    return state;
}

// ---------------------------------------------------------------------------------------
// Folders and the timer

void PhotoSlideshow::changeFolder(const std::string& id, Session& s, std::optional<Folder> folder) {
    if (s.scoped) FolderAccess::stop(*s.scoped);
    s.scoped.reset();
    s.folder = std::move(folder);
    s.files.clear();
    s.history.clear();
    s.position = -1;
    s.shownAt.reset();
    ++s.generation;
    if (demo_) return;
    if (s.folder)
        setFrame(id, std::nullopt);
    else
        setFrame(id, Frame::blank());
}

void PhotoSlideshow::reload(const std::string& id, bool showNow) {
    Session* s = session(id);
    if (!s || !s->folder) return;
    const bool lacksAccess = !s->scoped;
    std::weak_ptr<PhotoSlideshow> weak = weak_from_this();
    queue_->async(
        [weak, id, folder = *s->folder, lacksAccess, generation = s->generation, showNow] {
            std::filesystem::path url = folder.path;
            std::optional<std::filesystem::path> handed;
            if (folder.bookmark) {
                if (auto resolved = PhotoFolder::resolve(*folder.bookmark)) {
                    url = resolved->resolvedURL;
                    if (resolved->accessing) {
                        if (lacksAccess)
                            handed = url;
                        else
                            FolderAccess::stop(url);
                    }
                }
            }
            Listing listing{id, generation, handed, PhotoFolder::pictures(url), showNow};
            platform::mainQueue().async([weak, listing = std::move(listing)]() mutable {
                auto self = weak.lock();
                if (!self) {
                    if (listing.access) FolderAccess::stop(*listing.access);
                    return;
                }
                self->applyListing(std::move(listing));
            });
        });
}

void PhotoSlideshow::schedule(const std::string& id) {
    Session* s = session(id);
    if (!s) return;
    if (s->timer) s->timer->invalidate();
    s->timer.reset();
    if (!s->running || (!s->folder && !demo_)) return;
    const double interval = static_cast<double>(static_cast<std::int64_t>(s->minutes) * 60);
    const double elapsed = s->shownAt ? platform::mediaTime() - *s->shownAt : 0;
    const double delay = elapsed < interval ? interval - elapsed : 4.0;
    std::weak_ptr<PhotoSlideshow> weak = weak_from_this();
    s->timerDelay = delay;
    s->timer = platform::RunLoop::main().addTimer(
        platform::mediaTime() + delay, 0,
        [weak, id](platform::Timer&) {
            if (auto self = weak.lock()) self->tick(id);
        },
        std::min(delay / 10, 5.0));
}

void PhotoSlideshow::tick(const std::string& id) {
    Session* s = session(id);
    if (!s || !s->running) return;
    if (activity().pauses().empty()) {
        if (demo_)
            advanceDemo(id, +1);
        else
            reload(id, true);
    }
    if ((s = session(id))) s->shownAt = platform::mediaTime();
    schedule(id);
}

// ---------------------------------------------------------------------------------------
// Picture choice

void PhotoSlideshow::applyListing(Listing listing) {
    platform::assertMainThread();
    Session* s = session(listing.id);
    if (!s || s->generation != listing.generation) {
        if (listing.access) FolderAccess::stop(*listing.access);
        return;
    }
    if (listing.access) {
        if (!s->scoped)
            s->scoped = listing.access;
        else
            FolderAccess::stop(*listing.access);
    }
    if (demo_) return;
    s->files = listing.files;
    if (!listing.files.empty()) {
        if (listing.showNow || !showsPicture(listing.id))
            pickNew(listing.id, std::move(listing.files), pickAttempts);
    } else {
        markEmpty(listing.id);
    }
}

void PhotoSlideshow::pickNew(const std::string& id, std::vector<std::filesystem::path> list,
                             int attempts) {
    Session* s = session(id);
    if (!s) return;
    if (attempts < 1) {
        if (!showsPicture(id)) markEmpty(id);
        return;
    }
    std::vector<std::filesystem::path> candidates;
    if (list.size() < 2) {
        candidates = std::move(list);
    } else {
        const auto shown = currentURL(id);
        for (auto& url : list)
            if (!shown || url != *shown) candidates.push_back(std::move(url));
    }
    if (candidates.empty()) return;
    const std::size_t pick = std::min(options_.random(candidates.size()), candidates.size() - 1);
    std::weak_ptr<PhotoSlideshow> weak = weak_from_this();
    queue_->async([weak, id, url = candidates[pick], pixels = s->pixels, generation = s->generation,
                   attempts] {
        auto image = PhotoFolder::thumbnail(url, pixels);
        platform::mainQueue().async(
            [weak, id, url, generation, attempts, image = std::move(image)] {
                if (auto self = weak.lock())
                    self->applyDecoded(id, generation, image, url, attempts);
            });
    });
}

void PhotoSlideshow::applyDecoded(const std::string& id, std::int64_t generation,
                                  std::optional<Image> image, const std::filesystem::path& url,
                                  int attempts) {
    platform::assertMainThread();
    Session* s = session(id);
    if (!s || s->generation != generation || demo_) return;
    if (image) {
        present(Photo{++lastID_, url, *image}, id);
        s->history.resize(static_cast<std::size_t>(s->position + 1));
        s->history.push_back(url);
        if (s->history.size() > historyLimit)
            s->history.erase(s->history.begin(),
                             s->history.end() - static_cast<long>(historyLimit));
        s->position = static_cast<int>(s->history.size()) - 1;
        return;
    }
    std::erase(s->files, url);
    if (!s->files.empty())
        pickNew(id, s->files, attempts - 1);
    else
        markEmpty(id);
}

void PhotoSlideshow::showHistory(const std::string& id, int index) {
    Session* s = session(id);
    if (!s || index < 0 || index >= static_cast<int>(s->history.size())) return;
    std::weak_ptr<PhotoSlideshow> weak = weak_from_this();
    queue_->async([weak, id, url = s->history[static_cast<std::size_t>(index)], pixels = s->pixels,
                   generation = s->generation, index] {
        auto image = PhotoFolder::thumbnail(url, pixels);
        platform::mainQueue().async([weak, id, url, generation, index, image = std::move(image)] {
            if (auto self = weak.lock())
                self->applyHistoryDecoded(id, generation, index, url, image);
        });
    });
}

void PhotoSlideshow::applyHistoryDecoded(const std::string& id, std::int64_t generation, int index,
                                         const std::filesystem::path& url,
                                         std::optional<Image> image) {
    platform::assertMainThread();
    Session* s = session(id);
    if (!s || s->generation != generation || demo_) return;
    if (index < 0 || index >= static_cast<int>(s->history.size()) ||
        s->history[static_cast<std::size_t>(index)] != url)
        return;
    if (image) {
        s->position = index;
        present(Photo{++lastID_, url, *image}, id);
        return;
    }
    s->history.erase(s->history.begin() + index);
    s->position = std::min(s->position, static_cast<int>(s->history.size()) - 1);
}

void PhotoSlideshow::advanceDemo(const std::string& id, int step) {
    Session* s = session(id);
    if (!demo_ || !s) return;
    const int n = static_cast<int>(demo_->size());
    int index;
    if (s->demoIndex < 0) {
        index = static_cast<int>(demoStart_ % static_cast<std::size_t>(n));
        ++demoStart_;
    } else {
        index = ((s->demoIndex + step) % n + n) % n;
    }
    s->demoIndex = index;
    present(Photo{++lastID_, std::nullopt, (*demo_)[static_cast<std::size_t>(index)]}, id);
}

void PhotoSlideshow::present(Photo photo, const std::string& id) {
    Frame frame;
    if (const auto it = frames->find(id); it != frames->end()) frame.previous = it->second.current;
    frame.current = std::move(photo);
    setFrame(id, std::move(frame));
    if (Session* s = session(id)) s->shownAt = platform::mediaTime();
}

void PhotoSlideshow::markEmpty(const std::string& id) {
    const auto it = frames->find(id);
    if (it != frames->end() && it->second.isEmpty) return;
    setFrame(id, Frame::empty());
}

}  // namespace orrinvel

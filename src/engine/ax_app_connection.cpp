// The connection's life: creation, its thread, the read requests and stop.
#include "engine/ax_app_connection.h"

#include <array>
#include <cassert>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/ax_values.h"
#include "desktop/window_server_window.h"
#include "platform/clock.h"
#include "platform/dispatch.h"

namespace kesta {

using platform::AXAttributeValue;
using platform::AXElement;
using platform::AXError;
using platform::AXAttribute::focusedWindow;
using platform::AXAttribute::windows;

namespace {

// The seven window attributes, read in one request, in this order.
constexpr std::array<std::string_view, 7> kSnapshotAttributes = {
    platform::AXAttribute::role,      platform::AXAttribute::subrole,
    platform::AXAttribute::title,     platform::AXAttribute::position,
    platform::AXAttribute::size,      platform::AXAttribute::minimized,
    platform::AXAttribute::fullScreen};

std::optional<std::string> textOf(const std::optional<AXAttributeValue>& v) {
    if (v && v->stringValue()) return *v->stringValue();
    return std::nullopt;
}

// A Boolean gives its value, a number object its truth; anything else is false.
bool flagOf(const std::optional<AXAttributeValue>& v) {
    if (!v) return false;
    if (const bool* b = v->boolValue()) return *b;
    if (const auto* n = v->numberValue()) return n->value != 0;
    return false;
}

bool settable(const AXElement& element, std::string_view attribute) {
    auto answer = element.isAttributeSettable(attribute);
    return answer.hasValue() && *answer;
}

// Calls the completion exactly once: with the answer when the request ran, else (when the
// request is dropped unrun) with the answer of a failed read.
template <class T>
class Completion {
  public:
    Completion(std::function<void(T)> fn, T noAnswer)
        : fn_(std::move(fn)), noAnswer_(std::move(noAnswer)) {}
    Completion(const Completion&) = delete;
    Completion& operator=(const Completion&) = delete;
    ~Completion() {
        if (fn_) std::exchange(fn_, nullptr)(std::move(noAnswer_));
    }
    void operator()(T value) {
        if (fn_) std::exchange(fn_, nullptr)(std::move(value));
    }

  private:
    std::function<void(T)> fn_;
    T noAnswer_;
};

// The system-wide messaging timeout is set once per process, before the first
// application element is made.
void setSystemWideTimeoutOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        (void)AXElement::systemWide().setMessagingTimeout(AXAppConnection::kMessagingTimeout);
    });
}

AXElement makeApplicationElement(pid_t pid) {
    setSystemWideTimeoutOnce();
    AXElement app = AXElement::application(pid);
    (void)app.setMessagingTimeout(AXAppConnection::kMessagingTimeout);
    return app;
}

// A connection thread whose last owner is itself cannot be joined; it stays here, still
// reachable, until the process ends.
void keepToProcessEnd(std::shared_ptr<platform::Thread> thread) {
    static std::mutex lock;
    static auto* kept = new std::vector<std::shared_ptr<platform::Thread>>();
    std::lock_guard<std::mutex> g(lock);
    kept->push_back(std::move(thread));
}

}  // namespace

const std::set<std::string, std::less<>>& AXAppConnection::enhancedUIKeptOff() {
    static const std::set<std::string, std::less<>> ids = {
        "com.google.Chrome",        "com.google.Chrome.beta",     "com.google.Chrome.dev",
        "com.google.Chrome.canary", "org.chromium.Chromium",      "com.brave.Browser",
        "com.brave.Browser.beta",   "com.microsoft.edgemac",      "com.microsoft.edgemac.Beta",
        "com.vivaldi.Vivaldi",      "company.thebrowser.Browser", "com.operasoftware.Opera",
    };
    return ids;
}

std::string AXAppConnection::displayName(const std::optional<std::string>& localizedName,
                                         const std::optional<std::string>& bundleID, pid_t pid) {
    if (localizedName) return *localizedName;
    if (bundleID) return *bundleID;
    return "pid " + std::to_string(pid);
}

std::shared_ptr<AXAppConnection> AXAppConnection::create(pid_t pid,
                                                         std::optional<std::string> bundleID,
                                                         std::string name, WriteHandler onWrite) {
    if (!isOtherAppProcess(pid)) return nullptr;
    return std::shared_ptr<AXAppConnection>(
        new AXAppConnection(pid, std::move(bundleID), std::move(name), std::move(onWrite)));
}

AXAppConnection::AXAppConnection(pid_t pid, std::optional<std::string> bundleID, std::string name,
                                 WriteHandler onWrite)
    : pid_(pid),
      bundleID_(std::move(bundleID)),
      name_(std::move(name)),
      app_(makeApplicationElement(pid)),
      restoresEnhancedUI_(!enhancedUIKeptOff().contains(bundleID_.value_or(""))),
      onWrite_(std::move(onWrite)) {
    // Room for a glide's first frames, so that the first frame after a press allocates
    // nothing for the windows of an application.
    pending_.reserve(kReservedEntries);
    pendingIDs_.reserve(kReservedEntries);
    notePendingEntries();
}

AXAppConnection::~AXAppConnection() {
    // The thread hands its hold to the main thread as it ends, so this runs on its own
    // thread only when the main loop has already stopped (the process is ending). A thread
    // cannot join itself; it is left to the end of the process then.
    if (thread_ && thread_->id() == std::this_thread::get_id())
        keepToProcessEnd(std::move(thread_));
}

std::string AXAppConnection::threadName() const {
    return "Orrinvel Kesta \u00b7 " + name_ + " (" + std::to_string(pid_) + ")";
}

void AXAppConnection::startConnectionThread() {
    platform::assertMainThread();
    if (thread_) return;
    thread_ = std::make_shared<platform::Thread>(
        threadName(), platform::QualityOfService::userInteractive,
        [self = shared_from_this()]() mutable {
            auto connection = std::move(self);
            connection->runThread();
            // Let go on the main thread: the last owner must not be this thread, which
            // cannot join itself.
            platform::RunLoop::main().perform([keep = std::move(connection)] {},
                                              platform::RunLoopMode::commonModes);
        });
    thread_->start();
    started_.wait();
}

void AXAppConnection::runThread() {
    runLoop_ = platform::RunLoop::currentShared();
    started_.signal();
    // The loop runs until stop; it needs no source to stay alive while idle.
    runLoop_->run();
}

void AXAppConnection::joinConnectionThread() {
    if (thread_) thread_->join();
}

bool AXAppConnection::post(std::function<void()> block) {
    // A refused block stays here: it must not complete inside this call. perform wakes the
    // loop when it sleeps; a loop that is awake finds the block.
    if (!stopped_.load() && runLoop_ && runLoop_->performOrKeep(block)) return true;
    // A request that cannot run completes later on the main queue, never inside the call
    // that made it: the block is let go of there, unrun, and its completion answers.
    platform::mainQueue().async([dropped = std::move(block)] {});
    return false;
}

void AXAppConnection::stop() {
    {
        std::lock_guard<platform::Lock> g(lock_);
        clearPending();
    }
    if (stopped_.exchange(true) || !runLoop_) return;
    runLoop_->perform([self = shared_from_this()] { self->finishOnThread(); });
}

void AXAppConnection::finishOnThread() {
    restoreEnhancedUI();
    if (restoreTimer_) restoreTimer_->invalidate();
    restoreTimer_.reset();
    if (frameTimer_) frameTimer_->invalidate();
    frameTimer_.reset();
    elements_.clear();
    // Requests still queued are dropped, and complete without an answer.
    platform::RunLoop::current().stop();
}

void AXAppConnection::countRead(double start, bool answered) {
    const double duration = platform::mediaTime() - start;
    std::lock_guard<platform::Lock> g(lock_);
    stats_.reads += 1;
    stats_.lastReadDuration = duration;
    if (!answered) stats_.unanswered += 1;
}

void AXAppConnection::readFocusedWindow(SnapshotCompletion completion) {
    auto done = std::make_shared<Completion<std::optional<WindowSnapshot>>>(std::move(completion),
                                                                            std::nullopt);
    post([self = shared_from_this(), done] {
        const double start = platform::mediaTime();
        std::optional<WindowSnapshot> snapshot;
        bool found = false;
        auto focused = self->app_.copyAttributeValue(focusedWindow);
        if (focused.hasValue() && focused->elementValue()) {
            found = true;
            snapshot = self->readSnapshot(*focused->elementValue());
        } else {
            auto list = self->app_.copyAttributeValue(windows);
            auto elements = list.hasValue() ? axElements(*list) : std::vector<AXElement>{};
            if (!elements.empty()) {
                found = true;
                snapshot = self->readSnapshot(elements.front());
            }
        }
        self->countRead(start, found);
        (*done)(std::move(snapshot));
    });
}

void AXAppConnection::readWindow(std::uint32_t windowID, SnapshotCompletion completion) {
    auto done = std::make_shared<Completion<std::optional<WindowSnapshot>>>(std::move(completion),
                                                                            std::nullopt);
    post([self = shared_from_this(), windowID, done] {
        const double start = platform::mediaTime();
        std::optional<AXElement> element;
        if (auto it = self->elements_.find(windowID); it != self->elements_.end()) {
            element = it->second;
        } else {
            element = self->findWindowElement(windowID);
        }
        std::optional<WindowSnapshot> snapshot;
        if (element) snapshot = self->readSnapshot(*element);
        self->countRead(start, element.has_value());
        (*done)(std::move(snapshot));
    });
}

void AXAppConnection::scanApp(ScanCompletion completion) {
    auto done =
        std::make_shared<Completion<AppScan>>(std::move(completion), AppScan::noAnswer(pid_));
    post([self = shared_from_this(), done] {
        const double start = platform::mediaTime();
        auto list = self->app_.copyAttributeValue(windows);
        if (!list.hasValue() && list.error() != AXError::noValue) {
            self->countRead(start, false);
            AppScan scan = AppScan::noAnswer(self->pid_);
            scan.duration = platform::mediaTime() - start;
            (*done)(std::move(scan));
            return;
        }
        AppScan scan{self->pid_, {}, std::nullopt, true, 0};
        if (list.hasValue()) {
            for (const auto& element : axElements(*list))
                if (auto snapshot = self->readSnapshot(element))
                    scan.windows.push_back(std::move(*snapshot));
        }
        auto focused = self->app_.copyAttributeValue(focusedWindow);
        if (focused.hasValue() && focused->elementValue()) {
            auto number = focused->elementValue()->windowNumber();
            if (number.hasValue() && *number != 0) scan.focusedWindowID = *number;
        }
        self->countRead(start, true);
        scan.duration = platform::mediaTime() - start;
        (*done)(std::move(scan));
    });
}

std::optional<WindowSnapshot> AXAppConnection::readSnapshot(const AXElement& element) {
    auto number = element.windowNumber();
    if (!number.hasValue() || *number == 0) return std::nullopt;
    elements_.insert_or_assign(*number, element);

    const auto read = copyAttributeValues(element, kSnapshotAttributes);
    WindowSnapshot s;
    s.windowID = *number;
    s.role = textOf(read.values[0]);
    s.subrole = textOf(read.values[1]);
    s.title = textOf(read.values[2]);
    auto position = axPointValue(read.values[3]);
    auto size = axSizeValue(read.values[4]);
    if (position && size) s.frame = platform::Rect(*position, *size);
    s.isMinimized = flagOf(read.values[5]);
    s.isFullScreen = flagOf(read.values[6]);
    s.positionSettable = settable(element, platform::AXAttribute::position);
    s.sizeSettable = settable(element, platform::AXAttribute::size);
    return s;
}

std::optional<AXElement> AXAppConnection::findWindowElement(std::uint32_t windowID) {
    auto list = app_.copyAttributeValue(windows);
    if (!list.hasValue()) return std::nullopt;
    for (const auto& element : axElements(*list)) {
        auto number = element.windowNumber();
        if (number.hasValue() && *number != 0 && *number == windowID) {
            elements_.insert_or_assign(windowID, element);
            return element;
        }
    }
    return std::nullopt;
}

WriteStats AXAppConnection::stats() const {
    std::lock_guard<platform::Lock> g(lock_);
    return stats_;
}

double AXAppConnection::takeRecentBatchCost() {
    return recentBatchCost_.exchange(0.0);
}

void AXAppConnection::prefetchForWrite() const {
    // The lock with the batch cost and the waiting writes' bookkeeping: addresses only, no
    // field read without the lock.
    __builtin_prefetch(&recentBatchCost_, 1);
    __builtin_prefetch(&pending_, 1);
    __builtin_prefetch(&pendingIDs_, 1);
    // The entry the next write fills: after a drain the connection thread has it.
    if (const void* entries = pendingEntries_.load(std::memory_order_relaxed))
        __builtin_prefetch(entries, 1);
}

}  // namespace kesta

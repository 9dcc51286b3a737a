#pragma once
// Notification centres: the process's local centre, the workspace centre (system
// events such as sleep, wake and application activation) and the distributed
// centre (named notifications between the processes of one user).
//
// Semantics common to every centre:
// - post, addObserver and removeObserver may be called from any thread.
// - A post reaches the observers registered when it starts, in registration
//   order, each on its delivery target: synchronously on the posting thread, or
//   as a block queued on a run loop (a queue's loop), in post order.
// - An observer registered with a name gets only that name (an empty name: every
//   name); one registered with a sender gets only posts whose object equals it.
// - Once removeObserver has returned, the observer's handler is not called again,
//   not even for deliveries already queued, and no call of it runs on another
//   thread: removal waits for a call in progress there (so never remove an
//   observer while holding a lock its handler takes). Removing an observer (itself
//   or another) from inside a handler is safe; an observer added during a delivery
//   first hears the next post.
// - addObserver returns an invalid token (isValid() false) when the centre cannot
//   deliver to it (the distributed centre without its socket); nothing is registered.
// - A delivery queued on a loop that stops is dropped.

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dispatch.h"
#include "platform/expected.h"
#include "platform/plist.h"
#include "platform/run_loop.h"
#include "platform/unique_fd.h"

namespace platform {

struct Notification {
    std::string name;
    // The sender, as text; none when the post names no sender.
    std::optional<std::string> object;
    PlistValue::Dictionary userInfo;

    friend bool operator==(const Notification&, const Notification&) = default;
};
std::ostream& operator<<(std::ostream& os, const Notification& n);

// Where an observer's handler runs.
class DeliveryTarget {
  public:
    // Synchronously on the posting thread, inside post().
    DeliveryTarget() = default;
    static DeliveryTarget postingThread() { return DeliveryTarget(); }
    // On the queue's run loop (mainQueue(), a SerialQueue).
    DeliveryTarget(DispatchQueue& queue);  // NOLINT: implicit on purpose
    DeliveryTarget(RunLoop& loop);         // NOLINT: implicit on purpose

    bool isSynchronous() const { return synchronous_; }
    // Queues `block` on the target's loop; false when the loop is gone or stopped.
    bool schedule(std::function<void()> block) const;

  private:
    bool synchronous_ = true;
    std::weak_ptr<RunLoop> loop_;
};

struct NotificationObservation;

// The handle of one registration; copyable, compared by identity.
class NotificationToken {
  public:
    NotificationToken() = default;
    bool isValid() const { return observation_ != nullptr; }
    friend bool operator==(const NotificationToken&, const NotificationToken&) = default;

  private:
    friend class NotificationCenter;
    explicit NotificationToken(std::shared_ptr<NotificationObservation> o)
        : observation_(std::move(o)) {}
    std::shared_ptr<NotificationObservation> observation_;
};

// The local centre of one process. Tests make their own instances.
class NotificationCenter {
  public:
    using Handler = std::function<void(const Notification&)>;

    NotificationCenter() = default;
    virtual ~NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The process's default centre (application and preference notifications).
    static NotificationCenter& defaultCenter();

    NotificationToken addObserver(std::string_view name, std::optional<std::string> sender,
                                  DeliveryTarget target, Handler handler);
    // Removing an unknown or already removed token does nothing.
    void removeObserver(const NotificationToken& token);

    virtual void post(const Notification& notification);
    void post(std::string_view name, std::optional<std::string> object = std::nullopt,
              PlistValue::Dictionary userInfo = {});

    std::size_t observerCount() const;

  protected:
    // Hands `notification` to the matching observers of this process.
    void deliverLocally(const Notification& notification);
    // Called after a registration was added (outside the centre's lock); false
    // when the centre cannot deliver to it, and the registration is undone.
    virtual bool observerAdded(const std::string& /*name*/) { return true; }

  private:
    mutable std::mutex lock_;
    std::vector<std::shared_ptr<NotificationObservation>> observers_;  // guarded by lock_
};

// Names of the workspace events and the user-info key of the application they concern.
inline constexpr std::string_view NSWorkspaceDidActivateApplicationNotification =
    "NSWorkspaceDidActivateApplicationNotification";
inline constexpr std::string_view NSWorkspaceDidTerminateApplicationNotification =
    "NSWorkspaceDidTerminateApplicationNotification";
inline constexpr std::string_view NSWorkspaceWillSleepNotification =
    "NSWorkspaceWillSleepNotification";
inline constexpr std::string_view NSWorkspaceDidWakeNotification = "NSWorkspaceDidWakeNotification";
inline constexpr std::string_view NSWorkspaceScreensDidSleepNotification =
    "NSWorkspaceScreensDidSleepNotification";
inline constexpr std::string_view NSWorkspaceScreensDidWakeNotification =
    "NSWorkspaceScreensDidWakeNotification";
inline constexpr std::string_view NSWorkspaceSessionDidResignActiveNotification =
    "NSWorkspaceSessionDidResignActiveNotification";
inline constexpr std::string_view NSWorkspaceSessionDidBecomeActiveNotification =
    "NSWorkspaceSessionDidBecomeActiveNotification";
inline constexpr std::string_view NSWorkspaceActiveSpaceDidChangeNotification =
    "NSWorkspaceActiveSpaceDidChangeNotification";
inline constexpr std::string_view NSWorkspaceApplicationKey = "NSWorkspaceApplicationKey";

// The application an activation or termination concerns, as carried in the user
// info under NSWorkspaceApplicationKey (a dictionary with "processIdentifier",
// "bundleIdentifier" and "localizedName"; the last two may be missing).
struct WorkspaceApplication {
    int processIdentifier = 0;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> localizedName;

    PlistValue toPlist() const;
    // None unless the value is a dictionary with an integer process identifier.
    static std::optional<WorkspaceApplication> fromPlist(const PlistValue& value);
    // The application in a notification's user info, if any.
    static std::optional<WorkspaceApplication> from(const Notification& notification);

    friend bool operator==(const WorkspaceApplication&, const WorkspaceApplication&) = default;
};
std::ostream& operator<<(std::ostream& os, const WorkspaceApplication& app);

// The workspace's centre. The simulated desktop posts its events; tests post them directly.
class WorkspaceNotificationCenter : public NotificationCenter {
  public:
    static WorkspaceNotificationCenter& shared();

    void postDidActivateApplication(const WorkspaceApplication& app);
    void postDidTerminateApplication(const WorkspaceApplication& app);
    void postWillSleep() { post(NSWorkspaceWillSleepNotification); }
    void postDidWake() { post(NSWorkspaceDidWakeNotification); }
    void postScreensDidSleep() { post(NSWorkspaceScreensDidSleepNotification); }
    void postScreensDidWake() { post(NSWorkspaceScreensDidWakeNotification); }
    void postSessionDidResignActive() { post(NSWorkspaceSessionDidResignActiveNotification); }
    void postSessionDidBecomeActive() { post(NSWorkspaceSessionDidBecomeActiveNotification); }
    void postActiveSpaceDidChange() { post(NSWorkspaceActiveSpaceDidChangeNotification); }
};

enum class DistributedNotificationError {
    // The encoded notification is larger than maxPayloadBytes.
    payloadTooLarge,
    // The runtime folder is missing, cannot be made, or is not the user's own (0700).
    noRuntimeFolder,
};
std::string_view distributedNotificationErrorName(DistributedNotificationError error);

// Named notifications between the processes of one user, without a daemon.
//
// Every process that observes owns one Unix datagram socket in the runtime
// folder ($XDG_RUNTIME_DIR/orrinvel/notify, or a folder of the user's own under
// the temporary directory), a folder of mode 0700, so only the user's own
// processes can post. A post sends one datagram (name, object and user info as
// an XML property list, at most maxPayloadBytes) to every socket there,
// this process's own included, and removes sockets whose process is gone. Each
// receiving process reads its socket on its main run loop and hands the
// notification to its observers there (and on from there to their targets).
// Datagrams from another user, oversized or malformed ones are dropped.
//
// No post is lost without a word. Each post is handed to every receiver's
// socket without blocking the poster. When a receiver's socket is full, the post
// waits in this centre's queue for that receiver, behind the ones already
// waiting, so every receiver gets this centre's posts in the order they were
// posted. Waiting posts go out as soon as the socket takes them: with the next
// post, from this centre's run loop (which watches the socket while anything
// waits), from flush(), and when the centre is destroyed (for up to a second).
// At most maxQueuedPosts wait per receiver; past that, the oldest waiting post
// with the same name and object as a later one is replaced by that later one
// (coalesced), and only when every waiting post is distinct is the oldest
// dropped. Coalesced and dropped posts are counted (deliveryCounts) and logged,
// as are posts that still waited for a process that has gone. send() succeeds
// once the post is handed over or waiting.
//
// The socket is opened with the first observer and removed when the centre is
// destroyed. A centre belongs to the thread of its run loop: destroy it there.
class DistributedNotificationCenter : public NotificationCenter {
  public:
    static constexpr std::size_t maxPayloadBytes = 8192;
    // The most posts that wait for one receiver.
    static constexpr std::size_t maxQueuedPosts = 1024;

    struct DeliveryCounts {
        std::size_t queued = 0;     // waiting for their receivers now
        std::size_t coalesced = 0;  // replaced by a later post of the same name and object
        std::size_t dropped = 0;    // lost, each one logged
    };

    // The process's centre on the runtime folder, read on the main run loop.
    static DistributedNotificationCenter& defaultCenter();
    // A centre on `folder` (none: the runtime folder), read on `loop`.
    explicit DistributedNotificationCenter(
        std::optional<std::filesystem::path> folder = std::nullopt,
        RunLoop& loop = RunLoop::main());
    ~DistributedNotificationCenter() override;

    // Makes (mode 0700) and checks the user's runtime folder for notifications.
    static Expected<std::filesystem::path, DistributedNotificationError> runtimeFolder();

    using NotificationCenter::post;
    // Sends to every process; a refusal is logged.
    void post(const Notification& notification) override;
    Status<DistributedNotificationError> send(const Notification& notification);

    // Sends what waits for receivers, waiting up to `timeout` seconds of real time
    // for their sockets to take it; true when nothing is left waiting.
    bool flush(double timeout);
    // Since this centre was made (queued: now).
    DeliveryCounts deliveryCounts() const;

    // This process's socket, once an observer made one.
    std::optional<std::filesystem::path> socketPath() const;

  private:
    struct Receiver;
    struct ReceiverPost;
    bool observerAdded(const std::string& name) override;
    void receive();
    Expected<std::filesystem::path, DistributedNotificationError> folder();
    // The ...Locked members run under sendLock_.
    bool deliverLocked(Receiver& r, const ReceiverPost* post, std::vector<std::string>& logs);
    void enqueueLocked(Receiver& r, const ReceiverPost& post, std::vector<std::string>& logs);
    using Receivers = std::map<std::filesystem::path, std::shared_ptr<Receiver>>;
    void discardLocked(Receivers::iterator it, std::vector<std::string>& logs,
                       std::vector<std::shared_ptr<Receiver>>& released);
    void watchWritable(const std::vector<std::shared_ptr<Receiver>>& receivers);
    void receiverWritable(const std::weak_ptr<Receiver>& receiver);

    std::optional<std::filesystem::path> fixedFolder_;
    std::weak_ptr<RunLoop> loop_;
    mutable std::mutex socketLock_;
    // Guarded by socketLock_.
    UniqueFd receiveFd_;
    std::filesystem::path socketPath_;
    std::unique_ptr<RunLoopSource> source_;

    mutable std::mutex sendLock_;
    // Guarded by sendLock_.
    Receivers receivers_;
    std::size_t coalesced_ = 0;
    std::size_t dropped_ = 0;
};

}  // namespace platform

#include "platform/notifications.h"

#include <errno.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <thread>

#include <fmt/format.h>

#include "platform/clock.h"
#include "platform/log.h"

namespace platform {

struct NotificationObservation {
    std::string name;
    std::optional<std::string> sender;
    DeliveryTarget target;
    NotificationCenter::Handler handler;

    bool matches(const Notification& n) const {
        if (!name.empty() && name != n.name) return false;
        return !sender || sender == n.object;
    }

    // Runs the handler unless removed; removal waits for calls running on other threads.
    void call(const Notification& n) {
        {
            std::lock_guard<std::mutex> g(m);
            if (removed) return;
            running.push_back(std::this_thread::get_id());
        }
        handler(n);
        std::lock_guard<std::mutex> g(m);
        running.erase(std::find(running.begin(), running.end(), std::this_thread::get_id()));
        if (running.empty() || waiters > 0) ended.notify_all();
    }

    void remove() {
        std::unique_lock<std::mutex> lock(m);
        removed = true;
        ++waiters;
        // A handler removing its own observer does not wait for itself.
        const auto self = std::this_thread::get_id();
        ended.wait(lock, [&] {
            return std::all_of(running.begin(), running.end(), [&](auto id) { return id == self; });
        });
        --waiters;
    }

    std::mutex m;
    std::condition_variable ended;
    bool removed = false;                  // guarded by m
    std::vector<std::thread::id> running;  // threads in the handler, guarded by m
    int waiters = 0;                       // guarded by m
};

std::ostream& operator<<(std::ostream& os, const Notification& n) {
    os << "Notification{" << n.name;
    if (n.object) os << ", object " << *n.object;
    return os << ", userInfo " << PlistValue::dictionary(n.userInfo) << "}";
}

DeliveryTarget::DeliveryTarget(DispatchQueue& queue) : DeliveryTarget(queue.runLoop()) {}

DeliveryTarget::DeliveryTarget(RunLoop& loop) : synchronous_(false), loop_(loop.weak_from_this()) {}

bool DeliveryTarget::schedule(std::function<void()> block) const {
    auto loop = loop_.lock();
    return loop && loop->perform(std::move(block), RunLoopMode::commonModes);
}

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationToken NotificationCenter::addObserver(std::string_view name,
                                                  std::optional<std::string> sender,
                                                  DeliveryTarget target, Handler handler) {
    auto observation = std::make_shared<NotificationObservation>();
    observation->name = std::string(name);
    observation->sender = std::move(sender);
    observation->target = std::move(target);
    observation->handler = std::move(handler);
    {
        std::lock_guard<std::mutex> g(lock_);
        observers_.push_back(observation);
    }
    if (!observerAdded(observation->name)) {
        removeObserver(NotificationToken(observation));
        return NotificationToken();
    }
    return NotificationToken(std::move(observation));
}

void NotificationCenter::removeObserver(const NotificationToken& token) {
    if (!token.observation_) return;
    {
        std::lock_guard<std::mutex> g(lock_);
        observers_.erase(std::remove(observers_.begin(), observers_.end(), token.observation_),
                         observers_.end());
    }
    token.observation_->remove();
}

void NotificationCenter::post(const Notification& notification) {
    deliverLocally(notification);
}

void NotificationCenter::post(std::string_view name, std::optional<std::string> object,
                              PlistValue::Dictionary userInfo) {
    post(Notification{std::string(name), std::move(object), std::move(userInfo)});
}

std::size_t NotificationCenter::observerCount() const {
    std::lock_guard<std::mutex> g(lock_);
    return observers_.size();
}

void NotificationCenter::deliverLocally(const Notification& notification) {
    std::vector<std::shared_ptr<NotificationObservation>> matching;
    {
        std::lock_guard<std::mutex> g(lock_);
        for (const auto& o : observers_)
            if (o->matches(notification)) matching.push_back(o);
    }
    if (matching.empty()) return;
    std::shared_ptr<const Notification> shared;  // one copy for every queued delivery
    for (const auto& o : matching) {
        if (o->target.isSynchronous()) {
            o->call(notification);
            continue;
        }
        if (!shared) shared = std::make_shared<const Notification>(notification);
        o->target.schedule([o, shared] { o->call(*shared); });
    }
}

// Workspace

PlistValue WorkspaceApplication::toPlist() const {
    PlistValue::Dictionary d;
    d["processIdentifier"] = PlistValue::integer(processIdentifier);
    if (bundleIdentifier) d["bundleIdentifier"] = PlistValue::string(*bundleIdentifier);
    if (localizedName) d["localizedName"] = PlistValue::string(*localizedName);
    return PlistValue::dictionary(std::move(d));
}

std::optional<WorkspaceApplication> WorkspaceApplication::fromPlist(const PlistValue& value) {
    const PlistValue* pid = value.find("processIdentifier");
    if (!pid || !pid->integerValue()) return std::nullopt;
    WorkspaceApplication app;
    app.processIdentifier = static_cast<int>(*pid->integerValue());
    if (const PlistValue* b = value.find("bundleIdentifier"))
        app.bundleIdentifier = b->stringValue();
    if (const PlistValue* n = value.find("localizedName")) app.localizedName = n->stringValue();
    return app;
}

std::optional<WorkspaceApplication> WorkspaceApplication::from(const Notification& notification) {
    auto it = notification.userInfo.find(std::string(NSWorkspaceApplicationKey));
    if (it == notification.userInfo.end()) return std::nullopt;
    return fromPlist(it->second);
}

std::ostream& operator<<(std::ostream& os, const WorkspaceApplication& app) {
    return os << app.toPlist();
}

WorkspaceNotificationCenter& WorkspaceNotificationCenter::shared() {
    static WorkspaceNotificationCenter center;
    return center;
}

void WorkspaceNotificationCenter::postDidActivateApplication(const WorkspaceApplication& app) {
    post(NSWorkspaceDidActivateApplicationNotification, std::nullopt,
         {{std::string(NSWorkspaceApplicationKey), app.toPlist()}});
}

void WorkspaceNotificationCenter::postDidTerminateApplication(const WorkspaceApplication& app) {
    post(NSWorkspaceDidTerminateApplicationNotification, std::nullopt,
         {{std::string(NSWorkspaceApplicationKey), app.toPlist()}});
}

// Distributed

namespace {

const Logger& notifyLogger() {
    static const Logger log("app.quennorbask.kesta", "notifications");
    return log;
}

// Makes `path` (mode 0700) unless it exists, then accepts it only when it is a
// real directory of this user with exactly that mode.
bool makePrivateFolder(const std::filesystem::path& path) {
    if (::mkdir(path.c_str(), 0700) == 0)
        ::chmod(path.c_str(), 0700);  // whatever the umask
    else if (errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0777) == 0700;
}

bool socketAddress(const std::filesystem::path& path, sockaddr_un& address) {
    const std::string& p = path.native();
    if (p.size() >= sizeof(address.sun_path)) return false;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, p.c_str(), p.size() + 1);
    return true;
}

std::string randomHex() {
    std::uint32_t r = 0;
    if (::getrandom(&r, sizeof r, 0) != static_cast<ssize_t>(sizeof r))
        r = static_cast<std::uint32_t>(mediaTime() * 1e6);
    return fmt::format("{:08x}", r);
}

std::optional<Notification> decodeNotification(std::string_view bytes) {
    auto value = parsePropertyList(bytes);
    if (!value) return std::nullopt;
    const PlistValue* name = value->find("name");
    if (!name || !name->stringValue() || name->stringValue()->empty()) return std::nullopt;
    Notification n{*name->stringValue(), std::nullopt, {}};
    if (const PlistValue* object = value->find("object")) {
        if (!object->stringValue()) return std::nullopt;
        n.object = object->stringValue();
    }
    if (const PlistValue* info = value->find("userInfo")) {
        if (!info->dictionaryValue()) return std::nullopt;
        n.userInfo = *info->dictionaryValue();
    }
    return n;
}

std::string encodeNotification(const Notification& n) {
    PlistValue::Dictionary d{{"name", PlistValue::string(n.name)}};
    if (n.object) d["object"] = PlistValue::string(*n.object);
    if (!n.userInfo.empty()) d["userInfo"] = PlistValue::dictionary(n.userInfo);
    // XML, or binary when the user info holds what XML cannot.
    return encodePropertyList(PlistValue::dictionary(std::move(d)));
}

// What identifies posts that supersede one another: name and object.
std::string coalescingKey(const Notification& n) {
    std::string key = n.name;
    key += '\0';
    if (n.object) key += "=" + *n.object;
    return key;
}

double monotonicSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// What other processes' sockets did (full, refusing, gone): their state, not a
// failure of this process, so a notice rather than an error.
void logAll(const std::vector<std::string>& lines) {
    for (const auto& line : lines) notifyLogger().notice(line);
}

}  // namespace

// One process's socket as this centre sends to it.
struct DistributedNotificationCenter::ReceiverPost {
    std::string payload;
    std::string key;  // name and object
};

struct DistributedNotificationCenter::Receiver {
    using Post = ReceiverPost;
    enum class Send { sent, full, gone, failed };

    std::filesystem::path path;
    UniqueFd fd;  // connected to `path`
    std::deque<Post> queue;
    std::map<std::string, std::size_t> keyCounts;  // of the queued posts
    std::size_t coalescedSinceLog = 0, droppedSinceLog = 0;
    bool warned = false;
    bool watchWanted = false;  // a writable source is installed or on its way
    int lastError = 0;         // of the last send that failed
    // Declared after fd, so it is removed from the loop before fd closes.
    std::unique_ptr<RunLoopSource> writable;

    bool connect() {
        sockaddr_un address;
        if (!socketAddress(path, address)) return false;
        UniqueFd s(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!s) return false;
        if (::connect(s.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return false;
        fd = std::move(s);
        return true;
    }

    // A socket that refuses (gone) belongs to a process that ended: the path
    // names the process, so no other can take its place.
    Send trySend(const std::string& payload) {
        for (;;) {
            ssize_t n =
                ::send(fd.get(), payload.data(), payload.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n >= 0) return Send::sent;
            lastError = errno;
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) return Send::full;
            if (errno == ECONNREFUSED || errno == ENOTCONN || errno == ECONNRESET || errno == EPIPE)
                return Send::gone;
            return Send::failed;
        }
    }

    void pop() {
        auto it = keyCounts.find(queue.front().key);
        if (it != keyCounts.end() && --it->second == 0) keyCounts.erase(it);
        queue.pop_front();
    }
};

// Sends what waits for `r`, oldest first, then `post` if given (queued behind
// what is left). False when the receiver is gone: its process ended.
bool DistributedNotificationCenter::deliverLocked(Receiver& r, const ReceiverPost* post,
                                                  std::vector<std::string>& logs) {
    using Send = Receiver::Send;
    const auto refused = [&] {
        logs.push_back(fmt::format("a notification to {} could not be sent: {}",
                                   r.path.filename().string(), std::strerror(r.lastError)));
    };
    while (!r.queue.empty()) {
        const Send result = r.trySend(r.queue.front().payload);
        if (result == Send::full) break;
        if (result == Send::gone) return false;
        if (result == Send::failed) {
            ++r.droppedSinceLog;
            ++dropped_;
            refused();
        }
        r.pop();
    }
    if (post) {
        Send result = Send::full;
        if (r.queue.empty()) result = r.trySend(post->payload);
        if (result == Send::gone) return false;
        if (result == Send::failed) {
            ++dropped_;
            refused();
        }
        if (result == Send::full) enqueueLocked(r, *post, logs);
    }
    if (r.queue.empty() && (r.coalescedSinceLog || r.droppedSinceLog)) {
        logs.push_back(fmt::format("{} caught up: {} notifications coalesced, {} dropped",
                                   r.path.filename().string(), r.coalescedSinceLog,
                                   r.droppedSinceLog));
        r.coalescedSinceLog = r.droppedSinceLog = 0;
        r.warned = false;
    }
    return true;
}

void DistributedNotificationCenter::enqueueLocked(Receiver& r, const ReceiverPost& post,
                                                  std::vector<std::string>& logs) {
    if (r.queue.size() >= maxQueuedPosts) {
        // The oldest post the new one supersedes, else the oldest superseded by a
        // later queued one, else (all distinct) the oldest of all.
        auto victim = std::find_if(r.queue.begin(), r.queue.end(),
                                   [&](const Receiver::Post& p) { return p.key == post.key; });
        if (victim == r.queue.end())
            victim = std::find_if(r.queue.begin(), r.queue.end(),
                                  [&](const Receiver::Post& p) { return r.keyCounts[p.key] > 1; });
        const bool coalesced = victim != r.queue.end();
        if (!coalesced) victim = r.queue.begin();
        if (coalesced) {
            ++r.coalescedSinceLog;
            ++coalesced_;
        } else {
            ++r.droppedSinceLog;
            ++dropped_;
        }
        if (!r.warned) {
            r.warned = true;
            logs.push_back(fmt::format(
                "{} is not reading its notifications: {} are waiting; older ones are now {}",
                r.path.filename().string(), r.queue.size(),
                coalesced ? "coalesced with later ones of the same name and object" : "dropped"));
        }
        auto it = r.keyCounts.find(victim->key);
        if (it != r.keyCounts.end() && --it->second == 0) r.keyCounts.erase(it);
        r.queue.erase(victim);
    }
    r.queue.push_back(post);
    ++r.keyCounts[post.key];
}

// Forgets a receiver whose process is gone (or whose socket left the folder),
// counting what still waited for it.
void DistributedNotificationCenter::discardLocked(
    Receivers::iterator it, std::vector<std::string>& logs,
    std::vector<std::shared_ptr<Receiver>>& released) {
    Receiver& r = *it->second;
    if (!r.queue.empty()) {
        dropped_ += r.queue.size();
        logs.push_back(fmt::format("{} notifications for {} dropped: its process is gone",
                                   r.queue.size(), r.path.filename().string()));
    }
    released.push_back(std::move(it->second));
    receivers_.erase(it);
}

std::string_view distributedNotificationErrorName(DistributedNotificationError error) {
    switch (error) {
        case DistributedNotificationError::payloadTooLarge:
            return "payloadTooLarge";
        case DistributedNotificationError::noRuntimeFolder:
            return "noRuntimeFolder";
    }
    return "?";
}

DistributedNotificationCenter& DistributedNotificationCenter::defaultCenter() {
    static DistributedNotificationCenter center;
    return center;
}

DistributedNotificationCenter::DistributedNotificationCenter(
    std::optional<std::filesystem::path> folder, RunLoop& loop)
    : fixedFolder_(std::move(folder)), loop_(loop.weak_from_this()) {
    // Made first, so a static centre's destructor may still log.
    (void)notifyLogger();
}

DistributedNotificationCenter::~DistributedNotificationCenter() {
    std::unique_ptr<RunLoopSource> source;
    {
        std::lock_guard<std::mutex> g(socketLock_);
        source = std::move(source_);
    }
    source.reset();  // off the loop before the socket closes
    {
        std::lock_guard<std::mutex> g(socketLock_);
        if (receiveFd_) {
            receiveFd_.reset();
            ::unlink(socketPath_.c_str());
        }
    }
    // Posts still waiting get a last, bounded chance; what is left is counted.
    if (!flush(1.0)) {
        std::lock_guard<std::mutex> g(sendLock_);
        std::size_t left = 0;
        for (const auto& entry : receivers_) left += entry.second->queue.size();
        dropped_ += left;
        notifyLogger().notice(fmt::format(
            "{} notifications dropped: their receivers did not read them in time", left));
    }
    Receivers receivers;
    {
        std::lock_guard<std::mutex> g(sendLock_);
        receivers.swap(receivers_);
    }
}

Expected<std::filesystem::path, DistributedNotificationError>
DistributedNotificationCenter::runtimeFolder() {
    std::filesystem::path base;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        base = std::filesystem::path(runtime) / "orrinvel";
    } else {
        const char* tmp = std::getenv("TMPDIR");
        base = std::filesystem::path(tmp && tmp[0] == '/' ? tmp : "/tmp") /
               fmt::format("orrinvel-{}", ::getuid());
    }
    const auto folder = base / "notify";
    if (!makePrivateFolder(base) || !makePrivateFolder(folder))
        return unexpected(DistributedNotificationError::noRuntimeFolder);
    return folder;
}

Expected<std::filesystem::path, DistributedNotificationError>
DistributedNotificationCenter::folder() {
    if (!fixedFolder_) return runtimeFolder();
    if (!makePrivateFolder(*fixedFolder_))
        return unexpected(DistributedNotificationError::noRuntimeFolder);
    return *fixedFolder_;
}

std::optional<std::filesystem::path> DistributedNotificationCenter::socketPath() const {
    std::lock_guard<std::mutex> g(socketLock_);
    if (!receiveFd_) return std::nullopt;
    return socketPath_;
}

bool DistributedNotificationCenter::observerAdded(const std::string&) {
    std::shared_ptr<RunLoop> loop;
    int fdNumber = -1;
    std::optional<std::string> failure;
    {
        std::lock_guard<std::mutex> g(socketLock_);
        if (receiveFd_) return true;
        loop = loop_.lock();
        auto dir = folder();
        UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        const int on = 1;
        if (!loop || !dir) {
            failure = "no runtime folder for distributed notifications";
        } else if (!fd || ::setsockopt(fd.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
            failure = fmt::format("cannot make a notification socket: {}", std::strerror(errno));
        } else {
            failure = "cannot bind a notification socket";
            for (int attempt = 0; attempt < 8; ++attempt) {
                const auto path = *dir / fmt::format("{}-{}.sock", ::getpid(), randomHex());
                sockaddr_un address;
                if (!socketAddress(path, address)) {
                    failure = fmt::format("socket path too long: {}", path.string());
                    break;
                }
                if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                    socketPath_ = path;
                    receiveFd_ = std::move(fd);
                    fdNumber = receiveFd_.get();
                    failure.reset();
                    break;
                }
                if (errno != EADDRINUSE) {
                    failure =
                        fmt::format("cannot bind a notification socket: {}", std::strerror(errno));
                    break;
                }
            }
        }
    }
    if (failure) {
        notifyLogger().error(*failure);
        return false;
    }
    // Outside the lock: the loop takes its own.
    auto source = loop->addSource(
        fdNumber, [this] { receive(); }, RunLoopMode::commonModes);
    std::lock_guard<std::mutex> g(socketLock_);
    source_ = std::move(source);
    return true;
}

void DistributedNotificationCenter::receive() {
    int fd;
    {
        std::lock_guard<std::mutex> g(socketLock_);
        fd = receiveFd_.get();
    }
    if (fd < 0) return;
    // A bounded batch per wake: the source is level-triggered and fires again.
    for (int i = 0; i < 64; ++i) {
        char buffer[maxPayloadBytes + 1];
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(16 * sizeof(int))];
        iovec iov{buffer, sizeof buffer};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        ssize_t n = ::recvmsg(fd, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return;  // drained
        bool fromUser = false;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level != SOL_SOCKET) continue;
            if (c->cmsg_type == SCM_CREDENTIALS) {
                ucred cred;
                std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
                fromUser = cred.uid == ::getuid();
            } else if (c->cmsg_type == SCM_RIGHTS) {
                // Nobody sends descriptors here; never keep one.
                size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                for (size_t k = 0; k < count; ++k) {
                    int passed;
                    std::memcpy(&passed, CMSG_DATA(c) + k * sizeof(int), sizeof passed);
                    ::close(passed);
                }
            }
        }
        if (!fromUser || (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) ||
            static_cast<size_t>(n) > maxPayloadBytes)
            continue;
        if (auto notification =
                decodeNotification(std::string_view(buffer, static_cast<size_t>(n))))
            deliverLocally(*notification);
    }
}

Status<DistributedNotificationError> DistributedNotificationCenter::send(
    const Notification& notification) {
    const std::string payload = encodeNotification(notification);
    if (payload.size() > maxPayloadBytes)
        return unexpected(DistributedNotificationError::payloadTooLarge);
    auto dir = folder();
    if (!dir) return unexpected(dir.error());
    const Receiver::Post post{payload, coalescingKey(notification)};

    std::vector<std::string> logs;
    std::vector<std::shared_ptr<Receiver>> released, needWatch;
    {
        std::lock_guard<std::mutex> g(sendLock_);
        std::set<std::filesystem::path> present;
        std::error_code ec;
        for (auto it = std::filesystem::directory_iterator(*dir, ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
            const auto& path = it->path();
            if (path.extension() != ".sock") continue;
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
            present.insert(path);
        }
        // Sockets that left the folder: their processes removed them on the way out.
        for (auto it = receivers_.begin(); it != receivers_.end();) {
            auto next = std::next(it);
            if (!present.count(it->first)) discardLocked(it, logs, released);
            it = next;
        }
        for (const auto& path : present) {
            auto it = receivers_.find(path);
            if (it == receivers_.end()) {
                auto r = std::make_shared<Receiver>();
                r->path = path;
                if (!r->connect()) {
                    // Nobody reads a socket that refuses: its process is gone.
                    if (errno == ECONNREFUSED) ::unlink(path.c_str());
                    continue;
                }
                it = receivers_.emplace(path, std::move(r)).first;
            }
            Receiver& r = *it->second;
            if (!deliverLocked(r, &post, logs)) {
                ::unlink(path.c_str());
                discardLocked(it, logs, released);
                continue;
            }
            if (!r.queue.empty() && !r.watchWanted) {
                r.watchWanted = true;
                needWatch.push_back(it->second);
            }
        }
    }
    logAll(logs);
    watchWritable(needWatch);
    return {};
}

// Has the loop send waiting posts whenever their receivers' sockets take them.
void DistributedNotificationCenter::watchWritable(
    const std::vector<std::shared_ptr<Receiver>>& receivers) {
    if (receivers.empty()) return;
    auto loop = loop_.lock();
    std::vector<std::unique_ptr<RunLoopSource>> unused;
    for (const auto& r : receivers) {
        // Outside the lock: the loop takes its own.
        std::weak_ptr<Receiver> weak = r;
        auto source = loop ? loop->addWritableSource(
                                 r->fd.get(), [this, weak] { receiverWritable(weak); },
                                 RunLoopMode::commonModes)
                           : nullptr;
        std::lock_guard<std::mutex> g(sendLock_);
        auto it = receivers_.find(r->path);
        if (source && it != receivers_.end() && it->second == r && !r->queue.empty()) {
            r->writable = std::move(source);
        } else {
            r->watchWanted = false;
            unused.push_back(std::move(source));
        }
    }
}

void DistributedNotificationCenter::receiverWritable(const std::weak_ptr<Receiver>& weak) {
    std::vector<std::string> logs;
    std::vector<std::shared_ptr<Receiver>> released;
    std::unique_ptr<RunLoopSource> done;
    {
        std::lock_guard<std::mutex> g(sendLock_);
        auto r = weak.lock();
        if (!r) return;
        auto it = receivers_.find(r->path);
        if (it == receivers_.end() || it->second != r) return;
        if (!deliverLocked(*r, nullptr, logs)) {
            ::unlink(r->path.c_str());
            discardLocked(it, logs, released);
        } else if (r->queue.empty()) {
            done = std::move(r->writable);
            r->watchWanted = false;
        }
        released.push_back(std::move(r));
    }
    logAll(logs);
}

bool DistributedNotificationCenter::flush(double timeout) {
    const double deadline = monotonicSeconds() + timeout;
    for (;;) {
        std::vector<std::string> logs;
        std::vector<std::shared_ptr<Receiver>> released, waiting;
        {
            std::lock_guard<std::mutex> g(sendLock_);
            for (auto it = receivers_.begin(); it != receivers_.end();) {
                auto next = std::next(it);
                Receiver& r = *it->second;
                if (!r.queue.empty()) {
                    if (!deliverLocked(r, nullptr, logs)) {
                        ::unlink(r.path.c_str());
                        discardLocked(it, logs, released);
                    } else if (!r.queue.empty()) {
                        waiting.push_back(it->second);
                    }
                }
                it = next;
            }
        }
        logAll(logs);
        if (waiting.empty()) return true;
        const double left = deadline - monotonicSeconds();
        if (left <= 0) return false;
        std::vector<pollfd> fds;
        for (const auto& r : waiting) fds.push_back({r->fd.get(), POLLOUT, 0});
        ::poll(fds.data(), fds.size(), static_cast<int>(std::ceil(left * 1000)));
    }
}

DistributedNotificationCenter::DeliveryCounts DistributedNotificationCenter::deliveryCounts()
    const {
    std::lock_guard<std::mutex> g(sendLock_);
    DeliveryCounts counts;
    for (const auto& entry : receivers_) counts.queued += entry.second->queue.size();
    counts.coalesced = coalesced_;
    counts.dropped = dropped_;
    return counts;
}

void DistributedNotificationCenter::post(const Notification& notification) {
    auto status = send(notification);
    if (!status) {
        notifyLogger().error(fmt::format("distributed notification {} not posted: {}",
                                         notification.name,
                                         distributedNotificationErrorName(status.error())));
    }
}

}  // namespace platform

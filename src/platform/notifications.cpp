#include "platform/notifications.h"

#include <errno.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "platform/clock.h"
#include "platform/log.h"

namespace platform {

struct NotificationObservation {
    std::string name;
    std::optional<std::string> sender;
    DeliveryTarget target;
    NotificationCenter::Handler handler;
    std::atomic<bool> removed{false};

    bool matches(const Notification& n) const {
        if (!name.empty() && name != n.name) return false;
        return !sender || sender == n.object;
    }
    void call(const Notification& n) const {
        if (!removed.load()) handler(n);
    }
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
    observerAdded(observation->name);
    return NotificationToken(std::move(observation));
}

void NotificationCenter::removeObserver(const NotificationToken& token) {
    if (!token.observation_) return;
    token.observation_->removed.store(true);
    std::lock_guard<std::mutex> g(lock_);
    observers_.erase(std::remove(observers_.begin(), observers_.end(), token.observation_),
                     observers_.end());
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
    return toXMLPropertyList(PlistValue::dictionary(std::move(d)));
}

}  // namespace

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
    : fixedFolder_(std::move(folder)), loop_(loop.weak_from_this()) {}

DistributedNotificationCenter::~DistributedNotificationCenter() {
    std::lock_guard<std::mutex> g(socketLock_);
    source_.reset();
    if (receiveFd_) {
        receiveFd_.reset();
        ::unlink(socketPath_.c_str());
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

void DistributedNotificationCenter::observerAdded(const std::string&) {
    std::lock_guard<std::mutex> g(socketLock_);
    if (receiveFd_) return;
    auto loop = loop_.lock();
    auto dir = folder();
    if (!loop || !dir) {
        notifyLogger().error("no runtime folder for distributed notifications");
        return;
    }
    UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const int on = 1;
    if (!fd || ::setsockopt(fd.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) return;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const auto path = *dir / fmt::format("{}-{}.sock", ::getpid(), randomHex());
        sockaddr_un address;
        if (!socketAddress(path, address)) {
            notifyLogger().error(fmt::format("socket path too long: {}", path.string()));
            return;
        }
        if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            socketPath_ = path;
            receiveFd_ = std::move(fd);
            source_ = loop->addSource(
                receiveFd_.get(), [this] { receive(); }, RunLoopMode::commonModes);
            return;
        }
        if (errno != EADDRINUSE) break;
    }
    notifyLogger().error(
        fmt::format("cannot bind a notification socket: {}", std::strerror(errno)));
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
    int fd;
    {
        std::lock_guard<std::mutex> g(socketLock_);
        if (!sendFd_)
            sendFd_.reset(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        fd = sendFd_.get();
    }
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(*dir, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const auto& path = it->path();
        if (path.extension() != ".sock") continue;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
        sockaddr_un address;
        if (!socketAddress(path, address)) continue;
        ssize_t n = ::sendto(fd, payload.data(), payload.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                             reinterpret_cast<sockaddr*>(&address), sizeof address);
        // Nobody reads a socket that refuses: its process is gone.
        if (n < 0 && errno == ECONNREFUSED) ::unlink(path.c_str());
        // A full receiver (EAGAIN) misses this post rather than block the poster.
    }
    return {};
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

#include "kit/system/storage.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <sstream>

#include "kit/system/dbus_client.h"
#include "kit/system/number_text.h"
#include "kit/system/tool_runner.h"
#include "platform/dispatch.h"
#include "platform/queues.h"
#include "platform/sysfs.h"
#include "platform/text.h"

namespace orrinvel {

namespace {

// Mount points in mountinfo escape space, tab, newline and backslash as \ooo.
std::string unescapeMountField(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            int value = 0;
            bool ok = true;
            for (std::size_t k = 1; k <= 3; ++k) {
                char c = field[i + k];
                if (c < '0' || c > '7') ok = false;
                value = value * 8 + (c - '0');
            }
            if (ok) {
                out += char(value);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

std::optional<std::pair<std::int64_t, std::int64_t>> statvfsCapacity(const std::string& path) {
    struct statvfs st {};
    if (::statvfs(path.c_str(), &st) != 0) return std::nullopt;
    auto unit = std::int64_t(st.f_frsize ? st.f_frsize : st.f_bsize);
    return std::make_pair(std::int64_t(st.f_bavail) * unit, std::int64_t(st.f_blocks) * unit);
}

std::string lastComponent(const std::string& path) {
    auto name = std::filesystem::path(path).filename().string();
    return name.empty() ? path : name;
}

// The sysfs folder of a device number: sys/dev/block/M:m resolved.
std::optional<std::filesystem::path> blockFolder(const VolumeRoots& roots,
                                                 const std::string& majorMinor) {
    std::error_code ec;
    auto link = roots.sys / "dev" / "block" / majorMinor;
    if (!std::filesystem::exists(link, ec)) return std::nullopt;
    auto resolved = std::filesystem::canonical(link, ec);
    return ec ? link : resolved;
}

// How one volume is unmounted (never forced) and one whole disk powered off or
// ejected; each blocks and says whether it succeeded.
struct DiskOperations {
    std::function<bool(const std::string& device)> unmount;
    std::function<bool(const std::string& whole)> powerOff;
};

DiskOperations toolOperations(const std::string& tool) {
    return {[tool](const std::string& device) {
                return runTool(tool, {"unmount", "--no-user-interaction", "-b", device}, 30)
                    .has_value();
            },
            [tool](const std::string& whole) {
                return runTool(tool, {"power-off", "--no-user-interaction", "-b", whole}, 30)
                    .has_value();
            }};
}

// UDisks2 names a block device's object after its kernel name, every character but
// ASCII letters and digits written as "_" and two hex digits ("dm-0" → "dm_2d0").
std::string udisksBlockObject(const std::string& device) {
    static const char* hex = "0123456789abcdef";
    std::string name = lastComponent(device), path = "/org/freedesktop/UDisks2/block_devices/";
    for (unsigned char c : name) {
        if (std::isalnum(c)) {
            path += char(c);
        } else {
            path += '_';
            path += hex[c >> 4];
            path += hex[c & 15];
        }
    }
    return path;
}

DiskOperations udisksOperations(std::optional<std::string> busAddress) {
    constexpr const char* service = "org.freedesktop.UDisks2";
    // Flushing a large write to a slow stick can take a while.
    constexpr auto limit = std::chrono::seconds(60);
    return {[busAddress, service, limit](const std::string& device) {
                auto bus = DBusConnection::open(busAddress, limit);
                if (!bus) return false;
                return !bus->callWithEmptyOptions(
                    {service, udisksBlockObject(device), "org.freedesktop.UDisks2.Filesystem"},
                    "Unmount");
            },
            [busAddress, service, limit](const std::string& whole) {
                auto bus = DBusConnection::open(busAddress, limit);
                if (!bus) return false;
                auto drive = bus->text(
                    {service, udisksBlockObject(whole), "org.freedesktop.UDisks2.Block"}, "Drive");
                if (!drive || *drive == "/") return false;
                DBusConnection::Target target{service, *drive, "org.freedesktop.UDisks2.Drive"};
                if (bus->boolean(target, "CanPowerOff").value_or(false) &&
                    !bus->callWithEmptyOptions(target, "PowerOff"))
                    return true;
                return bus->boolean(target, "Ejectable").value_or(false) &&
                       !bus->callWithEmptyOptions(target, "Eject");
            }};
}

class LinuxDiskArbitration : public DiskArbitration {
  public:
    LinuxDiskArbitration(DiskOperations operations, VolumeRoots roots)
        : operations_(std::move(operations)), roots_(std::move(roots)) {}

    std::optional<std::string> diskForPath(const std::string& path) override {
        for (const auto& v : mountedVolumes(roots_))
            if (v.mountPoint == path) return v.device;
        return std::nullopt;
    }
    std::string wholeDisk(const std::string& disk) override {
        auto name = lastComponent(disk);
        for (const auto& whole : platform::sysfs::list(roots_.sys / "block")) {
            if (whole == name) return disk;
            std::error_code ec;
            if (std::filesystem::exists(roots_.sys / "block" / whole / name, ec))
                return "/dev/" + whole;
        }
        return disk;
    }
    void unmount(const std::string& whole,
                 std::function<void(std::optional<std::string>)> done) override {
        std::vector<std::string> devices;
        for (const auto& v : mountedVolumes(roots_))
            if (v.device == whole || wholeDisk(v.device) == whole) devices.push_back(v.device);
        platform::GlobalQueue::userInitiated().async(
            [unmount = operations_.unmount, devices, done = std::move(done)] {
                std::optional<std::string> dissent;
                for (const auto& device : devices)
                    if (!unmount(device)) {
                        dissent = device;
                        break;
                    }
                platform::mainQueue().async([done, dissent] { done(dissent); });
            });
    }
    void eject(const std::string& whole) override {
        platform::GlobalQueue::userInitiated().async(
            [powerOff = operations_.powerOff, whole] { powerOff(whole); });
    }
    bool unmountAndEject(const std::string& path) override {
        auto disk = diskForPath(path);
        if (!disk) return false;
        if (!operations_.unmount(*disk)) return false;
        return operations_.powerOff(wholeDisk(*disk));
    }

  private:
    DiskOperations operations_;
    VolumeRoots roots_;
};

}  // namespace

// --- Values ---

StorageLevel storageLevel(double usedShare) {
    if (usedShare > 0.95) return StorageLevel::full;
    if (usedShare > 0.85) return StorageLevel::nearlyFull;
    return StorageLevel::roomy;
}

StartupDiskSpace StartupDiskSpace::make(std::string name, std::int64_t free, std::int64_t total,
                                        std::optional<std::int64_t> empty) {
    StartupDiskSpace s;
    s.name = std::move(name);
    s.total = std::max<std::int64_t>(total, 0);
    s.free = std::clamp<std::int64_t>(free, 0, s.total);
    s.empty = std::clamp<std::int64_t>(empty.value_or(free), 0, s.free);
    return s;
}

double StartupDiskSpace::usedShare() const {
    if (total <= 0) return 0;
    return std::clamp(1.0 - double(free) / double(total), 0.0, 1.0);
}

std::int64_t StartupDiskSpace::purgeable() const {
    return std::max<std::int64_t>(free - empty, 0);
}

StorageLevel StartupDiskSpace::level() const {
    if (total <= 0) return StorageLevel::roomy;
    double x = 1.0 - double(free) / double(total);
    if (x <= 0) return StorageLevel::roomy;
    return storageLevel(x);
}

std::optional<StartupDiskSpace> StartupDiskSpace::fromCapacities(
    std::optional<std::string> name, std::optional<std::int64_t> important,
    std::optional<std::int64_t> available, std::optional<std::int64_t> total) {
    if (!total || *total < 1) return std::nullopt;
    if (!important && !available) return std::nullopt;
    StartupDiskSpace s;
    s.name = name && !name->empty() ? *name : "Macintosh HD";
    s.total = *total;
    std::int64_t f = important ? *important : *available;
    s.free = std::min(f < 1 ? 0 : f, s.total);
    std::int64_t e = available ? *available : *important;
    s.empty = std::min(e < 1 ? 0 : e, s.free);
    return s;
}

std::optional<StartupDiskSpace> StartupDiskSpace::read(const std::filesystem::path& root) {
    auto capacity = statvfsCapacity(root.string());
    if (!capacity) return std::nullopt;
    return fromCapacities(std::nullopt, capacity->first, capacity->first, capacity->second);
}

bool isLowSpace(std::int64_t free, std::int64_t total) {
    return total > 0 && double(free) / double(total) < 0.1;
}

std::string StorageSizeText::text(std::int64_t bytes, const std::string& locale) {
    return formatByteCount(std::max<std::int64_t>(bytes, 0), ByteCountStyle::file, locale);
}

ExternalDrive ExternalDrive::make(std::string path, std::string name, std::int64_t free,
                                  std::int64_t total) {
    ExternalDrive d{std::move(path), std::move(name), 0, std::max<std::int64_t>(total, 0)};
    d.free = std::clamp<std::int64_t>(free, 0, d.total);
    return d;
}

double ExternalDrive::usedShare() const {
    if (total <= 0) return 0;
    return std::clamp(1.0 - double(free) / double(total), 0.0, 1.0);
}

bool ExternalDrive::isLow() const {
    return isLowSpace(free, total);
}

// --- Volumes ---

std::vector<VolumeInfo> mountedVolumes(const VolumeRoots& roots) {
    std::vector<VolumeInfo> volumes;
    auto text = platform::sysfs::readText(roots.mountInfo, 8 << 20);
    if (!text) return volumes;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        // id parent major:minor root mountpoint options [optional…] - fstype source super
        std::istringstream fields(line);
        std::vector<std::string> f;
        for (std::string piece; fields >> piece;) f.push_back(piece);
        auto dash = std::find(f.begin(), f.end(), "-");
        if (f.size() < 5 || dash == f.end() || std::distance(dash, f.end()) < 3) continue;
        const std::string source = unescapeMountField(*(dash + 2));
        if (source.rfind("/dev/", 0) != 0) continue;
        auto folder = blockFolder(roots, f[2]);
        if (!folder) continue;
        VolumeInfo v;
        v.mountPoint = unescapeMountField(f[4]);
        v.device = source;
        v.isRootFileSystem = v.mountPoint == "/";
        v.name = lastComponent(v.mountPoint);
        std::error_code ec;
        // A partition's disk is its parent folder; a whole disk is its own.
        auto disk = std::filesystem::exists(*folder / "partition", ec) ? folder->parent_path()
                                                                       : *folder;
        if (auto removable = platform::sysfs::readInteger(disk / "removable")) {
            v.isRemovable = *removable == 1;
            bool usb = disk.string().find("/usb") != std::string::npos;
            v.isEjectable = *v.isRemovable || usb;
            v.isInternal = !*v.isEjectable;
        }
        auto capacity = roots.capacity ? roots.capacity(v.mountPoint) : statvfsCapacity(v.mountPoint);
        if (capacity) {
            v.importantCapacity = capacity->first;
            v.availableCapacity = capacity->first;
            v.totalCapacity = capacity->second;
        }
        volumes.push_back(std::move(v));
    }
    return volumes;
}

std::optional<ExternalDrive> externalDrive(const VolumeInfo& v) {
    if (v.isRootFileSystem) return std::nullopt;
    bool counts = (v.isInternal && !*v.isInternal) || v.isEjectable.value_or(false) ||
                  v.isRemovable.value_or(false);
    if (!counts) return std::nullopt;
    std::string name = v.name && !v.name->empty() ? *v.name : lastComponent(v.mountPoint);
    std::int64_t capacity = v.importantCapacity.value_or(v.availableCapacity.value_or(0));
    std::int64_t total = v.totalCapacity && *v.totalCapacity >= 1 ? *v.totalCapacity : 0;
    return ExternalDrive::make(v.mountPoint, name, capacity < 1 ? 0 : capacity, total);
}

std::vector<ExternalDrive> listExternalDrives(const VolumeRoots& roots) {
    std::vector<ExternalDrive> drives;
    for (const auto& v : mountedVolumes(roots))
        if (auto d = externalDrive(v)) drives.push_back(std::move(*d));
    std::stable_sort(drives.begin(), drives.end(), [](const auto& a, const auto& b) {
        return platform::text::localizedStandardCompare(a.name, b.name) < 0;
    });
    return drives;
}

std::shared_ptr<DiskArbitration> DiskArbitration::udisks(VolumeRoots roots,
                                                         std::optional<std::string> busAddress) {
    return std::make_shared<LinuxDiskArbitration>(udisksOperations(std::move(busAddress)),
                                                  std::move(roots));
}

std::shared_ptr<DiskArbitration> DiskArbitration::linux(std::string tool, VolumeRoots roots) {
    return std::make_shared<LinuxDiskArbitration>(toolOperations(tool), std::move(roots));
}

// --- Mount watch ---

MountWatch::MountWatch(platform::NotificationCenter& center, std::filesystem::path mountInfo)
    : fd_(::open(mountInfo.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) return;
    watch_ = std::make_unique<FdWatch>("app.quennorbask.kit.mount-watch", fd_, POLLPRI,
                                       [fd = fd_, &center] {
                                           // Reading the table again re-arms the change signal.
                                           char buffer[4096];
                                           ::lseek(fd, 0, SEEK_SET);
                                           while (::read(fd, buffer, sizeof buffer) > 0) {
                                           }
                                           platform::mainQueue().async([&center] {
                                               center.post(NSWorkspaceDidMountNotification);
                                           });
                                       });
}

MountWatch::~MountWatch() {
    watch_.reset();
    if (fd_ >= 0) ::close(fd_);
}

// --- Startup disk monitor ---

StartupDiskMonitor::StartupDiskMonitor(Options options)
    : options_(std::move(options)),
      core_({.policy = ReadPolicy::mergeRepeats,
             .demoWatches = DemoWatches::stop,
             .startWatches = [this] { start(); },
             .stopWatches = [this] { timer_.invalidate(); }}) {}

std::shared_ptr<StartupDiskMonitor> StartupDiskMonitor::make(Options options) {
    if (!options.read) options.read = [] { return StartupDiskSpace::read("/"); };
    if (!options.activity) options.activity = OrrinvelActivity::sharedPointer();
    return std::shared_ptr<StartupDiskMonitor>(new StartupDiskMonitor(std::move(options)));
}

StartupDiskMonitor& StartupDiskMonitor::shared() {
    static const auto* instance = new std::shared_ptr<StartupDiskMonitor>(make(Options{}));
    return **instance;
}

void StartupDiskMonitor::want(const std::string& key, bool wanted) {
    core_.setDemand(key, wanted);
}

void StartupDiskMonitor::start() {
    std::weak_ptr<StartupDiskMonitor> weak = weak_from_this();
    timer_ = OrrinvelActivity::repeatingTimer(
        interval, tolerance,
        [weak] {
            if (auto self = weak.lock()) self->refresh();
        },
        options_.activity);
    refresh();
}

void StartupDiskMonitor::refresh() {
    platform::assertMainThread();
    // A refresh during a read is answered by that read.
    if (core_.isReading()) return;
    core_.read<std::optional<StartupDiskSpace>>(options_.read,
                                                [this](std::optional<StartupDiskSpace> result) {
                                                    if (result) space.setIfChanged(result);
                                                });
}

void StartupDiskMonitor::setDemo(std::optional<StartupDiskSpace> demo) {
    platform::assertMainThread();
    if (!demo && !core_.demo()) return;
    if (demo) {
        core_.setDemo(demo);
        space.setIfChanged(demo);
        return;
    }
    space.set(std::nullopt);
    core_.setDemo(std::nullopt);
}

// --- External drives monitor ---

ExternalDrivesMonitor::ExternalDrivesMonitor(Options options)
    : options_(std::move(options)),
      core_({.policy = ReadPolicy::latestWins,
             .demoWatches = DemoWatches::stop,
             .startWatches = [this] { start(); },
             .stopWatches = [this] { stop(); }}) {
    if (!options_.list) options_.list = [] { return listExternalDrives(); };
    if (!options_.workspace) options_.workspace = &platform::WorkspaceNotificationCenter::shared();
    if (!options_.arbitration) options_.arbitration = DiskArbitration::udisks();
}

std::shared_ptr<ExternalDrivesMonitor> ExternalDrivesMonitor::make(Options options) {
    return std::shared_ptr<ExternalDrivesMonitor>(new ExternalDrivesMonitor(std::move(options)));
}

ExternalDrivesMonitor& ExternalDrivesMonitor::shared() {
    static const auto* instance = new std::shared_ptr<ExternalDrivesMonitor>(
        make({.watchMountTable = "/proc/self/mountinfo"}));
    return **instance;
}

ExternalDrivesMonitor::~ExternalDrivesMonitor() {
    for (const auto& token : observers_) options_.workspace->removeObserver(token);
}

void ExternalDrivesMonitor::want(const std::string& key, bool wanted) {
    core_.setDemand(key, wanted);
}

void ExternalDrivesMonitor::start() {
    std::weak_ptr<ExternalDrivesMonitor> weak = weak_from_this();
    for (auto name : {NSWorkspaceDidMountNotification, NSWorkspaceDidUnmountNotification,
                      NSWorkspaceDidRenameVolumeNotification}) {
        observers_.push_back(options_.workspace->addObserver(
            name, std::nullopt, platform::mainQueue(), [weak](const platform::Notification&) {
                if (auto self = weak.lock()) self->refresh();
            }));
    }
    if (options_.watchMountTable)
        mountWatch_ = std::make_unique<MountWatch>(*options_.workspace, *options_.watchMountTable);
    refresh();
}

void ExternalDrivesMonitor::stop() {
    for (const auto& token : observers_) options_.workspace->removeObserver(token);
    observers_.clear();
    mountWatch_.reset();
}

void ExternalDrivesMonitor::refresh() {
    platform::assertMainThread();
    core_.read<std::vector<ExternalDrive>>(
        options_.list, [this](std::vector<ExternalDrive> found) { drives.setIfChanged(found); });
}

void ExternalDrivesMonitor::setSet(platform::Published<std::set<std::string>>& field,
                                   const std::string& path, bool present) {
    auto value = *field;
    bool changed = present ? value.insert(path).second : value.erase(path) > 0;
    if (changed) field.set(std::move(value));
}

void ExternalDrivesMonitor::eject(const std::string& path) {
    platform::assertMainThread();
    if (ejecting->count(path)) return;
    setSet(refused, path, false);
    if (core_.demo()) {
        ejectWithWorkspace(path);
        return;
    }
    auto& arbitration = *options_.arbitration;
    auto disk = arbitration.diskForPath(path);
    if (!disk) return;
    setSet(ejecting, path, true);
    const std::string whole = arbitration.wholeDisk(*disk);
    std::weak_ptr<ExternalDrivesMonitor> weak = weak_from_this();
    std::weak_ptr<DiskArbitration> weakArbitration = options_.arbitration;
    arbitration.unmount(whole, [weak, weakArbitration, whole, path](std::optional<std::string> dissent) {
        auto self = weak.lock();
        if (!self) return;
        if (dissent) {
            // A busy volume refused: say so now rather than after the check.
            if (self->ejecting->count(path)) self->finishEject(path, false);
            return;
        }
        if (auto arbitration = weakArbitration.lock()) arbitration->eject(whole);
    });
    platform::mainQueue().asyncAfter(ejectCheckDelay, [weak, path] {
        auto self = weak.lock();
        if (!self || !self->ejecting->count(path)) return;
        bool gone = std::none_of(self->drives->begin(), self->drives->end(),
                                 [&](const ExternalDrive& d) { return d.path == path; });
        self->finishEject(path, gone);
    });
}

void ExternalDrivesMonitor::ejectWithWorkspace(const std::string& path) {
    platform::assertMainThread();
    if (ejecting->count(path)) return;
    setSet(ejecting, path, true);
    setSet(refused, path, false);
    std::weak_ptr<ExternalDrivesMonitor> weak = weak_from_this();
    if (core_.demo()) {
        platform::mainQueue().asyncAfter(demoEjectDelay, [weak, path] {
            auto self = weak.lock();
            if (!self) return;
            self->setSet(self->ejecting, path, false);
            if (!self->core_.demo()) return;
            auto rest = *self->core_.demo();
            std::erase_if(rest, [&](const ExternalDrive& d) { return d.path == path; });
            self->setDemo(std::move(rest));
        });
        return;
    }
    platform::GlobalQueue::userInitiated().async(
        [weak, path, arbitration = options_.arbitration] {
            bool ok = arbitration->unmountAndEject(path);
            platform::mainQueue().async([weak, path, ok] {
                if (auto self = weak.lock()) self->finishEject(path, ok);
            });
        });
}

void ExternalDrivesMonitor::finishEject(const std::string& path, bool success) {
    setSet(ejecting, path, false);
    refresh();
    if (success) return;
    setSet(refused, path, true);
    std::weak_ptr<ExternalDrivesMonitor> weak = weak_from_this();
    platform::mainQueue().asyncAfter(refusedFor, [weak, path] {
        if (auto self = weak.lock()) self->setSet(self->refused, path, false);
    });
}

void ExternalDrivesMonitor::setDemo(std::optional<std::vector<ExternalDrive>> demo) {
    platform::assertMainThread();
    if (!demo && !core_.demo()) return;
    if (demo) {
        core_.setDemo(demo);
        drives.setIfChanged(*demo);
        return;
    }
    drives.setIfChanged({});
    core_.setDemo(std::nullopt);
}

}  // namespace orrinvel

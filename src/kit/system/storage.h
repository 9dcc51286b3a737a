#pragma once
// The startup disk's fill and the external drives, for the kit's views.
//
// StartupDiskMonitor re-reads the startup volume every five minutes while a view wants
// it (ticks skipped while the machine is paused); ExternalDrivesMonitor lists the
// mounted external volumes again on every mount, unmount and rename notice and ejects a
// drive on request, publishing which drives are being ejected and which refused (for
// 8 s). Both publish on the main thread, only what changed, and show demonstration data
// in place of readings while it is set.
//
// On Linux:
// - the startup volume is statvfs of "/": f_blocks × f_frsize is the capacity and
//   f_bavail × f_frsize both available capacities; it has no localised name, so it is
//   "Macintosh HD";
// - volumes are the block-device mounts of proc/self/mountinfo (a source under /dev/
//   whose major:minor is in sys/dev/block); a volume's disk is its partition's parent
//   under sys/block; "removable" is that disk's removable flag, "ejectable" removable or
//   attached by USB, "internal" neither; the name is the mount point's last component;
//   the root file system is the mount at "/";
// - MountWatch polls mountinfo for POLLPRI (the kernel's mount-table change signal) and
//   posts the did-mount notice on the workspace centre;
// - ejection goes through a DiskArbitration: the Linux one unmounts each mounted volume
//   of the whole disk, never forced, so a busy volume dissents, then powers the disk's
//   drive off, or ejects it where it cannot be powered off. By default it asks UDisks2
//   on the system bus (Filesystem.Unmount of the volume's block object, then the
//   block's Drive: PowerOff when CanPowerOff, else Eject when Ejectable, all with no
//   options); linux() runs `udisksctl unmount|power-off --no-user-interaction -b <dev>`
//   instead, each path a single argument.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kit/services/monitor_core.h"
#include "kit/services/orrinvel_activity.h"
#include "kit/system/fd_watch.h"
#include "platform/notifications.h"
#include "platform/published.h"

namespace orrinvel {

inline constexpr std::string_view NSWorkspaceDidMountNotification = "NSWorkspaceDidMountNotification";
inline constexpr std::string_view NSWorkspaceDidUnmountNotification =
    "NSWorkspaceDidUnmountNotification";
inline constexpr std::string_view NSWorkspaceDidRenameVolumeNotification =
    "NSWorkspaceDidRenameVolumeNotification";

enum class StorageLevel { roomy, nearlyFull, full };
// Above 0.95 full, above 0.85 nearly full.
StorageLevel storageLevel(double usedShare);

struct StartupDiskSpace {
    std::string name;
    std::int64_t free = 0;
    std::int64_t total = 0;
    std::int64_t empty = 0;

    // Clamped: total ≥ 0, 0 ≤ free ≤ total, 0 ≤ empty ≤ free (empty none: the free given).
    static StartupDiskSpace make(std::string name, std::int64_t free, std::int64_t total,
                                 std::optional<std::int64_t> empty = std::nullopt);

    double usedShare() const;
    std::int64_t purgeable() const;
    StorageLevel level() const;

    // The volume of `root` ("/" by default); none when it cannot be read.
    static std::optional<StartupDiskSpace> read(const std::filesystem::path& root = "/");
    // From the volume's values: none without a total of at least 1 or any capacity.
    static std::optional<StartupDiskSpace> fromCapacities(std::optional<std::string> name,
                                                          std::optional<std::int64_t> important,
                                                          std::optional<std::int64_t> available,
                                                          std::optional<std::int64_t> total);

    friend bool operator==(const StartupDiskSpace&, const StartupDiskSpace&) = default;
};

bool isLowSpace(std::int64_t free, std::int64_t total);

struct StorageSizeText {
    // File-style byte count; a negative count reads as 0.
    static std::string text(std::int64_t bytes, const std::string& locale = "en_US");
};

struct ExternalDrive {
    std::string path;  // the mount point
    std::string name;
    std::int64_t free = 0;
    std::int64_t total = 0;

    static ExternalDrive make(std::string path, std::string name, std::int64_t free,
                              std::int64_t total);
    double usedShare() const;
    bool isLow() const;

    friend bool operator==(const ExternalDrive&, const ExternalDrive&) = default;
};

// One mounted volume and what the system says of it.
struct VolumeInfo {
    std::string mountPoint;
    std::string device;  // "/dev/sdb1"
    std::optional<std::string> name;
    std::optional<bool> isInternal;
    std::optional<bool> isEjectable;
    std::optional<bool> isRemovable;
    std::optional<std::int64_t> importantCapacity;
    std::optional<std::int64_t> availableCapacity;
    std::optional<std::int64_t> totalCapacity;
    bool isRootFileSystem = false;
};

// Where volumes are read from.
struct VolumeRoots {
    std::filesystem::path mountInfo = "/proc/self/mountinfo";
    std::filesystem::path sys = "/sys";
    // (available, total) bytes of a mount point; empty: statvfs.
    std::function<std::optional<std::pair<std::int64_t, std::int64_t>>(const std::string&)>
        capacity{};
};

// The mounted block-device volumes, in mount-table order.
std::vector<VolumeInfo> mountedVolumes(const VolumeRoots& roots = {});
// A volume that counts as an external drive: not the root, and not internal (a missing
// answer is not "not internal"), ejectable or removable.
std::optional<ExternalDrive> externalDrive(const VolumeInfo& volume);
// The external drives sorted by name (localized standard order).
std::vector<ExternalDrive> listExternalDrives(const VolumeRoots& roots = {});

// Unmounting and ejecting whole disks.
class DiskArbitration {
  public:
    virtual ~DiskArbitration() = default;
    // The disk (partition device) mounted at `path`; none when no disk is.
    virtual std::optional<std::string> diskForPath(const std::string& path) = 0;
    // The whole disk a partition belongs to (the disk itself when it is whole).
    virtual std::string wholeDisk(const std::string& disk) = 0;
    // Unmounts every volume of the whole disk, never forced; `done` gets the dissent
    // (none: all unmounted) on the main thread.
    virtual void unmount(const std::string& wholeDisk,
                         std::function<void(std::optional<std::string> dissent)> done) = 0;
    virtual void eject(const std::string& wholeDisk) = 0;
    // The workspace's unmount-and-eject of the volume at `path`; blocking; true on success.
    virtual bool unmountAndEject(const std::string& path) = 0;

    // UDisks2 on `busAddress` (none: the system bus), volumes from `roots`.
    static std::shared_ptr<DiskArbitration> udisks(VolumeRoots roots = {},
                                                   std::optional<std::string> busAddress = {});
    // udisksctl at `tool`, volumes from `roots`.
    static std::shared_ptr<DiskArbitration> linux(std::string tool = "/usr/bin/udisksctl",
                                                  VolumeRoots roots = {});
};

// Posts the did-mount notice on `center` whenever the mount table changes.
class MountWatch {
  public:
    MountWatch(platform::NotificationCenter& center,
               std::filesystem::path mountInfo = "/proc/self/mountinfo");
    ~MountWatch();
    MountWatch(const MountWatch&) = delete;
    MountWatch& operator=(const MountWatch&) = delete;

  private:
    int fd_ = -1;
    std::unique_ptr<FdWatch> watch_;
};

class StartupDiskMonitor : public platform::ObservableObject,
                           public std::enable_shared_from_this<StartupDiskMonitor> {
  public:
    static constexpr double interval = 300;
    static constexpr double tolerance = 60;

    struct Options {
        std::function<std::optional<StartupDiskSpace>()> read{};  // none: read("/")
        std::shared_ptr<OrrinvelActivity> activity{};              // none: the shared one
    };
    static std::shared_ptr<StartupDiskMonitor> make(Options options);
    static StartupDiskMonitor& shared();

    platform::Published<std::optional<StartupDiskSpace>> space{*this, std::nullopt};

    void want(const std::string& key, bool wanted);
    void refresh();
    bool isRunning() const { return timer_.isValid(); }
    const std::optional<StartupDiskSpace>& demo() const { return core_.demo(); }
    void setDemo(std::optional<StartupDiskSpace> demo);

  private:
    explicit StartupDiskMonitor(Options options);
    void start();

    Options options_;
    MonitorCore<StartupDiskSpace> core_;
    ActivityTimer timer_;
};

class ExternalDrivesMonitor : public platform::ObservableObject,
                              public std::enable_shared_from_this<ExternalDrivesMonitor> {
  public:
    static constexpr double demoEjectDelay = 0.8;
    static constexpr double ejectCheckDelay = 6;
    static constexpr double refusedFor = 8;

    struct Options {
        std::function<std::vector<ExternalDrive>()> list{};  // none: listExternalDrives()
        platform::NotificationCenter* workspace = nullptr;    // none: the workspace's
        std::shared_ptr<DiskArbitration> arbitration{};       // none: the Linux one
        // The mount table whose changes post the did-mount notice while watching.
        std::optional<std::filesystem::path> watchMountTable{};
    };
    static std::shared_ptr<ExternalDrivesMonitor> make(Options options);
    static ExternalDrivesMonitor& shared();
    ~ExternalDrivesMonitor();

    platform::Published<std::vector<ExternalDrive>> drives{*this, {}};
    platform::Published<std::set<std::string>> ejecting{*this, {}};
    platform::Published<std::set<std::string>> refused{*this, {}};

    void want(const std::string& key, bool wanted);
    void refresh();
    void eject(const std::string& path);
    void ejectWithWorkspace(const std::string& path);
    bool isWatching() const { return !observers_.empty(); }
    const std::optional<std::vector<ExternalDrive>>& demo() const { return core_.demo(); }
    void setDemo(std::optional<std::vector<ExternalDrive>> demo);
    int generation() const { return core_.run(); }

  private:
    explicit ExternalDrivesMonitor(Options options);
    void start();
    void stop();
    void finishEject(const std::string& path, bool success);
    void setSet(platform::Published<std::set<std::string>>& field, const std::string& path,
                bool present);

    Options options_;
    MonitorCore<std::vector<ExternalDrive>> core_;
    std::vector<platform::NotificationToken> observers_;
    std::unique_ptr<MountWatch> mountWatch_;
};

}  // namespace orrinvel

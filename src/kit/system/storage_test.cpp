#include "kit/system/storage.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <string>

#include "kit/system/fake_dbus.h"
#include "kit/system/fixture_tree.h"
#include "platform/queues.h"
#include "platform/run_loop.h"

namespace orrinvel {
namespace {

using platform::RunLoop;
using testing::FixtureTree;

void settle() {
    for (int i = 0; i < 3; ++i) {
        platform::GlobalQueue::utility().waitUntilIdle();
        platform::GlobalQueue::userInitiated().waitUntilIdle();
        RunLoop::main().runUntilIdle();
    }
}

TEST(StorageValuesTest, ClampingSharesAndLevels) {
    struct Case {
        const char* name;
        std::int64_t free, total;
        std::optional<std::int64_t> empty;
        StartupDiskSpace expected;
    };
    const Case cases[] = {
        {"free above total", 600, 500, std::nullopt, {"d", 500, 500, 500}},
        {"empty above free", 300, 500, 400, {"d", 300, 500, 300}},
        {"negative empty", 300, 500, -1, {"d", 300, 500, 0}},
        {"negative total", 300, -5, std::nullopt, {"d", 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StartupDiskSpace::make("d", c.free, c.total, c.empty), c.expected);
    }
    EXPECT_EQ(StartupDiskSpace::make("d", 300, 500, 450).purgeable(), 0);
    EXPECT_EQ(StartupDiskSpace::make("d", 300, 500, 100).purgeable(), 200);

    struct Level {
        std::int64_t free, total;
        StorageLevel expected;
    };
    for (auto l : {Level{10, 100, StorageLevel::nearlyFull}, Level{6, 100, StorageLevel::nearlyFull},
                   Level{5, 100, StorageLevel::nearlyFull}, Level{4, 100, StorageLevel::full},
                   Level{20, 100, StorageLevel::roomy}, Level{0, 0, StorageLevel::roomy}}) {
        auto s = StartupDiskSpace::make("d", l.free, l.total);
        EXPECT_EQ(s.level(), l.expected) << l.free << " of " << l.total;
    }
    EXPECT_EQ(StartupDiskSpace::make("d", 0, 0).usedShare(), 0);
    EXPECT_EQ(storageLevel(0.95), StorageLevel::nearlyFull);
    EXPECT_EQ(storageLevel(0.96), StorageLevel::full);
    EXPECT_EQ(storageLevel(0.85), StorageLevel::roomy);
    EXPECT_TRUE(isLowSpace(9, 100));
    EXPECT_FALSE(isLowSpace(10, 100));
    EXPECT_FALSE(isLowSpace(5, 0));
    EXPECT_EQ(StorageSizeText::text(-5), StorageSizeText::text(0));
    EXPECT_EQ(StorageSizeText::text(999500), "1 MB");
    EXPECT_EQ(StorageSizeText::text(250'000'000'000), "250 GB");
    EXPECT_EQ(ExternalDrive::make("/m", "m", 50, -1), (ExternalDrive{"/m", "m", 0, 0}));
    EXPECT_EQ(ExternalDrive::make("/m", "m", 150, 100).usedShare(), 0);
}

TEST(StorageValuesTest, StartupVolumeFromItsCapacities) {
    EXPECT_EQ(StartupDiskSpace::fromCapacities(std::nullopt, 900, 800, 500),
              (StartupDiskSpace{"Macintosh HD", 500, 500, 500}));
    EXPECT_EQ(StartupDiskSpace::fromCapacities("Data", -3, 0, 500),
              (StartupDiskSpace{"Data", 0, 500, 0}));
    EXPECT_EQ(StartupDiskSpace::fromCapacities(std::nullopt, std::nullopt, 200, 500),
              (StartupDiskSpace{"Macintosh HD", 200, 500, 200}));
    EXPECT_EQ(StartupDiskSpace::fromCapacities(std::nullopt, 1, 1, 0), std::nullopt);
    EXPECT_EQ(StartupDiskSpace::fromCapacities(std::nullopt, std::nullopt, std::nullopt, 9),
              std::nullopt);
    auto real = StartupDiskSpace::read("/");
    ASSERT_TRUE(real);
    EXPECT_EQ(real->name, "Macintosh HD");
    EXPECT_GE(real->total, 1);
    EXPECT_LE(real->free, real->total);
    // "Available" leaves out the blocks kept for root: f_bavail, not f_bfree. Other programs
    // write meanwhile, so the figure is held to the nearer of the two.
    struct statvfs st {};
    ASSERT_EQ(::statvfs("/", &st), 0);
    double forUsers = double(st.f_bavail) * double(st.f_frsize);
    double withReserve = double(st.f_bfree) * double(st.f_frsize);
    if (withReserve - forUsers > 1e9) {
        EXPECT_NEAR(double(real->free), forUsers, (withReserve - forUsers) / 2);
        EXPECT_NEAR(double(real->empty), forUsers, (withReserve - forUsers) / 2);
    }
}

// A mount table and the block devices behind it.
class VolumeFixture {
  public:
    VolumeFixture() {
        disk("259:1", "devices/pci0000:00/nvme/nvme0/nvme0n1", "nvme0n1p1", "0");
        disk("259:2", "devices/pci0000:00/nvme/nvme0/nvme0n1", "nvme0n1p2", "0");
        disk("8:17", "devices/pci0000:00/usb1/1-1/host0/block/sdb", "sdb1", "0");
        disk("179:1", "devices/platform/mmc0/block/mmcblk0", "mmcblk0p1", "1");
        disk("7:0", "devices/virtual/block/loop0", "", "");  // reports nothing
        tree.write("mountinfo",
                   "22 1 259:1 / / rw - ext4 /dev/nvme0n1p1 rw\n"
                   "23 22 0:21 / /proc rw - proc proc rw\n"
                   "24 22 259:2 / /data rw shared:1 - ext4 /dev/nvme0n1p2 rw\n"
                   "25 22 8:17 / /media/me/Backup\\04010 rw - exfat /dev/sdb1 rw\n"
                   "26 22 179:1 / /media/me/Backup\\0409 rw - vfat /dev/mmcblk0p1 rw\n"
                   "27 22 7:0 / /snap/thing rw - squashfs /dev/loop0 ro\n"
                   "28 22 0:30 / /tmp rw - tmpfs tmpfs rw\n");
        // The root disk says it is removable: it is still never listed.
        tree.write("sys/devices/pci0000:00/nvme/nvme0/nvme0n1/removable", "1\n");
        tree.write("sys/devices/pci0000:00/nvme/nvme0/nvme0n1/removable", "0\n");
    }
    void disk(const std::string& number, const std::string& diskFolder,
              const std::string& partition, const std::string& removable) {
        std::string folder = "sys/" + diskFolder + (partition.empty() ? "" : "/" + partition);
        if (!partition.empty()) tree.write(folder + "/partition", "1\n");
        else tree.write(folder + "/size", "10\n");
        if (!removable.empty()) tree.write("sys/" + diskFolder + "/removable", removable + "\n");
        tree.link("sys/dev/block/" + number, (tree / folder).string());
        auto name = std::filesystem::path(diskFolder).filename().string();
        tree.link("sys/block/" + name, (tree / ("sys/" + diskFolder)).string());
    }
    VolumeRoots roots() {
        return {.mountInfo = tree / "mountinfo",
                .sys = tree / "sys",
                .capacity = [](const std::string& path) {
                    return std::make_optional(std::make_pair<std::int64_t, std::int64_t>(
                        std::int64_t(path.size()) * 10, 1000));
                }};
    }
    FixtureTree tree;
};

TEST(StorageVolumesTest, OnlyExternalVolumesAreListedInFinderOrder) {
    VolumeFixture fixture;
    auto volumes = mountedVolumes(fixture.roots());
    ASSERT_EQ(volumes.size(), 5u);
    EXPECT_TRUE(volumes[0].isRootFileSystem);
    EXPECT_EQ(volumes[1].isInternal, true);
    EXPECT_EQ(volumes[2].mountPoint, "/media/me/Backup 10");
    EXPECT_EQ(volumes[2].isEjectable, true);   // attached by USB
    EXPECT_EQ(volumes[2].isRemovable, false);
    EXPECT_EQ(volumes[3].isRemovable, true);
    EXPECT_EQ(volumes[4].isInternal, std::nullopt);
    auto drives = listExternalDrives(fixture.roots());
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0], (ExternalDrive{"/media/me/Backup 9", "Backup 9", 180, 1000}));
    EXPECT_EQ(drives[1].name, "Backup 10");
    VolumeInfo root;
    root.mountPoint = "/";
    root.isRootFileSystem = true;
    root.isRemovable = true;
    EXPECT_EQ(externalDrive(root), std::nullopt);
}

TEST(StorageVolumesTest, TheLinuxArbitrationFindsWholeDisks) {
    VolumeFixture fixture;
    auto arbitration = DiskArbitration::linux("/nonexistent/udisksctl", fixture.roots());
    EXPECT_EQ(arbitration->diskForPath("/media/me/Backup 10"), "/dev/sdb1");
    EXPECT_EQ(arbitration->diskForPath("/media/me/none"), std::nullopt);
    EXPECT_EQ(arbitration->wholeDisk("/dev/sdb1"), "/dev/sdb");
    EXPECT_EQ(arbitration->wholeDisk("/dev/sdb"), "/dev/sdb");
    EXPECT_FALSE(arbitration->unmountAndEject("/media/me/Backup 10"));

    // The tool gets each value as one argument; a refused unmount powers nothing off.
    fixture.tree.write("udisksctl", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done >> \"$0.log\"\n"
                                    "[ \"$1\" = unmount ] && [ -e \"$0.busy\" ] && exit 1\nexit 0\n");
    ::chmod((fixture.tree / "udisksctl").c_str(), 0755);
    auto real = DiskArbitration::linux((fixture.tree / "udisksctl").string(), fixture.roots());
    EXPECT_TRUE(real->unmountAndEject("/media/me/Backup 10"));
    auto log = [&] {
        std::ifstream in(fixture.tree / "udisksctl.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    EXPECT_EQ(log(), "[unmount]\n[--no-user-interaction]\n[-b]\n[/dev/sdb1]\n"
                     "[power-off]\n[--no-user-interaction]\n[-b]\n[/dev/sdb]\n");
    fixture.tree.write("udisksctl.busy", "");
    fixture.tree.remove("udisksctl.log");
    EXPECT_FALSE(real->unmountAndEject("/media/me/Backup 10"));
    EXPECT_EQ(log(), "[unmount]\n[--no-user-interaction]\n[-b]\n[/dev/sdb1]\n");
}

// Ejection through a stand-in for the UDisks2 daemon on a private bus, with the object
// paths and properties the daemon publishes for a USB stick.
TEST(StorageVolumesTest, UDisksUnmountsUnforcedThenPowersOffOrEjects) {
    constexpr const char* udisks = "org.freedesktop.UDisks2";
    constexpr const char* part = "/org/freedesktop/UDisks2/block_devices/sdb1";
    constexpr const char* whole = "/org/freedesktop/UDisks2/block_devices/sdb";
    constexpr const char* drive = "/org/freedesktop/UDisks2/drives/SanDisk_Ultra_4C530001230101114325";
    const std::string driveInterface = "org.freedesktop.UDisks2.Drive";
    struct Case {
        const char* name;
        bool busy, canPowerOff, ejectable, powerOffFails;
        bool ejected;
        std::vector<std::string> calls;
    };
    const std::string unmount = std::string(part) + " org.freedesktop.UDisks2.Filesystem.Unmount";
    const std::string powerOff = std::string(drive) + " " + driveInterface + ".PowerOff";
    const std::string eject = std::string(drive) + " " + driveInterface + ".Eject";
    const Case cases[] = {
        {"a USB stick", false, true, true, false, true, {unmount, powerOff}},
        {"a busy volume dissents", true, true, true, false, false, {unmount}},
        {"a card reader that cannot power off", false, false, true, false, true, {unmount, eject}},
        {"a refused power-off falls back to eject", false, true, true, true, true,
         {unmount, powerOff, eject}},
        {"neither", false, false, false, false, false, {unmount}},
    };
    testing::PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "no dbus-daemon";
    VolumeFixture fixture;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FakeService service(bus.address(), udisks);
        ASSERT_TRUE(service.ready());
        service.set(part, "org.freedesktop.UDisks2.Block", "Drive", testing::ObjectPath{drive});
        service.set(whole, "org.freedesktop.UDisks2.Block", "Drive", testing::ObjectPath{drive});
        service.set(drive, driveInterface, "CanPowerOff", c.canPowerOff);
        service.set(drive, driveInterface, "Ejectable", c.ejectable);
        service.set(drive, driveInterface, "Removable", true);
        int options = -1;
        service.method("org.freedesktop.UDisks2.Filesystem", "Unmount",
                       [&](const std::string&, sd_bus_message* call) -> std::optional<std::string> {
                           options = 0;
                           if (sd_bus_message_enter_container(call, 'a', "{sv}") >= 0)
                               while (sd_bus_message_skip(call, "{sv}") > 0) ++options;
                           if (c.busy) return "org.freedesktop.UDisks2.Error.DeviceBusy";
                           return std::nullopt;
                       });
        service.method(driveInterface, "PowerOff",
                       [&](const std::string&, sd_bus_message*) -> std::optional<std::string> {
                           if (c.powerOffFails) return "org.freedesktop.UDisks2.Error.Failed";
                           return std::nullopt;
                       });
        service.method(driveInterface, "Eject",
                       [](const std::string&, sd_bus_message*) { return std::optional<std::string>(); });
        auto arbitration = DiskArbitration::udisks(fixture.roots(), bus.address());
        EXPECT_EQ(arbitration->unmountAndEject("/media/me/Backup 10"), c.ejected);
        EXPECT_EQ(service.calls(), c.calls);
        EXPECT_EQ(options, 0) << "no options: never forced";
    }
}

class FakeArbitration : public DiskArbitration {
  public:
    std::optional<std::string> diskForPath(const std::string& path) override {
        if (path == "/nowhere") return std::nullopt;
        return "/dev/disk" + path;
    }
    std::string wholeDisk(const std::string& disk) override { return disk + "-whole"; }
    void unmount(const std::string& whole,
                 std::function<void(std::optional<std::string>)> done) override {
        unmounted.push_back(whole);
        pending = std::move(done);
    }
    void eject(const std::string& whole) override { ejected.push_back(whole); }
    bool unmountAndEject(const std::string& path) override {
        workspaceEjects.push_back(path);
        return workspaceAnswer;
    }
    std::vector<std::string> unmounted, ejected, workspaceEjects;
    std::function<void(std::optional<std::string>)> pending;
    bool workspaceAnswer = true;
};

class DrivesMonitorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        monitor = ExternalDrivesMonitor::make({.list = [this] { return listing; },
                                               .workspace = &workspace,
                                               .arbitration = arbitration});
    }
    // A listing may still run on a global queue: it reads `listing`, so it ends first.
    void TearDown() override {
        monitor->want("view", false);
        settle();
        monitor.reset();
        settle();
    }
    std::vector<ExternalDrive> listing = {ExternalDrive::make("/Volumes/A", "A", 1, 10)};
    platform::NotificationCenter workspace;
    std::shared_ptr<FakeArbitration> arbitration = std::make_shared<FakeArbitration>();
    std::shared_ptr<ExternalDrivesMonitor> monitor;
};

TEST_F(DrivesMonitorTest, WatchesWhileWantedAndDropsStaleListings) {
    monitor->want("view", true);
    EXPECT_TRUE(monitor->isWatching());
    settle();
    EXPECT_EQ(*monitor->drives, listing);
    listing.push_back(ExternalDrive::make("/Volumes/B", "B", 1, 10));
    workspace.post(NSWorkspaceDidMountNotification);
    settle();
    EXPECT_EQ(monitor->drives->size(), 2u);
    monitor->want("view", false);
    EXPECT_FALSE(monitor->isWatching());
    EXPECT_EQ(workspace.observerCount(), 0u);

    // A listing under way when demonstration data arrives is dropped.
    monitor->want("view", true);
    monitor->setDemo(std::vector<ExternalDrive>{ExternalDrive::make("/Demo", "Demo", 5, 10)});
    settle();
    EXPECT_EQ(monitor->drives->size(), 1u);
    EXPECT_EQ(monitor->drives->front().name, "Demo");
    EXPECT_FALSE(monitor->isWatching());
    monitor->setDemo(std::nullopt);
    EXPECT_TRUE(monitor->drives->empty());
    EXPECT_TRUE(monitor->isWatching());
    settle();
    EXPECT_EQ(monitor->drives->size(), 2u);
}

TEST_F(DrivesMonitorTest, ADemonstrationEjectRemovesTheDriveAfterAMoment) {
    monitor->setDemo(std::vector<ExternalDrive>{ExternalDrive::make("/Demo", "Demo", 5, 10),
                                                ExternalDrive::make("/Other", "Other", 5, 10)});
    monitor->eject("/Demo");
    EXPECT_EQ(*monitor->ejecting, std::set<std::string>{"/Demo"});
    monitor->eject("/Demo");  // already under way: nothing more
    RunLoop::main().advance(0.7);
    EXPECT_EQ(monitor->drives->size(), 2u);
    RunLoop::main().advance(0.1);
    ASSERT_EQ(monitor->drives->size(), 1u);
    EXPECT_EQ(monitor->drives->front().path, "/Other");
    EXPECT_TRUE(monitor->ejecting->empty());
    EXPECT_TRUE(arbitration->unmounted.empty());
    EXPECT_TRUE(arbitration->workspaceEjects.empty());
}

TEST_F(DrivesMonitorTest, ADissentingDriveIsRefusedForEightSeconds) {
    monitor->want("view", true);
    settle();
    monitor->eject("/Volumes/A");
    EXPECT_EQ(arbitration->unmounted, std::vector<std::string>{"/dev/disk/Volumes/A-whole"});
    ASSERT_TRUE(arbitration->pending);
    arbitration->pending(std::string("/dev/disk/Volumes/A"));
    EXPECT_TRUE(arbitration->ejected.empty());
    EXPECT_TRUE(monitor->ejecting->empty());
    EXPECT_EQ(*monitor->refused, std::set<std::string>{"/Volumes/A"});
    RunLoop::main().advance(7.9);
    EXPECT_EQ(monitor->refused->size(), 1u);
    RunLoop::main().advance(0.1);
    EXPECT_TRUE(monitor->refused->empty());
}

TEST_F(DrivesMonitorTest, AnEjectThatLeavesTheDriveMountedIsRefused) {
    monitor->want("view", true);
    settle();
    monitor->eject("/Volumes/A");
    arbitration->pending(std::nullopt);
    EXPECT_EQ(arbitration->ejected, std::vector<std::string>{"/dev/disk/Volumes/A-whole"});
    RunLoop::main().advance(6);
    settle();
    EXPECT_EQ(*monitor->refused, std::set<std::string>{"/Volumes/A"});
    // Asked again at once: the mark goes.
    monitor->eject("/Volumes/A");
    EXPECT_TRUE(monitor->refused->empty());
    listing.clear();
    arbitration->pending(std::nullopt);
    workspace.post(NSWorkspaceDidUnmountNotification);
    settle();
    RunLoop::main().advance(6);
    settle();
    EXPECT_TRUE(monitor->refused->empty());
    EXPECT_TRUE(monitor->ejecting->empty());
    // No disk for the path: nothing starts.
    monitor->eject("/nowhere");
    EXPECT_TRUE(monitor->ejecting->empty());
}

TEST_F(DrivesMonitorTest, TheWorkspaceEjectReportsItsOutcome) {
    arbitration->workspaceAnswer = false;
    monitor->ejectWithWorkspace("/Volumes/A");
    EXPECT_EQ(monitor->ejecting->size(), 1u);
    settle();
    EXPECT_EQ(arbitration->workspaceEjects, std::vector<std::string>{"/Volumes/A"});
    EXPECT_EQ(*monitor->refused, std::set<std::string>{"/Volumes/A"});
    EXPECT_TRUE(monitor->ejecting->empty());
}

TEST(StartupDiskMonitorTest, ReadsWhileWantedAndShowsDemonstrationData) {
    auto activity = OrrinvelActivity::make({.workspace = nullptr, .distributed = nullptr,
                                            .isLocked = [] { return false; }});
    int reads = 0;
    std::optional<StartupDiskSpace> answer = StartupDiskSpace::make("Disk", 50, 100);
    auto monitor = StartupDiskMonitor::make({.read = [&] {
                                                 ++reads;
                                                 return answer;
                                             },
                                             .activity = activity});
    monitor->want("a", true);
    EXPECT_TRUE(monitor->isRunning());
    settle();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(*monitor->space, answer);
    answer = std::nullopt;  // a failed read keeps what is shown
    RunLoop::main().advance(300);
    settle();
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(monitor->space->has_value(), true);
    auto demo = StartupDiskSpace::make("Demo", 1, 100);
    monitor->setDemo(demo);
    EXPECT_FALSE(monitor->isRunning());
    EXPECT_EQ(*monitor->space, demo);
    monitor->refresh();
    settle();
    EXPECT_EQ(reads, 2);
    answer = StartupDiskSpace::make("Disk", 70, 100);
    monitor->setDemo(std::nullopt);
    EXPECT_TRUE(monitor->isRunning());
    settle();
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(*monitor->space, answer);
    monitor->want("a", false);
    EXPECT_FALSE(monitor->isRunning());
}

}  // namespace
}  // namespace orrinvel

namespace orrinvel {
namespace {

TEST(MountWatchTest, StopsWithoutAChange) {
    platform::NotificationCenter center;
    int posts = 0;
    auto token = center.addObserver(NSWorkspaceDidMountNotification, std::nullopt,
                                    platform::DeliveryTarget::postingThread(),
                                    [&](const platform::Notification&) { ++posts; });
    { MountWatch watch(center); }
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(posts, 0);
    center.removeObserver(token);
}

}  // namespace
}  // namespace orrinvel

#pragma once
// Low Power Mode on Linux: power-profiles-daemon's ActiveProfile on the system bus
// ("power-saver" is on), else the firmware's platform profile ("low-power" or "quiet"
// is on); and a watch that says when either may have changed. Reads block briefly;
// any thread.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "kit/system/dbus_client.h"
#include "platform/unique_fd.h"

namespace orrinvel {

struct LowPowerModeSources {
    bool askBus = true;
    std::optional<std::string> busAddress;  // none: the system bus
    std::filesystem::path sys = "/sys";
};

namespace LowPowerMode {
// The daemon's profile under its present name, else its older one; none when it does
// not answer.
std::optional<std::string> daemonProfile(DBusConnection& bus);
// sys/firmware/acpi/platform_profile; none where the firmware has none.
std::optional<std::string> platformProfile(const std::filesystem::path& sys);
bool read(const LowPowerModeSources& sources = {});
}  // namespace LowPowerMode

// Calls `onChange` on a thread of its own when the daemon announces a new profile or
// the platform profile changes, until destroyed (the destructor wakes and joins it).
class LowPowerModeWatch {
  public:
    // None when there is nothing to watch.
    static std::unique_ptr<LowPowerModeWatch> start(const LowPowerModeSources& sources,
                                                    std::function<void()> onChange);
    ~LowPowerModeWatch();
    LowPowerModeWatch(const LowPowerModeWatch&) = delete;
    LowPowerModeWatch& operator=(const LowPowerModeWatch&) = delete;

  private:
    LowPowerModeWatch() = default;
    void run();

    std::unique_ptr<DBusConnection> bus_;
    platform::UniqueFd profile_;  // the platform profile file, polled for a change
    platform::UniqueFd stop_;
    std::function<void()> onChange_;
    std::thread thread_;
};

}  // namespace orrinvel

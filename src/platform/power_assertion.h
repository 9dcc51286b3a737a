#pragma once
// Power assertions: holds that keep the machine from sleeping while they last.
//
// - PowerAssertions::create makes one hold of a type under a name and gives its
//   identifier (never 0), or the failure status (never 0) when the system refused.
//   release ends it; releasing an unknown identifier does nothing.
// - The Linux back-end asks systemd-logind for an inhibitor lock on the system bus:
//   Inhibit(what, name, why, "block") of org.freedesktop.login1.Manager, with `what`
//   "idle:sleep" for the display type and "sleep" for the system type. The lock
//   lasts while the returned descriptor is open; release closes it.
// - Each create opens its own bus connection for the one call and closes it after,
//   so the back-end holds only the descriptors; every operation is thread-safe.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/expected.h"
#include "platform/unique_fd.h"

namespace platform {

enum class PowerAssertionType {
    preventUserIdleSystemSleep,   // the system stays awake; the display may sleep
    preventUserIdleDisplaySleep,  // the display and the system stay awake
};
// "PreventUserIdleSystemSleep", "PreventUserIdleDisplaySleep".
std::string_view powerAssertionTypeName(PowerAssertionType type);

class PowerAssertions {
  public:
    virtual ~PowerAssertions() = default;
    virtual Expected<std::uint32_t, int> create(PowerAssertionType type,
                                                const std::string& name) = 0;
    virtual void release(std::uint32_t id) = 0;

    // The process's back-end: logind on the system bus.
    static PowerAssertions& system();
};

class LogindPowerAssertions final : public PowerAssertions {
  public:
    // The bus to ask (a D-Bus address such as "unix:path=…"); none: the system bus.
    explicit LogindPowerAssertions(std::optional<std::string> busAddress = std::nullopt);
    ~LogindPowerAssertions() override;

    Expected<std::uint32_t, int> create(PowerAssertionType type, const std::string& name) override;
    void release(std::uint32_t id) override;
    std::size_t heldCount() const;

    // The logind lock kinds of each type.
    static std::string_view inhibitWhat(PowerAssertionType type);

  private:
    std::optional<std::string> busAddress_;
    mutable std::mutex lock_;
    std::map<std::uint32_t, UniqueFd> held_;  // guarded by lock_
    std::uint32_t next_ = 1;                  // guarded by lock_
};

}  // namespace platform

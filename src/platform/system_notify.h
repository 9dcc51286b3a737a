#pragma once
// Named system notices ("com.apple.system.accpowersources.source", …): a process
// registers a handler for a name and gets a token; a post of the name runs every
// handler registered for it, each as a block on its queue, in registration order.
//
// On Linux the notices stay within the process: the platform's own watchers (the
// power-source watcher of power_sources.h) post them. Any thread. Tests can make
// registrations fail with a status of their choice.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dispatch.h"
#include "platform/expected.h"

namespace platform {

class SystemNotify {
  public:
    using Handler = std::function<void(int token)>;

    static SystemNotify& shared();

    // A token, or the non-zero status of a refused registration.
    Expected<int, std::uint32_t> registerDispatch(std::string_view name, DispatchQueue& queue,
                                                  Handler handler);
    // 0, or a non-zero status for an unknown token.
    std::uint32_t cancel(int token);
    std::uint32_t post(std::string_view name);

    std::size_t registrationCount(std::string_view name) const;
    // Every later registration fails with `status` (none: they succeed again).
    void failRegistrationsForTesting(std::optional<std::uint32_t> status);

  private:
    struct Registration {
        std::string name;
        DispatchQueue* queue;
        std::shared_ptr<Handler> handler;
    };
    // Shared with the blocks a post queues, which may outlive this object.
    struct State {
        std::mutex lock;
        std::map<int, Registration> registrations;  // guarded by lock
        int nextToken = 1;                          // guarded by lock
        std::optional<std::uint32_t> failure;       // guarded by lock
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace platform

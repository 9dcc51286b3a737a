#include "platform/system_notify.h"

#include <vector>

namespace platform {

SystemNotify& SystemNotify::shared() {
    static auto* instance = new SystemNotify;
    return *instance;
}

Expected<int, std::uint32_t> SystemNotify::registerDispatch(std::string_view name,
                                                            DispatchQueue& queue, Handler handler) {
    std::lock_guard guard(state_->lock);
    if (state_->failure) return unexpected(*state_->failure);
    int token = state_->nextToken++;
    state_->registrations.emplace(
        token,
        Registration{std::string(name), &queue, std::make_shared<Handler>(std::move(handler))});
    return token;
}

std::uint32_t SystemNotify::cancel(int token) {
    std::lock_guard guard(state_->lock);
    return state_->registrations.erase(token) ? 0 : 2;
}

std::uint32_t SystemNotify::post(std::string_view name) {
    std::vector<std::pair<int, Registration>> targets;
    {
        std::lock_guard guard(state_->lock);
        for (const auto& [token, r] : state_->registrations)
            if (r.name == name) targets.emplace_back(token, r);
    }
    std::weak_ptr<State> weak = state_;
    for (auto& [token, r] : targets) {
        // A registration cancelled before its block runs is not told.
        r.queue->async([weak, token = token, handler = r.handler] {
            auto state = weak.lock();
            if (!state) return;
            {
                std::lock_guard guard(state->lock);
                if (!state->registrations.count(token)) return;
            }
            (*handler)(token);
        });
    }
    return 0;
}

std::size_t SystemNotify::registrationCount(std::string_view name) const {
    std::lock_guard guard(state_->lock);
    std::size_t n = 0;
    for (const auto& [token, r] : state_->registrations) n += r.name == name;
    return n;
}

void SystemNotify::failRegistrationsForTesting(std::optional<std::uint32_t> status) {
    std::lock_guard guard(state_->lock);
    state_->failure = status;
}

}  // namespace platform

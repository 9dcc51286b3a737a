#include "platform/observable.h"

#include <algorithm>

#include "platform/thread.h"

namespace platform {

ObservableObject::Token ObservableObject::observeWillChange(std::function<void()> observer) {
    assertMainThread();
    Token token = nextToken_++;
    observers_.push_back({token, std::make_shared<std::function<void()>>(std::move(observer))});
    return token;
}

void ObservableObject::removeObserver(Token token) {
    assertMainThread();
    observers_.erase(std::remove_if(observers_.begin(), observers_.end(),
                                    [&](const Entry& e) { return e.token == token; }),
                     observers_.end());
}

void ObservableObject::notifyWillChange() {
    assertMainThread();
    // A snapshot, so that observers may add or remove observers meanwhile; one
    // removed during the round is not told.
    std::vector<Entry> snapshot = observers_;
    for (const Entry& e : snapshot) {
        bool stillThere = std::any_of(observers_.begin(), observers_.end(),
                                      [&](const Entry& o) { return o.token == e.token; });
        if (stillThere) (*e.callback)();
    }
}

}  // namespace platform

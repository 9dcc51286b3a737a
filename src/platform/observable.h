#pragma once
// An object whose published state views observe.
//
// Observers are told before a published value changes ("will change"), on the
// main thread, where every observable object of the app lives. An observer
// may remove itself or others while being told.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class ObservableObject {
public:
    using Token = std::uint64_t;

    Token observeWillChange(std::function<void()> observer);
    void removeObserver(Token token);
    std::size_t observerCount() const { return observers_.size(); }

protected:
    template <class T>
    friend class Published;
    ObservableObject() = default;
    ~ObservableObject() = default;
    // Tells every observer registered now; call before changing a published value.
    void notifyWillChange();

private:
    struct Entry {
        Token token;
        std::shared_ptr<std::function<void()>> callback;
    };
    std::vector<Entry> observers_;
    Token nextToken_ = 1;
};

}  // namespace platform

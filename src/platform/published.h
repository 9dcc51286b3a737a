#pragma once
// Published fields of an observable object, and a plain stream of values.
//
// Published<T> is one field of an ObservableObject. Setting it tells the owner's
// will-change observers, then the field's own observers (with the new value, before it
// is stored), then stores it. Every set announces itself, equal or not: callers that
// publish only real changes compare first (setIfChanged). Main thread, like its owner.
//
// Stream<T> hands each value sent to every subscriber registered when the send starts,
// in registration order, on the sending thread. A subscriber removed during a send is
// not told afterwards.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/observable.h"

namespace platform {

template <class T>
class Stream {
  public:
    using Token = std::uint64_t;

    Token subscribe(std::function<void(const T&)> subscriber) {
        Token token = next_++;
        subscribers_.push_back(
            {token, std::make_shared<std::function<void(const T&)>>(std::move(subscriber))});
        return token;
    }
    void unsubscribe(Token token) {
        std::erase_if(subscribers_, [&](const Entry& e) { return e.token == token; });
    }
    void send(const T& value) {
        auto snapshot = subscribers_;
        for (const Entry& e : snapshot) {
            bool there = false;
            for (const Entry& o : subscribers_) there = there || o.token == e.token;
            if (there) (*e.callback)(value);
        }
    }
    std::size_t subscriberCount() const { return subscribers_.size(); }

  private:
    struct Entry {
        Token token;
        std::shared_ptr<std::function<void(const T&)>> callback;
    };
    std::vector<Entry> subscribers_;
    Token next_ = 1;
};

template <class T>
class Published {
  public:
    Published(ObservableObject& owner, T initial) : owner_(owner), value_(std::move(initial)) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& get() const { return value_; }
    const T& operator*() const { return value_; }
    const T* operator->() const { return &value_; }

    void set(T value) {
        owner_.notifyWillChange();
        willSet_.send(value);
        value_ = std::move(value);
    }
    // Publishes only when the value differs; true when it did.
    bool setIfChanged(T value) {
        if (value_ == value) return false;
        set(std::move(value));
        return true;
    }

    // The field's own observers, told each new value before it is stored.
    Stream<T>& willSet() { return willSet_; }

  private:
    ObservableObject& owner_;
    T value_;
    Stream<T> willSet_;
};

}  // namespace platform

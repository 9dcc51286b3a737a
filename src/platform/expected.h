#pragma once
// A result that holds either a value or the reason it could not be made.
// Failures cross module boundaries as values of this kind, never as exceptions.

#include <cassert>
#include <utility>
#include <variant>

namespace platform {

template <class E>
struct Unexpected {
    E error;
};

template <class E>
Unexpected<E> unexpected(E e) {
    return Unexpected<E>{std::move(e)};
}

template <class T, class E>
class Expected {
public:
    Expected(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Expected(Unexpected<E> u) : v_(std::in_place_index<1>, std::move(u.error)) {}

    bool hasValue() const { return v_.index() == 0; }
    explicit operator bool() const { return hasValue(); }

    T& value() & { assert(hasValue()); return std::get<0>(v_); }
    const T& value() const& { assert(hasValue()); return std::get<0>(v_); }
    T&& value() && { assert(hasValue()); return std::get<0>(std::move(v_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const E& error() const { assert(!hasValue()); return std::get<1>(v_); }

private:
    std::variant<T, E> v_;
};

// The result of an operation that yields nothing but can fail.
template <class E>
class Status {
public:
    Status() = default;
    Status(Unexpected<E> u) : error_(std::move(u.error)), failed_(true) {}
    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const E& error() const { assert(failed_); return error_; }

private:
    E error_{};
    bool failed_ = false;
};

}  // namespace platform

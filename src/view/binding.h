#pragma once
// A two-way binding: how a control reads and writes a value its caller owns.

#include <functional>
#include <utility>

namespace view {

template <typename T>
struct Binding {
    std::function<T()> get;
    std::function<void(T)> set;

    T operator()() const { return get ? get() : T{}; }
    void operator=(T v) const {
        if (set) set(std::move(v));
    }
    // A binding to a variable that outlives it.
    static Binding of(T& storage) {
        return {[&storage] { return storage; }, [&storage](T v) { storage = std::move(v); }};
    }
    static Binding constant(T v) {
        return {[v] { return v; }, [](T) {}};
    }
};

}  // namespace view

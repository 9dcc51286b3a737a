#pragma once
// Combining hashes of several fields, for the value records that serve as keys.

#include <cstddef>
#include <functional>

#include "platform/geometry.h"

namespace kesta {

inline void hashCombine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <class T>
void hashField(std::size_t& seed, const T& value) {
    hashCombine(seed, std::hash<T>{}(value));
}

inline std::size_t hashRect(const platform::Rect& r) {
    std::size_t seed = 0;
    hashField(seed, r.origin.x);
    hashField(seed, r.origin.y);
    hashField(seed, r.size.width);
    hashField(seed, r.size.height);
    return seed;
}

}  // namespace kesta

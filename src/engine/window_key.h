#pragma once
// Names one window across reads: its application's process and its window number. The
// animator, move records and the gesture and layout helpers key windows by it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>

#include "geometry/hashing.h"

namespace kesta {

struct WindowKey {
    std::int32_t pid = 0;
    std::uint32_t windowID = 0;
    friend bool operator==(const WindowKey&, const WindowKey&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const WindowKey& k) {
    return os << "window " << k.windowID << " of " << k.pid;
}

}  // namespace kesta

template <>
struct std::hash<kesta::WindowKey> {
    std::size_t operator()(const kesta::WindowKey& k) const {
        std::size_t seed = 0;
        kesta::hashField(seed, k.pid);
        kesta::hashField(seed, k.windowID);
        return seed;
    }
};

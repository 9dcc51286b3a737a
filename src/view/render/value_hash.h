#pragma once
// A 64-bit mix of the values that make a clip, a group or a path, for the
// renderer's caches and damage to tell apart what stands under the same ones in
// one process. Not stable across builds; never stored.

#include <bit>
#include <cstdint>

#include "view/render/path.h"

namespace view {

struct ValueHash {
    std::uint64_t h = 0x9e3779b97f4a7c15ull;

    void add(std::uint64_t v) {
        h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
    }
    // Both zeros alike.
    void add(double d) { add(std::bit_cast<std::uint64_t>(d == 0 ? 0.0 : d)); }
    void add(Point p) {
        add(p.x);
        add(p.y);
    }
    void add(Rect r) {
        add(r.origin);
        add(r.size.width);
        add(r.size.height);
    }
    void add(const Path& p) {
        add(static_cast<std::uint64_t>(p.elements().size()));
        for (const auto& e : p.elements()) {
            add(static_cast<std::uint64_t>(e.op));
            for (const auto& q : e.p) add(q);
        }
    }
};

}  // namespace view

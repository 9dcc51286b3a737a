#pragma once
// What the renderer works out from an outline alone (the rectangles inside it),
// remembered per thread by the outline's value. Display lists are made afresh
// every frame, so the same window or card outline comes again in every frame and
// in every rectangle of a repaint, while working its interior out again means
// flattening it and searching. A hit compares the whole outline, so an answer is
// never another path's. Owned by the functions that keep one; each thread (a
// band of a repaint) keeps its own, so none needs a lock.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "view/render/path.h"
#include "view/render/value_hash.h"

namespace view {

template <class T, std::size_t Size = 64>
class PathMemo {
  public:
    // The answer for `path`: remembered, or `compute()` remembered in place of
    // the oldest one.
    template <class Compute>
    T get(const Path& path, Compute&& compute) {
        ValueHash h;
        h.add(path);
        for (const Entry& e : entries_)
            if (e.hash == h.h && sameElements(e.elements, path.elements())) return e.value;
        Entry fresh{h.h, path.elements(), compute()};
        T value = fresh.value;
        if (entries_.size() < Size) {
            entries_.push_back(std::move(fresh));
        } else {
            entries_[next_] = std::move(fresh);
            next_ = (next_ + 1) % Size;
        }
        return value;
    }

  private:
    struct Entry {
        std::uint64_t hash;
        std::vector<Path::Element> elements;
        T value;
    };

    static bool sameElements(const std::vector<Path::Element>& a, const std::vector<Path::Element>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i].op != b[i].op) return false;
            for (int k = 0; k < 3; ++k)
                if (a[i].p[k] != b[i].p[k]) return false;
        }
        return true;
    }

    std::vector<Entry> entries_;
    std::size_t next_ = 0;
};

}  // namespace view

#pragma once
// The store behind a cache of drawn content (kept layers, faded content): a few
// entries, each with the pixels of the surface it keeps, looked up under one
// lock. The least recently used goes once there are too many entries or their
// pixels pass a bound, unless it is pinned (a drawing of it is under way). Each
// cache owns one store for its own kind of entry; callers hold `lock` around
// every use.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace view {

// What the store reads and writes of every entry.
struct StoredEntry {
    double pixels = 0;       // of the surface it keeps; 0 while it keeps none
    std::uint64_t used = 0;  // the store's clock when it was last asked for or kept
    bool pinned = false;     // never evicted while set
};

template <class Entry>
struct SurfaceStore {
    SurfaceStore(std::size_t entryBound, double pixelBound)
        : maxEntries(entryBound), maxPixels(pixelBound) {}

    const std::size_t maxEntries;
    const double maxPixels;  // of all kept surfaces together

    std::mutex lock;  // guards everything below
    std::vector<Entry> entries;
    double pixels = 0;
    std::uint64_t clock = 0;

    void touch(Entry& e) { e.used = ++clock; }

    // Adds `e` as used now; nothing is evicted until evict().
    Entry& add(Entry e) {
        touch(e);
        entries.push_back(std::move(e));
        return entries.back();
    }

    // `e` keeps a surface of `surfacePixels` now, in place of what it kept before.
    void keep(Entry& e, double surfacePixels) {
        pixels += surfacePixels - e.pixels;
        e.pixels = surfacePixels;
        touch(e);
    }

    // Drops the least recently used entries not pinned while there are too many
    // or their pixels pass the bound.
    void evict() {
        while (entries.size() > maxEntries || pixels > maxPixels) {
            auto oldest = std::min_element(
                entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
                    return a.pinned != b.pinned ? !a.pinned : a.used < b.used;
                });
            if (oldest == entries.end() || oldest->pinned) return;
            pixels -= oldest->pixels;
            entries.erase(oldest);
        }
    }

    // Drops every entry not pinned.
    void clear() {
        std::erase_if(entries, [](const Entry& e) { return !e.pinned; });
        pixels = 0;
        for (const Entry& e : entries) pixels += e.pixels;
    }
};

}  // namespace view

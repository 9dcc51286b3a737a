#pragma once
// What a cache of content that moves within a pixel was asked for, frame by
// frame (frames of drawing_frame.h), to tell moving content from content at rest.
// A key asked for in the frame before too is at rest: nothing stands in, it gets
// its own. One asked for again in the same frame gets the same answer as before.
// Any other takes the nearest neighbour the cache kept from an earlier frame,
// but inside an ExactDrawing (drawing_frame.h), where it gets its own.
// Not locked: the cache that holds it asks under its own lock.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "view/render/drawing_frame.h"

namespace view {

template <typename Key>
class StandInHistory {
  public:
    // `nearest(from)`: with a key, what the cache keeps for it (null when gone);
    // with none, the nearest neighbour kept from an earlier frame (or null).
    // `keyOf(entry)`: the key an entry is kept under.
    template <typename Nearest, typename KeyOf>
    auto ask(const Key& key, std::uint64_t frame, Nearest nearest, KeyOf keyOf) {
        using Found = decltype(nearest(std::optional<Key>{}));
        for (auto it = asked_.begin(); it != asked_.end(); ++it) {
            if (!(it->key == key)) continue;
            if (it->frame == frame) return it->from && !exactDrawingHeld ? nearest(it->from) : Found{};
            const bool atRest = it->frame + 1 == frame;
            asked_.erase(it);
            if (atRest) {
                remember({key, frame, std::nullopt});
                return Found{};
            }
            break;
        }
        Found found = exactDrawingHeld ? Found{} : nearest(std::nullopt);
        remember({key, frame, found ? std::optional<Key>(keyOf(*found)) : std::nullopt});
        return found;
    }

    void clear() { asked_.clear(); }

  private:
    struct Asked {
        Key key;
        std::uint64_t frame = 0;
        std::optional<Key> from;  // of the neighbour that stood in
    };
    static constexpr std::size_t kMaxAsked = 32;

    void remember(Asked a) {
        asked_.push_back(std::move(a));
        if (asked_.size() > kMaxAsked) asked_.erase(asked_.begin());
    }

    std::vector<Asked> asked_;  // oldest first
};

}  // namespace view

// The store of kept surfaces: past either bound the least recently used entry
// goes, with its pixels; a pinned one stays however old, and through a clear.
#include "view/render/surface_store.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace view {
namespace {

struct Item : StoredEntry {
    int id = 0;
};

using Store = SurfaceStore<Item>;

Item& add(Store& s, int id, double pixels = 0, bool pinned = false) {
    Item i;
    i.id = id;
    i.pinned = pinned;
    Item& added = s.add(i);
    if (pixels > 0) s.keep(added, pixels);
    return added;
}

Item& find(Store& s, int id) {
    for (Item& i : s.entries)
        if (i.id == id) return i;
    ADD_FAILURE() << "no entry " << id;
    static Item none;
    return none;
}

TEST(SurfaceStore, EvictsTheLeastRecentlyUsedPastEitherBoundAndKeepsThePinned) {
    struct Case {
        const char* what;
        std::function<void(Store&)> steps;
        std::vector<int> left;  // the ids that stay, in the order they came
        double pixels;
    };
    const Case cases[] = {
        {"one too many: the least recently used goes",
         [](Store& s) {
             add(s, 1);
             add(s, 2);
             s.touch(find(s, 1));
             add(s, 3);
             s.evict();
         },
         {1, 3},
         0},
        {"too many pixels: the oldest goes and its pixels with it",
         [](Store& s) {
             add(s, 1, 60);
             add(s, 2, 60);
             s.evict();
         },
         {2},
         60},
        {"a surface kept again counts once, at its new size",
         [](Store& s) {
             Item& i = add(s, 1, 90);
             s.keep(i, 30);
             add(s, 2, 60);
             s.evict();
         },
         {1, 2},
         90},
        {"asked for again, the oldest is the other one",
         [](Store& s) {
             add(s, 1, 60);
             add(s, 2);
             s.touch(find(s, 1));
             s.keep(find(s, 2), 60);
             s.touch(find(s, 1));
             s.evict();
         },
         {1},
         60},
        {"a pinned entry stays, however old",
         [](Store& s) {
             add(s, 1, 0, true);
             add(s, 2);
             add(s, 3);
             s.evict();
         },
         {1, 3},
         0},
        {"all pinned: more than the bounds stay until they are let go",
         [](Store& s) {
             add(s, 1, 80, true);
             add(s, 2, 80, true);
             add(s, 3, 0, true);
             s.evict();
         },
         {1, 2, 3},
         160},
        {"let go, the oldest goes until both bounds hold",
         [](Store& s) {
             add(s, 1, 80, true);
             add(s, 2, 80, true);
             add(s, 3, 0, true);
             s.evict();
             for (Item& i : s.entries) i.pinned = false;
             s.evict();
         },
         {2, 3},
         80},
        {"a clear keeps the pinned and their pixels alone",
         [](Store& s) {
             add(s, 1, 30, true);
             add(s, 2, 40);
             s.clear();
         },
         {1},
         30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Store s(2, 100);  // at most two entries and 100 pixels
        c.steps(s);
        std::vector<int> left;
        for (const Item& i : s.entries) left.push_back(i.id);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(s.pixels, c.pixels);
    }
}

}  // namespace
}  // namespace view

#include "layouts/layout_matching.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>

#include "geometry/hashing.h"

namespace kesta {

using platform::Rect;
using platform::roundHalfAwayFromZero;

namespace {

// An app's open windows, front to back (ties by window number).
using Groups = std::map<std::string, std::vector<const OpenWindow*>>;

Groups groupByApp(std::span<const OpenWindow> open) {
    Groups groups;
    for (const auto& w : open) groups[w.bundleID].push_back(&w);
    for (auto& [_, windows] : groups) {
        std::stable_sort(windows.begin(), windows.end(),
                         [](const OpenWindow* a, const OpenWindow* b) {
                             if (a->order != b->order) return a->order < b->order;
                             return a->id < b->id;
                         });
    }
    return groups;
}

struct Candidate {
    std::size_t saved;
    const OpenWindow* window;
    std::int64_t distance;
};

// |a - b| without overflowing for orders far apart.
std::int64_t distanceBetween(std::int64_t a, std::int64_t b) {
    const std::uint64_t d =
        a > b ? std::uint64_t(a) - std::uint64_t(b) : std::uint64_t(b) - std::uint64_t(a);
    return d > std::uint64_t(INT64_MAX) ? INT64_MAX : std::int64_t(d);
}

}  // namespace

std::vector<LayoutMatch> LayoutMatcher::match(std::span<const LayoutWindow> saved,
                                              std::span<const OpenWindow> open) {
    const Groups groups = groupByApp(open);

    std::vector<std::size_t> savedOrder(saved.size());
    std::iota(savedOrder.begin(), savedOrder.end(), 0);
    std::stable_sort(savedOrder.begin(), savedOrder.end(),
                     [&](std::size_t a, std::size_t b) { return saved[a].order < saved[b].order; });

    // Same title first.
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < saved.size(); ++i) {
        const auto& s = saved[i];
        if (!s.title || s.title->empty()) continue;
        auto group = groups.find(s.bundleID);
        if (group == groups.end()) continue;
        for (const OpenWindow* w : group->second) {
            if (w->title && *w->title == *s.title) {
                candidates.push_back({i, w, distanceBetween(w->order, s.order)});
            }
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const Candidate& a, const Candidate& b) {
                         if (a.distance != b.distance) return a.distance < b.distance;
                         if (saved[a.saved].order != saved[b.saved].order) {
                             return saved[a.saved].order < saved[b.saved].order;
                         }
                         if (a.saved != b.saved) return a.saved < b.saved;
                         return a.window->order < b.window->order;
                     });

    std::vector<bool> savedTaken(saved.size(), false);
    std::set<std::uint32_t> windowsTaken;
    std::vector<LayoutMatch> matches;
    auto take = [&](std::size_t i, const OpenWindow* w) {
        savedTaken[i] = true;
        windowsTaken.insert(w->id);
        matches.push_back({static_cast<std::int64_t>(i), w->id});
    };
    for (const auto& c : candidates) {
        if (!savedTaken[c.saved] && !windowsTaken.contains(c.window->id)) take(c.saved, c.window);
    }

    // Then the rest by stacking order, titles no longer counting.
    for (std::size_t i : savedOrder) {
        if (savedTaken[i]) continue;
        auto group = groups.find(saved[i].bundleID);
        if (group == groups.end()) continue;
        for (const OpenWindow* w : group->second) {
            if (!windowsTaken.contains(w->id)) {
                take(i, w);
                break;
            }
        }
    }

    std::sort(matches.begin(), matches.end(),
              [](const LayoutMatch& a, const LayoutMatch& b) { return a.saved < b.saved; });
    return matches;
}

Rect LayoutScaling::scale(const Rect& frameIn, const Rect& savedArea, const Rect& areaNow,
                          const Rect& displayFrame) {
    const Rect f = frameIn.standardized();
    const Rect a = savedArea.standardized();
    const Rect b = areaNow.standardized();
    const Rect s = displayFrame.standardized();

    const bool sameArea = std::fabs(a.origin.x - b.origin.x) <= 0.5 &&
                          std::fabs(a.origin.y - b.origin.y) <= 0.5 &&
                          std::fabs(a.size.width - b.size.width) <= 0.5 &&
                          std::fabs(a.size.height - b.size.height) <= 0.5;
    Rect r = f;
    if (!sameArea && a.width() > 0 && a.height() > 0) {
        const double sx = b.width() / a.width();
        const double sy = b.height() / a.height();
        // Both corners are mapped and rounded before the size is taken.
        const double left = roundHalfAwayFromZero(b.minX() + (f.minX() - a.minX()) * sx);
        const double bottom = roundHalfAwayFromZero(b.minY() + (f.minY() - a.minY()) * sy);
        const double right = roundHalfAwayFromZero(b.minX() + (f.maxX() - a.minX()) * sx);
        const double top = roundHalfAwayFromZero(b.minY() + (f.maxY() - a.minY()) * sy);
        r = Rect{left, bottom, std::max(1.0, right - left), std::max(1.0, top - bottom)};
    }

    // The whole display frame, not its usable area: the restore's final fit handles that.
    if (s.width() > 0 && s.height() > 0) {
        r.size.width = std::min(r.size.width, s.width());
        r.size.height = std::min(r.size.height, s.height());
        r.origin.x = std::min(std::max(r.origin.x, s.minX()), s.maxX() - r.size.width);
        r.origin.y = std::min(std::max(r.origin.y, s.minY()), s.maxY() - r.size.height);
    }
    return r;
}

std::ostream& operator<<(std::ostream& os, const OpenWindow& w) {
    os << "OpenWindow(" << w.id << ", " << w.bundleID << ", ";
    if (w.title) {
        os << "\"" << *w.title << "\"";
    } else {
        os << "no title";
    }
    return os << ", order " << w.order << ")";
}

std::ostream& operator<<(std::ostream& os, const LayoutMatch& m) {
    return os << "(saved " << m.saved << " → window " << m.window << ")";
}

}  // namespace kesta

std::size_t std::hash<kesta::OpenWindow>::operator()(const kesta::OpenWindow& w) const {
    std::size_t seed = 0;
    kesta::hashField(seed, w.id);
    kesta::hashField(seed, w.bundleID);
    kesta::hashCombine(seed, w.title ? std::hash<std::string>{}(*w.title) : 0x57);
    kesta::hashField(seed, w.order);
    return seed;
}

std::size_t std::hash<kesta::LayoutMatch>::operator()(const kesta::LayoutMatch& m) const {
    std::size_t seed = 0;
    kesta::hashField(seed, m.saved);
    kesta::hashField(seed, m.window);
    return seed;
}

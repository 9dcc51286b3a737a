#pragma once
// The demand keys of a monitor that runs while any client asks for it.

#include <set>
#include <string>

namespace orrinvel {

// Adds (`on`) or removes `key`; true while some key remains.
inline bool updateDemandKeys(std::set<std::string>& keys, const std::string& key, bool on) {
    if (on)
        keys.insert(key);
    else
        keys.erase(key);
    return !keys.empty();
}

}  // namespace orrinvel

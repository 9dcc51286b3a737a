#pragma once
// Helpers of the tiling handover's tests: the three options of a store as one value, and
// the record keys of an app domain.

#include <map>
#include <optional>
#include <string>

#include "app/mac_tiling.h"
#include "app/mac_tiling_handover.h"
#include "platform/defaults.h"

namespace kesta::testing_support {

// The options that hold a Boolean; a key left out is unset.
using TilingValues = std::map<MacTilingKey::Value, bool>;

inline void writeTilingValues(MacTilingStore& store, const TilingValues& values) {
    for (MacTilingKey key : MacTilingKey::allCases()) {
        auto it = values.find(key);
        store.write(key, it == values.end() ? std::nullopt : std::optional<bool>(it->second));
    }
}

inline TilingValues readTilingValues(MacTilingStore& store) {
    TilingValues values;
    for (MacTilingKey key : MacTilingKey::allCases())
        if (auto flag = store.read(key)) values[key] = *flag;
    return values;
}

// A window manager's domain in memory, for code that wants a synchronised store.
class MemoryTilingStore final : public SynchronizedMacTilingStore {
  public:
    std::optional<bool> read(MacTilingKey key) override { return memory.read(key); }
    void write(MacTilingKey key, std::optional<bool> value) override { memory.write(key, value); }
    bool synchronize() override { return true; }
    MacTilingMemoryStore memory;
};

// Every "macTiling…" key of the domain with its value as text.
inline std::map<std::string, std::string> tilingRecordKeys(const platform::Defaults& domain) {
    std::map<std::string, std::string> keys;
    for (const auto& [k, v] : domain.dictionaryRepresentation())
        if (k.starts_with("macTiling")) keys[k] = platform::describe(v);
    return keys;
}

}  // namespace kesta::testing_support

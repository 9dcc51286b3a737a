#pragma once
// The rules of handing the platform's own edge tiling over to this app and back: its three
// options, the values recorded before the app switched them off, the store they live in and
// the take-over and give-back that work on any store. No platform calls; any thread, one
// caller at a time per store.

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>

namespace kesta {

// One of the window manager's three edge-tiling options.
class MacTilingKey {
  public:
    enum Value { edgeDrag, topEdgeDrag, optionAccelerator };

    constexpr MacTilingKey(Value v) : value_(v) {}       // NOLINT: implicit on purpose
    constexpr operator Value() const { return value_; }  // NOLINT

    // In this order everywhere (reading, writing, the watcher's loop).
    static const std::array<MacTilingKey, 3>& allCases();
    static std::optional<MacTilingKey> parse(std::string_view raw);
    // The option's key in the window manager's domain.
    std::string_view rawValue() const;
    std::string_view label() const;

  private:
    Value value_;
};

// What an option held before the take-over.
class MacTilingSavedValue {
  public:
    enum Value { unset, on, off };

    constexpr MacTilingSavedValue(Value v) : value_(v) {}  // NOLINT: implicit on purpose
    constexpr operator Value() const { return value_; }    // NOLINT

    // None gives unset, true on, false off.
    static MacTilingSavedValue from(std::optional<bool> flag);
    static std::optional<MacTilingSavedValue> parse(std::string_view raw);
    std::string_view rawValue() const;
    // The reverse of from: unset gives none.
    std::optional<bool> flag() const;

  private:
    Value value_;
};

std::ostream& operator<<(std::ostream& os, MacTilingKey key);
std::ostream& operator<<(std::ostream& os, MacTilingSavedValue value);

// The values to give back; a key missing from it counts as unset.
using MacTilingRecord = std::map<MacTilingKey::Value, MacTilingSavedValue>;

// Where the three options are read and written.
class MacTilingStore {
  public:
    virtual ~MacTilingStore() = default;
    // None: the key holds no Boolean.
    virtual std::optional<bool> read(MacTilingKey key) = 0;
    // None removes the key.
    virtual void write(MacTilingKey key, std::optional<bool> value) = 0;
    // A missing option counts as on.
    bool isOn(MacTilingKey key) { return read(key).value_or(true); }
};

// A store in memory that counts its writes (removals included).
class MacTilingMemoryStore final : public MacTilingStore {
  public:
    explicit MacTilingMemoryStore(std::map<MacTilingKey::Value, bool> initial = {})
        : values(std::move(initial)) {}
    std::optional<bool> read(MacTilingKey key) override;
    void write(MacTilingKey key, std::optional<bool> value) override;

    std::map<MacTilingKey::Value, bool> values;
    int writes = 0;
};

// Any of the three options is on (or unset).
bool isMacTilingOn(MacTilingStore& store);

namespace MacTilingHandover {
// Records the options the first time (an existing record is never replaced), then switches
// off every option that is on or unset.
void takeOver(MacTilingStore& store, std::optional<MacTilingRecord>& record);
// Writes back every recorded value that differs from what the store holds now and clears
// the record; false when there was none (nothing is written).
bool giveBack(MacTilingStore& store, std::optional<MacTilingRecord>& record);
// The recorded value of `key` as a flag (none for unset or a key missing from the record).
std::optional<bool> desired(const MacTilingRecord& record, MacTilingKey key);
}  // namespace MacTilingHandover

}  // namespace kesta

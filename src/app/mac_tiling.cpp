#include "app/mac_tiling.h"

namespace kesta {

const std::array<MacTilingKey, 3>& MacTilingKey::allCases() {
    static const std::array<MacTilingKey, 3> all{edgeDrag, topEdgeDrag, optionAccelerator};
    return all;
}

std::optional<MacTilingKey> MacTilingKey::parse(std::string_view raw) {
    for (MacTilingKey key : allCases())
        if (key.rawValue() == raw) return key;
    return std::nullopt;
}

std::string_view MacTilingKey::rawValue() const {
    switch (value_) {
        case edgeDrag:
            return "EnableTilingByEdgeDrag";
        case topEdgeDrag:
            return "EnableTopTilingByEdgeDrag";
        case optionAccelerator:
            return "EnableTilingOptionAccelerator";
    }
    return {};
}

std::string_view MacTilingKey::label() const {
    switch (value_) {
        case edgeDrag:
            return "Drag windows to the left or right edge";
        case topEdgeDrag:
            return "Drag windows to the top edge";
        case optionAccelerator:
            return "Hold Option while dragging";
    }
    return {};
}

MacTilingSavedValue MacTilingSavedValue::from(std::optional<bool> flag) {
    if (!flag) return unset;
    return *flag ? on : off;
}

std::optional<MacTilingSavedValue> MacTilingSavedValue::parse(std::string_view raw) {
    for (MacTilingSavedValue v : {unset, on, off})
        if (v.rawValue() == raw) return v;
    return std::nullopt;
}

std::string_view MacTilingSavedValue::rawValue() const {
    switch (value_) {
        case unset:
            return "unset";
        case on:
            return "on";
        case off:
            return "off";
    }
    return {};
}

std::optional<bool> MacTilingSavedValue::flag() const {
    switch (value_) {
        case on:
            return true;
        case off:
            return false;
        case unset:
            break;
    }
    return std::nullopt;
}

std::ostream& operator<<(std::ostream& os, MacTilingKey key) {
    return os << key.rawValue();
}
std::ostream& operator<<(std::ostream& os, MacTilingSavedValue value) {
    return os << value.rawValue();
}

std::optional<bool> MacTilingMemoryStore::read(MacTilingKey key) {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

void MacTilingMemoryStore::write(MacTilingKey key, std::optional<bool> value) {
    if (value)
        values[key] = *value;
    else
        values.erase(key);
    ++writes;
}

bool isMacTilingOn(MacTilingStore& store) {
    for (MacTilingKey key : MacTilingKey::allCases())
        if (store.isOn(key)) return true;
    return false;
}

namespace MacTilingHandover {

std::optional<bool> desired(const MacTilingRecord& record, MacTilingKey key) {
    auto it = record.find(key);
    return it == record.end() ? std::nullopt : it->second.flag();
}

void takeOver(MacTilingStore& store, std::optional<MacTilingRecord>& record) {
    if (!record) {
        MacTilingRecord made;
        for (MacTilingKey key : MacTilingKey::allCases())
            made.emplace(key, MacTilingSavedValue::from(store.read(key)));
        record = std::move(made);
    }
    for (MacTilingKey key : MacTilingKey::allCases())
        if (store.isOn(key)) store.write(key, false);
}

bool giveBack(MacTilingStore& store, std::optional<MacTilingRecord>& record) {
    if (!record) return false;
    for (MacTilingKey key : MacTilingKey::allCases()) {
        const std::optional<bool> want = desired(*record, key);
        if (store.read(key) != want) store.write(key, want);
    }
    record.reset();
    return true;
}

}  // namespace MacTilingHandover

}  // namespace kesta

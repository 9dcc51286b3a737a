#include "app_model/kesta_preferences.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app_model/layout_capture.h"
#include "platform/clock.h"
#include "platform/geometry.h"
#include "platform/log.h"
#include "platform/thread.h"

namespace kesta {

using platform::PlistValue;

namespace {

constexpr std::string_view kBundleIdentifier = "app.quennorbask.kesta";

const platform::Logger& logger() {
    static const platform::Logger log("app.quennorbask.kesta", "preferences");
    return log;
}

// Rounded to a whole number (halves away from zero) and kept in 0…24; not a number is 0.
double normalizedGap(double points) {
    if (std::isnan(points)) return 0;
    const double rounded = platform::roundHalfAwayFromZero(points);
    if (rounded <= 0) return 0;
    return std::min(rounded, KestaPreferences::maximumGap);
}

nlohmann::ordered_json parseData(const PlistValue::Data& data) {
    return nlohmann::ordered_json::parse(data.begin(), data.end(), nullptr, false);
}

// Compact UTF-8 JSON. Texts that came from other programs (window titles) need not be valid
// UTF-8; their bad bytes become U+FFFD rather than costing the whole value.
std::optional<PlistValue::Data> encode(const nlohmann::ordered_json& json) {
    try {
        const std::string text =
            json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        return PlistValue::Data(text.begin(), text.end());
    } catch (const nlohmann::ordered_json::exception& e) {
        logger().error(fmt::format("could not encode a setting: {}", e.what()));
        return std::nullopt;
    }
}

PlistValue dataValue(std::string_view text) {
    return PlistValue::data(PlistValue::Data(text.begin(), text.end()));
}

bool isStored(const platform::Defaults& defaults, std::string_view key) {
    return defaults.dictionaryRepresentation().contains(std::string(key));
}

}  // namespace

KestaPreferences& KestaPreferences::shared() {
    static KestaPreferences preferences(platform::Defaults::standard());
    return preferences;
}

KestaPreferences::KestaPreferences(platform::Defaults defaults)
    : KestaPreferences(defaults, platform::LoginItem::mainApp(std::string(kBundleIdentifier))) {}

KestaPreferences::KestaPreferences(platform::Defaults defaults, platform::LoginItem loginItem)
    : defaults_(std::move(defaults)), loginItem_(std::move(loginItem)) {
    load();
}

// MARK: Loading

void KestaPreferences::load() {
    const auto boolOr = [&](std::string_view key, bool fallback) {
        return defaults_.boolValue(key).value_or(fallback);
    };

    isEnabled_ = boolOr(PreferenceKey::enabled, true);
    loadShortcuts();
    gap_ = normalizedGap(defaults_.realValue(PreferenceKey::gap).value_or(0));
    if (auto text = defaults_.stringValue(PreferenceKey::repeatMode)) {
        repeatMode_ = RepeatMode::parse(*text).value_or(RepeatMode::cycleSizes);
    }
    animates_ = boolOr(PreferenceKey::animates, true);
    if (auto array = defaults_.arrayValue(PreferenceKey::ignoredApps)) {
        std::vector<std::string> ids;
        for (const PlistValue& element : *array) {
            auto id = element.stringValue();
            if (!id) {
                ids.clear();
                break;
            }
            ids.push_back(std::move(*id));
        }
        ignoredApps_ = std::move(ids);
    }
    snapAreasOn_ = boolOr(PreferenceKey::snapAreas, true);
    // A stored layout that does not decode gives the default; one that does but left
    // members out keeps the others. Either way the stored value is set aside before the
    // first write over it.
    const auto areasOr = [&](std::string_view key, const SnapAreaLayout& fallback) {
        if (!defaults_.object(key)) return fallback;
        auto data = defaults_.dataValue(key);
        auto decoded = data ? SnapAreaLayout::decode(parseData(*data))
                            : SnapAreaLayout::Decoded{std::nullopt, {"not a data value"}};
        for (const auto& reason : decoded.dropped)
            logger().notice(fmt::format("{}: {}", key, reason));
        if (!decoded.dropped.empty()) unreadableKeys_.emplace(key);
        if (decoded.layout) return *decoded.layout;
        logger().notice(fmt::format("{} did not decode; the default layout is used", key));
        return fallback;
    };
    landscapeAreas_ = areasOr(PreferenceKey::landscapeAreas, SnapAreaLayout::defaultLandscape());
    portraitAreas_ = areasOr(PreferenceKey::portraitAreas, SnapAreaLayout::defaultPortrait());
    if (auto text = defaults_.stringValue(PreferenceKey::skipKey)) {
        skipKey_ = SnapSkipKey::parse(*text).value_or(SnapSkipKey::none);
    }
    showsLabel_ = boolOr(PreferenceKey::previewLabel, true);
    if (auto app = defaults_.stringValue(PreferenceKey::todoApp); app && !app->empty()) {
        todoApp_ = std::move(*app);
    }
    todoOn_ = boolOr(PreferenceKey::todoOn, false);
    if (auto data = defaults_.dataValue(PreferenceKey::todoStrip)) {
        todoStrip_ = TodoStrip::fromJson(parseData(*data)).value_or(TodoStrip::defaultStrip);
    }
    anywhere_.isOn = boolOr(PreferenceKey::anywhere, true);
    const auto modifiers = defaults_.integerValue(PreferenceKey::anywhereModifiers).value_or(0);
    anywhere_.modifiers =
        modifiers == 0 ? AnywhereSettings::defaultModifiers : KeyModifiers(modifiers);
    macTilingHandover_ = boolOr(PreferenceKey::macTilingHandover, false);
    welcomeFinished_ = boolOr(PreferenceKey::welcomeFinished, false);
    if (auto text = defaults_.stringValue(PreferenceKey::pickerGrid)) {
        pickerGrid_ = PickerGrid::fromStorageText(*text).value_or(PickerGrid::defaultGrid);
    }
    loadLayouts();
}

// A member whose name is no target id is skipped; a value that is neither null nor a
// shortcut makes the whole map unreadable. Either way the stored data is set aside before
// it is first written over.
void KestaPreferences::loadShortcuts() {
    const auto stored = defaults_.object(PreferenceKey::shortcuts);
    if (!stored) return;
    const auto data = stored->dataValue();
    const auto json = data ? parseData(*data) : nlohmann::ordered_json();
    if (!json.is_object()) {
        unreadableKeys_.emplace(PreferenceKey::shortcuts);
        return;
    }
    ShortcutOverrides overrides;
    bool skipped = false;
    for (const auto& [name, value] : json.items()) {
        std::optional<KeyShortcut> shortcut;
        if (!value.is_null()) {
            shortcut = KeyShortcut::fromJson(value);
            if (!shortcut) {
                unreadableKeys_.emplace(PreferenceKey::shortcuts);
                return;
            }
        }
        if (auto target = ShortcutTarget::fromId(name)) {
            overrides.insert_or_assign(*target, shortcut);
        } else {
            skipped = true;
        }
    }
    shortcutOverrides_ = std::move(overrides);
    if (skipped) unreadableKeys_.emplace(PreferenceKey::shortcuts);
}

// Element by element (a layout that does not decode costs only itself); the stored value is
// set aside before the first write when anything in it was left out.
void KestaPreferences::loadLayouts() {
    const auto stored = defaults_.object(PreferenceKey::layouts);
    if (!stored) return;
    const auto data = stored->dataValue();
    const std::string text = data ? std::string(data->begin(), data->end()) : std::string();
    auto decoded = SavedLayout::decodeList(text);
    layouts_ = std::move(decoded.layouts);
    for (const auto& reason : decoded.dropped) logger().error("saved layouts: " + reason);
    if (!decoded.dropped.empty()) unreadableKeys_.emplace(PreferenceKey::layouts);
}

// MARK: Writing

void KestaPreferences::write(std::string_view key, PlistValue value) {
    if (unreadableKeys_.contains(key)) setAsideUnreadable(key);
    defaults_.set(key, std::move(value));
}

void KestaPreferences::removeKey(std::string_view key) {
    if (unreadableKeys_.contains(key)) setAsideUnreadable(key);
    defaults_.remove(key);
}

void KestaPreferences::setAsideUnreadable(std::string_view key) {
    unreadableKeys_.erase(unreadableKeys_.find(key));
    const auto stored = defaults_.dictionaryRepresentation();
    const auto it = stored.find(std::string(key));
    if (it == stored.end()) return;
    // An earlier copy is never replaced: each one takes the next free name.
    const std::string first = std::string(key) + std::string(PreferenceKey::unreadableSuffix);
    std::string backup = first;
    for (int n = 2; stored.contains(backup); ++n) backup = first + "." + std::to_string(n);
    defaults_.set(backup, it->second);
    logger().notice(fmt::format("{} held data that did not decode; it is kept in {}", key, backup));
}

void KestaPreferences::saveShortcutOverrides() {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    const auto member = [](const std::optional<KeyShortcut>& shortcut) {
        return shortcut ? shortcut->toJson() : nlohmann::ordered_json(nullptr);
    };
    // Fixed targets in their order, then whatever else was stored, by id.
    for (const ShortcutTarget& target : ShortcutTarget::all()) {
        if (auto it = shortcutOverrides_.find(target); it != shortcutOverrides_.end()) {
            json[target.id()] = member(it->second);
        }
    }
    std::vector<std::pair<std::string, nlohmann::ordered_json>> others;
    for (const auto& [target, shortcut] : shortcutOverrides_) {
        if (!json.contains(target.id())) others.emplace_back(target.id(), member(shortcut));
    }
    std::sort(others.begin(), others.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [id, value] : others) json[id] = std::move(value);
    if (auto data = encode(json)) write(PreferenceKey::shortcuts, PlistValue::data(*data));
}

void KestaPreferences::saveLayouts() {
    if (layouts_.empty()) {
        removeKey(PreferenceKey::layouts);
        return;
    }
    auto text = SavedLayout::encodeList(layouts_);
    if (!text) {
        logger().error("saved layouts not written: " + text.error());
        return;
    }
    write(PreferenceKey::layouts, dataValue(*text));
}

// MARK: Simple setters

void KestaPreferences::setEnabled(bool on) {
    platform::assertMainThread();
    if (on == isEnabled_) return;
    notifyWillChange();
    isEnabled_ = on;
    write(PreferenceKey::enabled, PlistValue::boolean(on));
}

void KestaPreferences::setIgnored(std::string_view bundleID, bool ignored) {
    platform::assertMainThread();
    if (bundleID.empty()) return;
    const bool contains =
        std::find(ignoredApps_.begin(), ignoredApps_.end(), bundleID) != ignoredApps_.end();
    if (contains == ignored) return;
    notifyWillChange();
    if (ignored) {
        ignoredApps_.emplace_back(bundleID);
    } else {
        std::erase(ignoredApps_, bundleID);
    }
    PlistValue::Array array;
    for (const std::string& id : ignoredApps_) array.push_back(PlistValue::string(id));
    write(PreferenceKey::ignoredApps, PlistValue::array(std::move(array)));
}

void KestaPreferences::setGap(double points) {
    platform::assertMainThread();
    const double gap = normalizedGap(points);
    if (gap == gap_) return;
    notifyWillChange();
    gap_ = gap;
    write(PreferenceKey::gap, PlistValue::real(gap));
}

void KestaPreferences::setRepeatMode(RepeatMode mode) {
    platform::assertMainThread();
    if (mode == repeatMode_) return;
    notifyWillChange();
    repeatMode_ = mode;
    write(PreferenceKey::repeatMode, PlistValue::string(std::string(mode.rawValue())));
}

void KestaPreferences::setAnimates(bool on) {
    platform::assertMainThread();
    if (on == animates_) return;
    notifyWillChange();
    animates_ = on;
    write(PreferenceKey::animates, PlistValue::boolean(on));
}

void KestaPreferences::setSnapAreasOn(bool on) {
    platform::assertMainThread();
    if (on == snapAreasOn_) return;
    notifyWillChange();
    snapAreasOn_ = on;
    write(PreferenceKey::snapAreas, PlistValue::boolean(on));
}

void KestaPreferences::setSnapArea(SnapAreaChoice choice, SnapDirectional directional,
                                   bool portrait) {
    platform::assertMainThread();
    SnapAreaLayout& layout = portrait ? portraitAreas_ : landscapeAreas_;
    if (layout.choice(directional) == choice) return;
    notifyWillChange();
    layout.setChoice(choice, directional);
    write(portrait ? PreferenceKey::portraitAreas : PreferenceKey::landscapeAreas,
          dataValue(layout.toJsonText()));
}

void KestaPreferences::resetSnapAreas(bool portrait) {
    platform::assertMainThread();
    SnapAreaLayout& layout = portrait ? portraitAreas_ : landscapeAreas_;
    const SnapAreaLayout& builtIn =
        portrait ? SnapAreaLayout::defaultPortrait() : SnapAreaLayout::defaultLandscape();
    if (layout != builtIn) {
        notifyWillChange();
        layout = builtIn;
    }
    const std::string_view key =
        portrait ? PreferenceKey::portraitAreas : PreferenceKey::landscapeAreas;
    if (isStored(defaults_, key)) removeKey(key);
}

void KestaPreferences::setSkipKey(SnapSkipKey key) {
    platform::assertMainThread();
    if (key == skipKey_) return;
    notifyWillChange();
    skipKey_ = key;
    write(PreferenceKey::skipKey, PlistValue::string(std::string(key.rawValue())));
}

void KestaPreferences::setShowsLabel(bool on) {
    platform::assertMainThread();
    if (on == showsLabel_) return;
    notifyWillChange();
    showsLabel_ = on;
    write(PreferenceKey::previewLabel, PlistValue::boolean(on));
}

void KestaPreferences::setTodoApp(std::optional<std::string> bundleID) {
    platform::assertMainThread();
    if (bundleID && bundleID->empty()) bundleID.reset();
    if (bundleID == todoApp_) return;
    notifyWillChange();
    todoApp_ = std::move(bundleID);
    if (todoApp_) {
        write(PreferenceKey::todoApp, PlistValue::string(*todoApp_));
        return;
    }
    removeKey(PreferenceKey::todoApp);
    if (todoOn_) {
        todoOn_ = false;
        write(PreferenceKey::todoOn, PlistValue::boolean(false));
    }
}

void KestaPreferences::setTodoOn(bool on) {
    platform::assertMainThread();
    const bool effective = on && todoApp_.has_value();
    if (effective == todoOn_) return;
    notifyWillChange();
    todoOn_ = effective;
    write(PreferenceKey::todoOn, PlistValue::boolean(effective));
}

void KestaPreferences::setTodoStrip(TodoStrip::Side side, double width) {
    platform::assertMainThread();
    if (!std::isfinite(width)) return;
    const TodoStrip strip{side, width};
    if (strip == todoStrip_) return;
    notifyWillChange();
    todoStrip_ = strip;
    write(PreferenceKey::todoStrip, dataValue(strip.toJsonText()));
}

void KestaPreferences::setPickerGrid(int columns, int rows) {
    platform::assertMainThread();
    const PickerGrid grid = PickerGrid{columns, rows}.clamping();
    if (grid == pickerGrid_) return;
    notifyWillChange();
    pickerGrid_ = grid;
    write(PreferenceKey::pickerGrid, PlistValue::string(grid.storageText()));
}

void KestaPreferences::setAnywhere(bool on, KeyModifiers modifiers) {
    platform::assertMainThread();
    if (modifiers.isEmpty()) return;
    const AnywhereSettings settings{on, modifiers};
    if (settings == anywhere_) return;
    notifyWillChange();
    anywhere_ = settings;
    write(PreferenceKey::anywhere, PlistValue::boolean(on));
    write(PreferenceKey::anywhereModifiers, PlistValue::integer(modifiers.rawValue()));
}

void KestaPreferences::setMacTilingHandover(bool on) {
    platform::assertMainThread();
    if (on == macTilingHandover_) return;
    notifyWillChange();
    macTilingHandover_ = on;
    write(PreferenceKey::macTilingHandover, PlistValue::boolean(on));
}

void KestaPreferences::setWelcomeFinished(bool finished) {
    platform::assertMainThread();
    if (finished == welcomeFinished_) return;
    notifyWillChange();
    welcomeFinished_ = finished;
    write(PreferenceKey::welcomeFinished, PlistValue::boolean(finished));
}

// MARK: Shortcut model

std::optional<KeyShortcut> KestaPreferences::actionShortcut(WindowAction action) const {
    return effectiveShortcut(ShortcutTarget(action));
}

std::optional<KeyShortcut> KestaPreferences::effectiveShortcut(const ShortcutTarget& target) const {
    if (auto id = target.layoutID()) {
        auto layout = savedLayout(*id);
        return layout ? layout->shortcut : std::nullopt;
    }
    if (auto it = shortcutOverrides_.find(target); it != shortcutOverrides_.end()) {
        return it->second;
    }
    return target.defaultShortcut();
}

bool KestaPreferences::usesDefaultShortcut(const ShortcutTarget& target) const {
    if (auto id = target.layoutID()) {
        auto layout = savedLayout(*id);
        return !layout || !layout->shortcut;
    }
    return !shortcutOverrides_.contains(target);
}

std::unordered_map<ShortcutTarget, KeyShortcut> KestaPreferences::effectiveShortcuts() const {
    std::unordered_map<ShortcutTarget, KeyShortcut> shortcuts;
    for (const ShortcutTarget& target : allShortcutTargets()) {
        if (auto shortcut = effectiveShortcut(target)) shortcuts.try_emplace(target, *shortcut);
    }
    return shortcuts;
}

std::vector<ShortcutTarget> KestaPreferences::allShortcutTargets() const {
    std::vector<ShortcutTarget> targets = ShortcutTarget::all();
    for (const SavedLayout& layout : layouts_) targets.push_back(ShortcutTarget::layout(layout.id));
    return targets;
}

std::optional<ShortcutTarget> KestaPreferences::shortcutHolder(
    const KeyShortcut& keys, const std::optional<ShortcutTarget>& skipping) const {
    for (const ShortcutTarget& target : allShortcutTargets()) {
        if (skipping && target == *skipping) continue;
        if (effectiveShortcut(target) == keys) return target;
    }
    return std::nullopt;
}

bool KestaPreferences::allowsShortcutTarget(const ShortcutTarget& target) const {
    const auto command = target.todoCommand();
    if (!command) return true;
    if (*command == TodoCommand::toggleTodo) return todoApp_.has_value();
    return todoApp_.has_value() && todoOn_;
}

void KestaPreferences::setShortcut(std::optional<KeyShortcut> shortcut,
                                   const ShortcutTarget& target) {
    platform::assertMainThread();
    ShortcutState next{shortcutOverrides_, layouts_};
    const auto builtIn = target.defaultShortcut();
    const auto layoutID = target.layoutID();
    if (!shortcut) {
        if (layoutID) {
            updateLayout(next, *layoutID, [](SavedLayout& l) { l.shortcut.reset(); });
        } else if (!builtIn) {
            next.overrides.erase(target);
        } else {
            next.overrides.insert_or_assign(target, std::nullopt);
        }
        commit(std::move(next));
        return;
    }
    if (auto holder = shortcutHolder(*shortcut, target)) clearShortcut(next, *holder);
    if (layoutID) {
        updateLayout(next, *layoutID, [&](SavedLayout& l) { l.shortcut = shortcut; });
    } else if (builtIn == shortcut) {
        next.overrides.erase(target);
    } else {
        next.overrides.insert_or_assign(target, shortcut);
    }
    commit(std::move(next));
}

// The holder of a combination loses it: switched off when it is a built-in shortcut.
void KestaPreferences::clearShortcut(ShortcutState& state, const ShortcutTarget& holder) const {
    if (auto id = holder.layoutID()) {
        updateLayout(state, *id, [](SavedLayout& l) { l.shortcut.reset(); });
    } else if (holder.defaultShortcut()) {
        state.overrides.insert_or_assign(holder, std::nullopt);
    } else {
        state.overrides.erase(holder);
    }
}

void KestaPreferences::resetShortcuts() {
    platform::assertMainThread();
    std::vector<KeyShortcut> builtIns;
    for (const ShortcutTarget& target : ShortcutTarget::all()) {
        if (auto shortcut = target.defaultShortcut()) builtIns.push_back(*shortcut);
    }
    ShortcutState next{{}, layouts_};
    for (SavedLayout& layout : next.layouts) {
        if (layout.shortcut &&
            std::find(builtIns.begin(), builtIns.end(), *layout.shortcut) != builtIns.end()) {
            layout.shortcut.reset();
        }
    }
    const bool layoutsChanged = next.layouts != layouts_;
    if (!shortcutOverrides_.empty() || layoutsChanged) notifyWillChange();
    shortcutOverrides_.clear();
    if (isStored(defaults_, PreferenceKey::shortcuts)) removeKey(PreferenceKey::shortcuts);
    if (layoutsChanged) {
        layouts_ = std::move(next.layouts);
        saveLayouts();
    }
}

// Publishes and writes what changed, each key once.
void KestaPreferences::commit(ShortcutState next) {
    const bool overridesChanged = next.overrides != shortcutOverrides_;
    const bool layoutsChanged = next.layouts != layouts_;
    if (!overridesChanged && !layoutsChanged) return;
    notifyWillChange();
    if (overridesChanged) {
        shortcutOverrides_ = std::move(next.overrides);
        saveShortcutOverrides();
    }
    if (layoutsChanged) {
        layouts_ = std::move(next.layouts);
        saveLayouts();
    }
}

// The layout update rule: the first layout with the id is changed in place; when it now
// restores on connect, the other layouts of its display stop doing so.
void KestaPreferences::updateLayout(ShortcutState& state, std::string_view id,
                                    const std::function<void(SavedLayout&)>& change) {
    auto it = std::find_if(state.layouts.begin(), state.layouts.end(),
                           [&](const SavedLayout& l) { return l.id == id; });
    if (it == state.layouts.end()) return;
    SavedLayout copy = *it;
    change(copy);
    if (copy == *it) return;
    *it = std::move(copy);
    if (!it->restoresOnConnect) return;
    for (auto other = state.layouts.begin(); other != state.layouts.end(); ++other) {
        if (other != it && other->display.id == it->display.id) other->restoresOnConnect = false;
    }
}

// MARK: Other queries

std::optional<TodoStrip> KestaPreferences::activeTodoStrip() const {
    if (todoOn_ && todoApp_) return todoStrip_;
    return std::nullopt;
}

const SnapAreaLayout& KestaPreferences::snapAreaLayout(bool portrait) const {
    return portrait ? portraitAreas_ : landscapeAreas_;
}

std::optional<SavedLayout> KestaPreferences::savedLayout(std::string_view id) const {
    for (const SavedLayout& layout : layouts_) {
        if (layout.id == id) return layout;
    }
    return std::nullopt;
}

std::optional<SavedLayout> KestaPreferences::layoutRestoredOnConnect(
    std::string_view displayID) const {
    for (const SavedLayout& layout : layouts_) {
        if (layout.restoresOnConnect && layout.display.id == displayID) return layout;
    }
    return std::nullopt;
}

// MARK: Layout edits

void KestaPreferences::addLayout(SavedLayout layout) {
    platform::assertMainThread();
    ShortcutState next{shortcutOverrides_, layouts_};
    std::erase_if(next.layouts, [&](const SavedLayout& l) { return l.id == layout.id; });
    const bool restores = layout.restoresOnConnect;
    const std::string displayID = layout.display.id;
    next.layouts.push_back(std::move(layout));
    if (restores) {
        for (std::size_t i = 0; i + 1 < next.layouts.size(); ++i) {
            if (next.layouts[i].display.id == displayID) next.layouts[i].restoresOnConnect = false;
        }
    }
    commit(std::move(next));
}

void KestaPreferences::setLayoutShortcut(std::string_view id, std::optional<KeyShortcut> shortcut) {
    platform::assertMainThread();
    ShortcutState next{shortcutOverrides_, layouts_};
    updateLayout(next, id, [&](SavedLayout& l) { l.shortcut = shortcut; });
    commit(std::move(next));
}

void KestaPreferences::setLayoutCapture(std::string_view id, const LayoutCapture& capture) {
    platform::assertMainThread();
    ShortcutState next{shortcutOverrides_, layouts_};
    updateLayout(next, id, [&](SavedLayout& l) {
        if (capture.display.id != l.display.id) l.restoresOnConnect = false;
        l.display = capture.display;
        l.windows = capture.windows;
        l.savedAt = platform::wallTime();
    });
    commit(std::move(next));
}

void KestaPreferences::setLayoutName(std::string_view id, std::string name) {
    platform::assertMainThread();
    ShortcutState next{shortcutOverrides_, layouts_};
    updateLayout(next, id, [&](SavedLayout& l) { l.name = std::move(name); });
    commit(std::move(next));
}

void KestaPreferences::setRestoresOnConnect(std::string_view id, bool on) {
    platform::assertMainThread();
    ShortcutState next{shortcutOverrides_, layouts_};
    updateLayout(next, id, [&](SavedLayout& l) { l.restoresOnConnect = on; });
    commit(std::move(next));
}

void KestaPreferences::deleteLayout(std::string_view id) {
    platform::assertMainThread();
    ShortcutState next{shortcutOverrides_, layouts_};
    std::erase_if(next.layouts, [&](const SavedLayout& l) { return l.id == id; });
    commit(std::move(next));
}

// MARK: Login item

void KestaPreferences::setUpLoginItemOnce() {
    platform::assertMainThread();
    if (defaults_.boolValue(PreferenceKey::loginItemSetUp).value_or(false)) return;
    // Marked first, so that a registration that fails is not tried again at every launch.
    defaults_.set(PreferenceKey::loginItemSetUp, PlistValue::boolean(true));
    const auto status = loginItem_.status();
    if (status == platform::LoginItemStatus::enabled ||
        status == platform::LoginItemStatus::requiresApproval) {
        return;
    }
    if (auto result = loginItem_.registerItem(); !result.ok()) {
        logger().notice("the login item could not be registered");
    }
}

void KestaPreferences::setLoginItem(bool on) {
    platform::assertMainThread();
    if (!defaults_.boolValue(PreferenceKey::loginItemSetUp).value_or(false)) {
        defaults_.set(PreferenceKey::loginItemSetUp, PlistValue::boolean(true));
    }
    const auto result = on ? loginItem_.registerItem() : loginItem_.unregisterItem();
    if (!result.ok()) {
        logger().notice(on ? "the login item could not be registered"
                           : "the login item could not be unregistered");
    }
}

}  // namespace kesta

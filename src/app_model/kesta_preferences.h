#pragma once
// Every user setting of the app, kept in the app's own preference domain.
//
// The store reads every kesta.* key once, when it is made, and never writes while
// loading: a stored value of the wrong kind, a text that names no case and data that does
// not decode give the default in memory and stay untouched in the domain. Each setter
// checks its input, changes its published field only when the value really changes and
// then writes exactly the keys of that field. No defaults are registered: a key that was
// never written stays absent.
//
// The user's shortcuts, saved layouts and snap-area layouts are their work. When their
// stored data did not decode (wholly or in part), the first write over it first copies the
// stored value to "<key>.unreadable" (or, when that is taken by an earlier copy,
// "<key>.unreadable.2", ".3", …) and logs where it went, so no edit silently throws it away.
//
// Main thread only; observers hear of a change before it is made. The setters never talk
// to the engine: the caller refreshes the controller's state and reports the changed
// group (KestaPreferenceChange) itself.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app_model/snap_skip_key.h"
#include "geometry/key_modifiers.h"
#include "geometry/key_shortcut.h"
#include "geometry/repeat_mode.h"
#include "geometry/shortcut_target.h"
#include "geometry/todo_strip.h"
#include "gestures/anywhere.h"
#include "gestures/picker_grid.h"
#include "gestures/snap_areas.h"
#include "layouts/saved_layout.h"
#include "platform/defaults.h"
#include "platform/login_item.h"
#include "platform/observable.h"

namespace kesta {

struct LayoutCapture;

// The stored keys, all in the app's domain.
struct PreferenceKey {
    static constexpr std::string_view enabled = "kesta.enabled";
    static constexpr std::string_view shortcuts = "kesta.shortcuts";
    static constexpr std::string_view gap = "kesta.gap";
    static constexpr std::string_view repeatMode = "kesta.repeatMode";
    static constexpr std::string_view animates = "kesta.animates";
    static constexpr std::string_view ignoredApps = "kesta.ignoredApps";
    static constexpr std::string_view snapAreas = "kesta.snapAreas";
    static constexpr std::string_view landscapeAreas = "kesta.snapAreas.landscape";
    static constexpr std::string_view portraitAreas = "kesta.snapAreas.portrait";
    static constexpr std::string_view skipKey = "kesta.snapAreas.skipKey";
    static constexpr std::string_view previewLabel = "kesta.preview.label";
    static constexpr std::string_view todoApp = "kesta.todo.app";
    static constexpr std::string_view todoOn = "kesta.todo.on";
    static constexpr std::string_view todoStrip = "kesta.todo.strip";
    static constexpr std::string_view anywhere = "kesta.anywhere";
    static constexpr std::string_view anywhereModifiers = "kesta.anywhere.modifiers";
    static constexpr std::string_view macTilingHandover = "kesta.macTiling.handover";
    static constexpr std::string_view welcomeFinished = "kesta.welcome.finished";
    static constexpr std::string_view pickerGrid = "kesta.picker.grid";
    static constexpr std::string_view layouts = "kesta.layouts";
    static constexpr std::string_view loginItemSetUp = "kesta.loginItem.setUp";
    // Appended to a key's name for the copy of stored data that did not decode.
    static constexpr std::string_view unreadableSuffix = ".unreadable";
};

// The user's changes to the built-in shortcuts of the fixed targets. An entry holding
// none switches a built-in shortcut off.
using ShortcutOverrides = std::unordered_map<ShortcutTarget, std::optional<KeyShortcut>>;

class KestaPreferences : public platform::ObservableObject {
  public:
    static constexpr double maximumGap = 24;

    // The shared store, on the standard domain, made on first use.
    static KestaPreferences& shared();

    // Reads every key of `defaults`; writes nothing. The login item defaults to the app's
    // own autostart entry.
    explicit KestaPreferences(platform::Defaults defaults);
    KestaPreferences(platform::Defaults defaults, platform::LoginItem loginItem);
    KestaPreferences(const KestaPreferences&) = delete;
    KestaPreferences& operator=(const KestaPreferences&) = delete;

    // Published fields.
    bool isEnabled() const { return isEnabled_; }
    const ShortcutOverrides& shortcutOverrides() const { return shortcutOverrides_; }
    // A whole number of points in 0…24.
    double gap() const { return gap_; }
    RepeatMode repeatMode() const { return repeatMode_; }
    bool animates() const { return animates_; }
    const std::vector<std::string>& ignoredApps() const { return ignoredApps_; }
    bool snapAreasOn() const { return snapAreasOn_; }
    const SnapAreaLayout& landscapeAreas() const { return landscapeAreas_; }
    const SnapAreaLayout& portraitAreas() const { return portraitAreas_; }
    SnapSkipKey skipKey() const { return skipKey_; }
    bool showsLabel() const { return showsLabel_; }
    // Never the empty text.
    const std::optional<std::string>& todoApp() const { return todoApp_; }
    bool todoOn() const { return todoOn_; }
    const TodoStrip& todoStrip() const { return todoStrip_; }
    const AnywhereSettings& anywhere() const { return anywhere_; }
    bool macTilingHandover() const { return macTilingHandover_; }
    bool welcomeFinished() const { return welcomeFinished_; }
    const PickerGrid& pickerGrid() const { return pickerGrid_; }
    // In the user's order.
    const std::vector<SavedLayout>& layouts() const { return layouts_; }
    const platform::Defaults& defaults() const { return defaults_; }
    const platform::LoginItem& loginItem() const { return loginItem_; }

    // Setters.
    void setEnabled(bool on);
    void setIgnored(std::string_view bundleID, bool ignored);
    void setShortcut(std::optional<KeyShortcut> shortcut, const ShortcutTarget& target);
    void resetShortcuts();
    void setGap(double points);
    void setRepeatMode(RepeatMode mode);
    void setAnimates(bool on);
    void setSnapAreasOn(bool on);
    void setSnapArea(SnapAreaChoice choice, SnapDirectional directional, bool portrait);
    void resetSnapAreas(bool portrait);
    void setSkipKey(SnapSkipKey key);
    void setShowsLabel(bool on);
    // The empty text counts as none. Clearing the app also turns Todo off.
    void setTodoApp(std::optional<std::string> bundleID);
    // Stays off while no Todo app is set.
    void setTodoOn(bool on);
    // A width that is not a finite number changes nothing.
    void setTodoStrip(TodoStrip::Side side, double width);
    // Each count is brought into 1…24.
    void setPickerGrid(int columns, int rows);
    // An empty modifier set changes nothing.
    void setAnywhere(bool on, KeyModifiers modifiers);
    void setMacTilingHandover(bool on);
    // The welcome flow, when it finishes.
    void setWelcomeFinished(bool finished);

    // Shortcut queries.
    std::optional<KeyShortcut> actionShortcut(WindowAction action) const;
    std::optional<KeyShortcut> effectiveShortcut(const ShortcutTarget& target) const;
    bool usesDefaultShortcut(const ShortcutTarget& target) const;
    std::unordered_map<ShortcutTarget, KeyShortcut> effectiveShortcuts() const;
    // The fixed targets, then one layout target per saved layout in the order of layouts.
    std::vector<ShortcutTarget> allShortcutTargets() const;
    // The first target other than `skipping` whose effective shortcut is `keys`.
    std::optional<ShortcutTarget> shortcutHolder(
        const KeyShortcut& keys, const std::optional<ShortcutTarget>& skipping) const;
    bool allowsShortcutTarget(const ShortcutTarget& target) const;

    // Other queries.
    std::optional<TodoStrip> activeTodoStrip() const;
    const SnapAreaLayout& snapAreaLayout(bool portrait) const;
    std::optional<SavedLayout> savedLayout(std::string_view id) const;
    std::optional<SavedLayout> layoutRestoredOnConnect(std::string_view displayID) const;

    // Layout edits. Edits of an id no layout has do nothing.
    void addLayout(SavedLayout layout);
    void setLayoutShortcut(std::string_view id, std::optional<KeyShortcut> shortcut);
    // New display and windows, stamped now; restoring on connect stops when the capture
    // comes from another display.
    void setLayoutCapture(std::string_view id, const LayoutCapture& capture);
    void setLayoutName(std::string_view id, std::string name);
    // At most one layout per display restores on connect.
    void setRestoresOnConnect(std::string_view id, bool on);
    void deleteLayout(std::string_view id);

    // Login item. Registers the app once, on the first run only.
    void setUpLoginItemOnce();
    // The startup switch: marks the login item as set up, then registers or unregisters
    // it. Failures are ignored; read loginItem().status() for what the system says.
    void setLoginItem(bool on);

  private:
    // The shortcut overrides and the layouts, changed together by the shortcut model.
    struct ShortcutState {
        ShortcutOverrides overrides;
        std::vector<SavedLayout> layouts;
    };

    void load();
    void loadShortcuts();
    void loadLayouts();

    void commit(ShortcutState next);
    void clearShortcut(ShortcutState& state, const ShortcutTarget& holder) const;
    static void updateLayout(ShortcutState& state, std::string_view id,
                             const std::function<void(SavedLayout&)>& change);
    void saveShortcutOverrides();
    void saveLayouts();

    // Writes of keys whose stored data did not decode set that data aside first.
    void write(std::string_view key, platform::PlistValue value);
    void removeKey(std::string_view key);
    void setAsideUnreadable(std::string_view key);

    platform::Defaults defaults_;
    platform::LoginItem loginItem_;
    std::set<std::string, std::less<>> unreadableKeys_;

    bool isEnabled_ = true;
    ShortcutOverrides shortcutOverrides_;
    double gap_ = 0;
    RepeatMode repeatMode_ = RepeatMode::cycleSizes;
    bool animates_ = true;
    std::vector<std::string> ignoredApps_;
    bool snapAreasOn_ = true;
    SnapAreaLayout landscapeAreas_;
    SnapAreaLayout portraitAreas_;
    SnapSkipKey skipKey_ = SnapSkipKey::none;
    bool showsLabel_ = true;
    std::optional<std::string> todoApp_;
    bool todoOn_ = false;
    TodoStrip todoStrip_ = TodoStrip::defaultStrip;
    AnywhereSettings anywhere_;
    bool macTilingHandover_ = false;
    bool welcomeFinished_ = false;
    PickerGrid pickerGrid_ = PickerGrid::defaultGrid;
    std::vector<SavedLayout> layouts_;
};

}  // namespace kesta

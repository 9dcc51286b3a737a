#pragma once
// The app's window engine, as the rest of the app sees it.
//
// The controller holds the engine by shared_ptr: the logging stand-by engine until start-up
// hands it the working one. Code that needs the concrete engine casts to it. Every member
// is called on the main thread, and completions and callbacks arrive there.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app_model/displays.h"
#include "app_model/engine_report.h"
#include "app_model/kesta_pause.h"
#include "app_model/layout_capture.h"
#include "app_model/preference_change.h"
#include "geometry/shortcut_target.h"
#include "geometry/todo_command.h"
#include "geometry/window_action.h"
#include "layouts/saved_layout.h"

namespace kesta {

class KestaPreferences;

class KestaWindowEngine {
  public:
    using Callback = std::function<void()>;
    using ShortcutFilter = std::function<bool(const ShortcutTarget&)>;
    using CaptureCompletion = std::function<void(std::optional<LayoutCapture>)>;

    virtual ~KestaWindowEngine() = default;

    // Called after the report changed. Set on the concrete engine before it is stored.
    virtual const Callback& onReportChange() const = 0;
    virtual void setOnReportChange(Callback callback) = 0;

    virtual KestaEngineReport report() const = 0;

    // Once, on the concrete engine, during start-up.
    virtual void startEngine(const std::vector<KestaDisplay>& displays,
                             KestaPreferences& preferences) = 0;
    // At termination; afterwards the engine does no more work.
    virtual void stop() = 0;
    // Active exactly when there is no pause. While not active, window actions are refused.
    virtual void setActive(bool active, std::optional<KestaPause> pause) = 0;
    // The engine reads that group again from `preferences`; `all` means every group.
    virtual void preferencesChanged(KestaPreferenceChange change,
                                    KestaPreferences& preferences) = 0;
    virtual void displaysChanged(const std::vector<KestaDisplay>& displays) = 0;
    // On the front window, as coming from the panel.
    virtual void perform(WindowAction action) = 0;
    virtual void todo(TodoCommand command) = 0;
    virtual void openSizePicker() = 0;
    // None as display: the front window's screen. The completion runs once, on the main
    // thread, with the capture or none.
    virtual void captureLayout(std::optional<std::string> displayUUID,
                               CaptureCompletion completion) = 0;
    virtual void restore(const SavedLayout& layout, std::optional<std::string> displayUUID,
                         std::string reason) = 0;
    // True while the shortcut recorder records, so the global shortcuts do not fire.
    virtual void setShortcutsSuspended(bool suspended) = 0;
    virtual void remakeEventTap() = 0;

    // While set, a shortcut press whose target it answers true for is left to its owner
    // (the welcome flow) and the engine does nothing with it.
    virtual const ShortcutFilter& shortcutFilter() const = 0;
    virtual void setShortcutFilter(ShortcutFilter filter) = 0;

    // Called when the engine carries out the Todo toggle command.
    virtual const Callback& onToggleTodo() const = 0;
    virtual void setOnToggleTodo(Callback callback) = 0;
};

}  // namespace kesta

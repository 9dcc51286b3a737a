#pragma once
// The stand-by engine the controller holds until start-up hands it the working one. It
// answers every call, keeps a short log of them and never touches a window. Main thread.

#include <deque>
#include <string>

#include "app_model/window_engine.h"
#include "platform/log.h"

namespace kesta {

class KestaStubEngine : public KestaWindowEngine {
  public:
    static constexpr std::size_t logCapacity = 40;

    const Callback& onReportChange() const override { return onReportChange_; }
    void setOnReportChange(Callback callback) override { onReportChange_ = std::move(callback); }

    KestaEngineReport report() const override { return report_; }
    // Runs onReportChange when the report really changes.
    void setReport(KestaEngineReport report);

    // Never reached through the interface; does nothing.
    void startEngine(const std::vector<KestaDisplay>& displays,
                     KestaPreferences& preferences) override;
    void stop() override;
    void setActive(bool active, std::optional<KestaPause> pause) override;
    void preferencesChanged(KestaPreferenceChange change, KestaPreferences& preferences) override;
    void displaysChanged(const std::vector<KestaDisplay>& displays) override;
    // Refused while not active; otherwise records the action as the last one.
    void perform(WindowAction action) override;
    void todo(TodoCommand command) override;
    void openSizePicker() override;
    // Completes at once, with none.
    void captureLayout(std::optional<std::string> displayUUID,
                       CaptureCompletion completion) override;
    void restore(const SavedLayout& layout, std::optional<std::string> displayUUID,
                 std::string reason) override;
    void setShortcutsSuspended(bool suspended) override;
    void remakeEventTap() override;

    const ShortcutFilter& shortcutFilter() const override { return shortcutFilter_; }
    void setShortcutFilter(ShortcutFilter filter) override { shortcutFilter_ = std::move(filter); }

    const Callback& onToggleTodo() const override { return onToggleTodo_; }
    void setOnToggleTodo(Callback callback) override { onToggleTodo_ = std::move(callback); }

    // "<ISO 8601 time> <text>", oldest first; the last 40 lines.
    const std::deque<std::string>& log() const { return log_.lines(); }
    bool isActive() const { return isActive_; }

  private:
    void appendLog(std::string_view text) { log_.add(text); }

    Callback onReportChange_;
    ShortcutFilter shortcutFilter_;
    Callback onToggleTodo_;
    KestaEngineReport report_;
    platform::EventLog log_{logCapacity};
    bool isActive_ = false;
};

}  // namespace kesta

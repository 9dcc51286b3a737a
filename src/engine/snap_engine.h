#pragma once
// The working window engine: it turns shortcut presses, panel clicks, Todo commands, the
// size picker and saved-layout requests into window moves. It owns everything that moves
// windows: the animator, the global hot keys, the drag snapper, move from anywhere, the size
// picker, the Todo and layouts keepers, one Accessibility connection per application, the
// snap history, the size limits learned per window, the records of recent moves and an
// in-memory event log.
//
// Life cycle: made (nothing runs), started (the termination observer), active (hot keys,
// monitors, the event tap, connections as needed) or paused (only the observer), stopped
// (every request, press and setting change is ignored until a new start). Destroying the engine
// ends every connection thread it made (it waits for the request in progress).
//
// Main thread only. The connections' threads do the Accessibility traffic and hand every
// answer back to the main queue; the owned parts reach the engine through weak references.
//
// Coordinates: Accessibility frames, the animator and move records use top-left
// coordinates; screens, the calculator, the history and the picker bottom-left ones. Every
// flip between them uses the height of the primary screen (the platform's first screen),
// whether or not its display is among the snap screens.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app_model/kesta_preferences.h"
#include "app_model/window_engine.h"
#include "desktop/hot_key_center.h"
#include "engine/ax_app_connection.h"
#include "engine/engine_parts.h"
#include "engine/frame_write.h"
#include "engine/kesta_animator.h"
#include "engine/window_key.h"
#include "engine/window_snapshot.h"
#include "geometry/size_limits.h"
#include "geometry/snap_history.h"
#include "geometry/snap_screen.h"
#include "geometry/window_action.h"
#include "gestures/picker_grid.h"
#include "platform/events.h"
#include "platform/geometry.h"
#include "platform/log.h"
#include "platform/notifications.h"
#include "platform/screens.h"
#include "platform/workspace.h"

namespace kesta {

class KestaSnapEngine final : public KestaWindowEngine,
                              public std::enable_shared_from_this<KestaSnapEngine> {
  public:
    // Who asked for a move; every move record carries it and the log prints it.
    class Source {
      public:
        enum Value { shortcut, panel, drag, test, todo, picker, layout };

        constexpr Source(Value v) : value_(v) {}
        constexpr operator Value() const { return value_; }

        static const std::array<Source, 7>& allCases();
        static std::optional<Source> parse(std::string_view raw);
        std::string_view rawValue() const;

      private:
        Value value_;
    };

    // One move. Rectangles are in top-left coordinates. Open while `got` is none.
    struct MoveRecord {
        WindowKey key;
        std::optional<WindowAction> action;     // asked for; none for moves without one
        std::optional<WindowAction> resulting;  // what the calculator (or picker) gave
        std::string title;
        Source source = Source::shortcut;
        std::string app;  // the connection's name
        std::optional<std::string> windowTitle;
        double started = 0;  // wall time
        platform::Rect from;
        platform::Rect calculated;  // before size limits and fitting
        platform::Rect asked;
        int screen = 0;  // index into the screens the move was computed with
        std::optional<platform::Rect> got;
        std::optional<platform::Rect> fitted;
        std::optional<double> finishedAfter;  // seconds from `started` to the final write's report

        friend bool operator==(const MoveRecord&, const MoveRecord&) = default;
    };

    static constexpr std::size_t maxMoves = 200;
    static constexpr std::size_t maxLogLines = 200;
    // The calculator's fixed settings.
    static constexpr double almostMaximizeShare = 0.9;
    static constexpr double sizeStep = 30;

    // Nothing starts until startEngine and setActive. The parts come from start-up; a part
    // left out does nothing.
    static std::shared_ptr<KestaSnapEngine> create(KestaPreferences& preferences,
                                                   KestaEngineParts parts);
    ~KestaSnapEngine() override;
    KestaSnapEngine(const KestaSnapEngine&) = delete;
    KestaSnapEngine& operator=(const KestaSnapEngine&) = delete;

    // The window-engine interface.
    const Callback& onReportChange() const override { return onReportChange_; }
    void setOnReportChange(Callback callback) override { onReportChange_ = std::move(callback); }
    KestaEngineReport report() const override { return report_; }
    void startEngine(const std::vector<KestaDisplay>& displays,
                     KestaPreferences& preferences) override;
    void stop() override;
    void setActive(bool active, std::optional<KestaPause> pause) override;
    void preferencesChanged(KestaPreferenceChange change, KestaPreferences& preferences) override;
    void displaysChanged(const std::vector<KestaDisplay>& displays) override;
    void perform(WindowAction action) override;
    void todo(TodoCommand command) override;
    void openSizePicker() override;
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

    // Dispatch.
    void appendLog(std::string_view text);
    // Recomputes the live report fields: hot keys, taken shortcuts, drag watching, the tap.
    void refreshReport();
    // What a global shortcut press does.
    void handleShortcut(const ShortcutTarget& target);
    // The front-window checks, then the read that ends in moveWindow.
    void performAction(WindowAction action, Source source);
    void applyShortcuts();
    void applyAnywhere();
    void dropConnections();
    void stopWatchingClicks();
    void openPickerOnWindow(std::optional<WindowSnapshot> snapshot,
                            std::shared_ptr<AXAppConnection> connection,
                            const platform::RunningApplication& application);

    // Moving a window.
    // The application's connection, made and started on first need; none for an
    // application whose process cannot be found or that is this program.
    std::shared_ptr<AXAppConnection> connectionFor(const platform::RunningApplication& application);
    // The screens moves are computed on, and the height every flip between top-left and
    // bottom-left coordinates uses: the primary screen's, also when its display is left out.
    struct Screens {
        std::vector<SnapScreen> screens;
        double mainHeight = 0;
    };
    // One screen per display, in display order, with their strips; also publishes the
    // strips in the report.
    Screens snapScreens();
    // Posts moveWindow to the main queue (the drag snapper's read completions call it).
    void moveOnMain(std::optional<WindowSnapshot> snapshot, WindowAction action,
                    std::shared_ptr<AXAppConnection> connection, Source source,
                    std::optional<int> screenIndex);
    // The window server's level of the snapshot's window; any thread.
    static std::optional<int> windowLevelOf(const std::optional<WindowSnapshot>& snapshot);
    // `level` is the window server's level of the snapshot's window, read on the
    // connection's thread with the snapshot so the press does not wait for it.
    void moveWindow(WindowAction action, std::optional<WindowSnapshot> snapshot,
                    std::shared_ptr<AXAppConnection> connection, Source source,
                    std::optional<int> screenIndex, std::optional<int> level);
    void recordMove(MoveRecord record);
    // Installs the click monitor that ends glides early while windows glide.
    void watchClicksDuringMoves();
    // Every final write of the engine's connections comes back here.
    void handleWriteReport(const WriteReport& report);
    void applyPickerChoice(const GridPick& pick, const PickerTarget& target);

    // The owned parts and state.
    KestaAnimator& animator() { return *animator_; }
    KestaHotKeyCenter& hotKeys() { return *hotKeys_; }
    DragSnapping& drags() { return *drags_; }
    TodoKeeping& todoKeeper() { return *todo_; }
    AnywhereMoving& anywhere() { return *anywhere_; }
    SizePicking& picker() { return *picker_; }
    LayoutKeeping& layouts() { return *layouts_; }
    KestaPreferences& preferences() const { return *preferences_; }
    const std::map<std::int32_t, std::shared_ptr<AXAppConnection>>& connections() const {
        return connections_;
    }
    SnapHistory& history() { return history_; }
    std::unordered_map<std::uint32_t, SizeLimits>& limits() { return limits_; }
    bool isActive() const { return isActive_; }
    std::optional<KestaPause> pause() const { return pause_; }
    bool started() const { return started_; }
    bool shortcutsSuspended() const { return shortcutsSuspended_; }
    std::size_t interruptMonitorCount() const { return interruptMonitors_.size(); }
    const std::deque<MoveRecord>& moves() const { return moves_; }
    const std::deque<std::string>& log() const { return log_.lines(); }

  private:
    KestaSnapEngine(KestaPreferences& preferences, KestaEngineParts parts);

    // Stores the report; tells onReportChange only when it changed.
    void setReport(KestaEngineReport report);
    void publishScreenStrips(const std::vector<SnapScreen>& screens);
    // The displays' part of the snap screens (identity and frames, no strips), built again
    // only when the screens changed: a press reads the strips afresh but not the displays.
    struct DisplayBase {
        std::optional<platform::ScreensStamp> stamp;
        std::vector<SnapScreen> screens;
        std::vector<platform::Rect> frames;
        double mainHeight = 0;
    };
    const DisplayBase& displayBase();
    std::optional<std::int32_t> pidFromWindowServer(const platform::RunningApplication& app) const;
    void applicationTerminated(std::int32_t pid);
    // Remembers whose window a window number is, so its state goes when its app quits.
    void noteWindowOwner(const WindowKey& key);
    void forgetWindowsOf(std::int32_t pid);
    // Keeps what the final write's report needs of the screens a move was computed on, so
    // the report does not build them again.
    void rememberMoveScreen(std::uint32_t windowID, const Screens& screens, int screen);
    // Stops a connection the engine lets go of; its thread is joined when the engine goes.
    void retire(const std::shared_ptr<AXAppConnection>& connection);
    void joinRetiredConnections();
    void stopAnywhereTap();
    void applySnapAreas();
    SnapSettings snapSettings() const;

    Callback onReportChange_;
    KestaEngineReport report_;
    std::shared_ptr<KestaAnimator> animator_;
    std::shared_ptr<KestaHotKeyCenter> hotKeys_;
    std::shared_ptr<DragSnapping> drags_;
    std::shared_ptr<TodoKeeping> todo_;
    std::shared_ptr<AnywhereMoving> anywhere_;
    std::shared_ptr<SizePicking> picker_;
    std::shared_ptr<LayoutKeeping> layouts_;
    ShortcutFilter shortcutFilter_;
    Callback onToggleTodo_;
    KestaPreferences* preferences_;
    std::map<std::int32_t, std::shared_ptr<AXAppConnection>> connections_;
    SnapHistory history_;
    std::unordered_map<std::uint32_t, SizeLimits> limits_;
    bool isActive_ = false;
    std::optional<KestaPause> pause_;
    bool started_ = false;
    bool stopped_ = false;  // from stop to the next start: nothing works
    // Stopped connections whose thread may still be finishing its last request.
    std::vector<std::weak_ptr<AXAppConnection>> retired_;
    // Per window with a move under way: the usable area of its screen (none for a screen
    // outside the list) and the flip height of that move.
    struct MoveScreen {
        std::optional<platform::Size> area;
        double mainHeight = 0;
    };
    std::unordered_map<std::uint32_t, MoveScreen> moveScreens_;
    DisplayBase displayBase_;
    std::vector<platform::NotificationToken> workspaceObservers_;
    std::vector<std::unique_ptr<platform::EventMonitor>> interruptMonitors_;
    bool shortcutsSuspended_ = false;
    std::deque<MoveRecord> moves_;
    platform::EventLog log_{maxLogLines};
    // The process each window number with history, a restore rectangle or learned limits
    // belongs to.
    std::unordered_map<std::uint32_t, std::int32_t> windowOwners_;
};

std::ostream& operator<<(std::ostream& os, KestaSnapEngine::Source source);
std::ostream& operator<<(std::ostream& os, const KestaSnapEngine::MoveRecord& record);

}  // namespace kesta

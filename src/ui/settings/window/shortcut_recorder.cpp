#include "ui/settings/window/shortcut_recorder.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gestures/controllers/event_tap.h"
#include "kit/house/controls.h"
#include "kit/house/palette.h"
#include "kit/house/primitives.h"
#include "platform/events.h"
#include "ui/controls/key_caps.h"
#include "ui/settings/kesta_rows.h"
#include "view/animation.h"
#include "view/controls.h"
#include "view/state.h"
#include "view/windows/application.h"

namespace kesta {

using namespace view;

namespace {

// Key-down and modifier-flags-changed.
constexpr std::uint64_t kRecordMask = platform::eventMaskBit(platform::EventType::keyDown) |
                                      platform::eventMaskBit(platform::EventType::flagsChanged);
static_assert(kRecordMask == 5120);

constexpr std::uint32_t kDeleteKey = 51;
constexpr std::uint32_t kForwardDeleteKey = 117;
constexpr std::uint32_t kEscapeKey = 53;

// What one recorder element keeps: the modifiers held during its recording and the slot of
// its local monitor (shared by the closures of its operations).
struct RecorderState {
    KeyModifiers held;
    std::shared_ptr<std::unique_ptr<platform::EventMonitor>> monitor =
        std::make_shared<std::unique_ptr<platform::EventMonitor>>();
    friend bool operator==(const RecorderState&, const RecorderState&) = default;
};

// The recorder's operations on one element's state.
class Recorder {
  public:
    Recorder(ShortcutTarget target, SettingsContext c, State<RecorderState> state)
        : target_(std::move(target)), c_(c), state_(std::move(state)) {}

    bool isRecording() const { return c_.router->recording() == target_; }

    // The record button: a click while recording only stops it.
    void start(bool wasRecording) const {
        stop();
        if (wasRecording) return;
        begin();
    }

    void change() const {
        stop();
        begin();
    }

    void stop() const {
        if (auto& monitor = *state_().monitor) {
            monitor->remove();
            monitor.reset();
        }
        setHeld({});
        // Another recorder may own the recording now; it resumes the hot keys itself.
        if (!isRecording()) return;
        c_.router->setRecording(std::nullopt);
        c_.controller->engine().setShortcutsSuspended(false);
    }

    void clear() const { save(std::nullopt); }

    void restoreDefault() const { save(target_.defaultShortcut()); }

    std::optional<platform::Event> monitorEvent(const platform::Event& event) const {
        if (!isRecording()) {
            // This recorder lost the recording to another one: it lets go of the keys.
            if (auto& monitor = *state_().monitor) {
                monitor->remove();
                monitor.reset();
            }
            return event;
        }
        takeKey(event.type, modifiersOfEventFlags(event.modifierFlags), event.keyCode);
        return std::nullopt;
    }

    void takeKey(platform::EventType type, KeyModifiers modifiers, std::uint32_t keyCode) const {
        if (type == platform::EventType::flagsChanged) {
            setHeld(modifiers);
            return;
        }
        if (modifiers.isEmpty()) {
            if (keyCode == kDeleteKey || keyCode == kForwardDeleteKey) {
                save(std::nullopt);
                stop();
                return;
            }
            if (keyCode == kEscapeKey) {
                stop();
                return;
            }
        }
        const KeyShortcut keys{KeyCode{keyCode}, modifiers};
        if (!keys.isAllowed()) return;
        save(keys);
        stop();
    }

  private:
    void begin() const {
        c_.router->setRecording(target_);
        setHeld({});
        c_.controller->engine().setShortcutsSuspended(true);
        Recorder self = *this;
        *state_().monitor = platform::addLocalMonitor(
            kRecordMask, [self](const platform::Event& e) { return self.monitorEvent(e); });
    }

    void save(std::optional<KeyShortcut> keys) const {
        c_.preferences().setShortcut(std::move(keys), target_);
        c_.controller->refreshState();
        c_.controller->engine().preferencesChanged(KestaPreferenceChange::shortcuts,
                                                   c_.preferences());
    }

    void setHeld(KeyModifiers held) const {
        RecorderState next = state_();
        next.held = held;
        state_.set(std::move(next));
    }

    ShortcutTarget target_;
    SettingsContext c_;
    State<RecorderState> state_;
};

View capsuleLabel(std::string text, bool recording) {
    View label =
        Text(std::move(text)).font(Font::system(13, FontWeight::medium)).lineLimit(1).fixedSize();
    if (recording) label = label.foregroundStyle(ColorValue(Color::white()));
    label = label.padding(Edge::horizontal, 14).frame({.height = 30});
    return recording ? label.background(Capsule().fill(house::House::accent()))
                     : label.background(house::HouseModule(Shape::capsule(), false, false, false));
}

View recordLabel(bool recording, KeyModifiers held, const std::optional<KeyShortcut>& shortcut) {
    if (recording)
        return capsuleLabel(held.isEmpty() ? "Type the shortcut" : held.symbols() + "…", true);
    if (shortcut) return ui::KeyCaps(shortcut->keyCaps(), 12);
    return capsuleLabel("Record", false);
}

View pill(std::string title, std::function<void()> action, std::string id) {
    return Button(Text(title), std::move(action),
                  {.style = KestaPillStyle{false}.style(), .accessibilityLabel = title})
        .id(std::move(id));
}

// Change and Clear while there are keys; Default while the keys are not the built-in
// ones (never for a layout, whose keys have no built-in set).
std::vector<View> restingButtons(const ShortcutTarget& target, SettingsContext c,
                                 const Recorder& recorder, bool hasKeys) {
    std::vector<View> buttons;
    if (hasKeys) {
        buttons.push_back(pill(
            "Change", [recorder] { recorder.change(); }, "recorder.change"));
        buttons.push_back(pill(
            "Clear", [recorder] { recorder.clear(); }, "recorder.clear"));
    }
    if (target.kind() != ShortcutTarget::Kind::layout &&
        !c.preferences().usesDefaultShortcut(target)) {
        const auto builtIn = target.defaultShortcut();
        buttons.push_back(
            help(pill(
                     "Default", [recorder] { recorder.restoreDefault(); }, "recorder.default"),
                 builtIn ? "Recommended: " + builtIn->description() : "No shortcut by default"));
    }
    return buttons;
}

View recorderBody(const ShortcutTarget& target, SettingsContext c, State<RecorderState> state) {
    const Recorder recorder(target, c, state);
    const bool recording = recorder.isRecording();
    const auto shortcut = c.preferences().effectiveShortcut(target);

    View label = recordLabel(recording, state().held, shortcut).contentShape(Shape::rectangle());
    View record = help(Button(label, [recorder, recording] { recorder.start(recording); },
                              {.style = plainButtonStyle()}),
                       recording ? "Stop recording" : "Record a new shortcut")
                      .id("recorder.record");
    std::vector<View> items{record, Spacer(4)};
    if (!recording)
        for (View& b : restingButtons(target, c, recorder, shortcut.has_value()))
            items.push_back(std::move(b));
    View stack = animation(HStack({.spacing = 8, .alignment = VAlign::center}, std::move(items)),
                           house::animation(house::OrrinvelMotion::quick()), recording);
    return onDisappear(stack, [recorder] { recorder.stop(); });
}

}  // namespace

View ShortcutRecorder(ShortcutTarget target, SettingsContext c) {
    return Observing("ShortcutRecorder", {c.router, &c.preferences(), c.controller},
                     [target, c](const Environment&) {
                         return StatefulView(
                             "ShortcutRecorderState", RecorderState{},
                             [target, c](State<RecorderState> state, const Environment&) {
                                 return recorderBody(target, c, state);
                             });
                     });
}

}  // namespace kesta

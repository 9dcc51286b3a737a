#pragma once
// What a global shortcut triggers: a window action, a Todo command, the restoring of one
// saved layout, or the size picker. Its id is the key of the user's stored shortcut
// choices and the name the engine logs.

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "geometry/key_shortcut.h"
#include "geometry/todo_command.h"
#include "geometry/window_action.h"

namespace kesta {

class ShortcutTarget {
  public:
    enum class Kind { action, todo, layout, sizePicker };

    explicit ShortcutTarget(WindowAction action) : payload_(action) {}
    explicit ShortcutTarget(TodoCommand command) : payload_(command) {}
    // A saved layout, by its id (not checked against the saved layouts).
    static ShortcutTarget layout(std::string layoutID);
    static ShortcutTarget sizePicker();

    // The target whose id is exactly `id`; none for anything else.
    static std::optional<ShortcutTarget> fromId(std::string_view id);
    // The fixed targets: the 42 actions in number order, toggleTodo, reflowTodo and the size
    // picker. Layout targets come and go with the saved layouts and are never in it.
    static const std::vector<ShortcutTarget>& all();

    Kind kind() const;
    // The action's raw name, the command's raw value, "layout:" and the layout's id, or
    // "sizePicker". Also the target's text form.
    std::string id() const;
    std::string_view title() const;
    std::optional<WindowAction> action() const;
    std::optional<TodoCommand> todoCommand() const;
    std::optional<std::string_view> layoutID() const;
    std::optional<KeyShortcut> defaultShortcut() const;

    friend bool operator==(const ShortcutTarget&, const ShortcutTarget&) = default;

  private:
    struct Layout {
        std::string id;
        friend bool operator==(const Layout&, const Layout&) = default;
    };
    struct SizePicker {
        friend bool operator==(const SizePicker&, const SizePicker&) = default;
    };
    using Payload = std::variant<WindowAction, TodoCommand, Layout, SizePicker>;
    explicit ShortcutTarget(Payload payload) : payload_(std::move(payload)) {}

    Payload payload_;
};

std::ostream& operator<<(std::ostream& os, const ShortcutTarget& target);

}  // namespace kesta

template <>
struct std::hash<kesta::ShortcutTarget> {
    std::size_t operator()(const kesta::ShortcutTarget& t) const;
};

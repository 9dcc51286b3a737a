#include "geometry/shortcut_target.h"

#include "geometry/hashing.h"

namespace kesta {

namespace {

constexpr std::string_view kLayoutPrefix = "layout:";
constexpr std::string_view kSizePickerID = "sizePicker";

struct CommandTexts {
    std::string_view raw;
    std::string_view title;
    std::string_view detail;
};
constexpr std::array<CommandTexts, 2> kCommands = {{
    {"toggleTodo", "Todo mode on or off",
     "Turns Todo mode on or off. Works once a Todo app is chosen."},
    {"reflowTodo", "Fit windows around Todo",
     "Puts the Todo app back in its strip and moves other windows out of it. Works while Todo "
     "mode is on."},
}};

constexpr KeyModifiers kControlOption = KeyModifiers::control | KeyModifiers::option;

}  // namespace

// Todo commands.

const std::array<TodoCommand, 2>& TodoCommand::allCases() {
    static constexpr std::array<TodoCommand, 2> cases = {toggleTodo, reflowTodo};
    return cases;
}

std::optional<TodoCommand> TodoCommand::parse(std::string_view raw) {
    for (TodoCommand c : allCases()) {
        if (c.rawValue() == raw) return c;
    }
    return std::nullopt;
}

std::string_view TodoCommand::rawValue() const {
    return kCommands[value_].raw;
}
std::string_view TodoCommand::title() const {
    return kCommands[value_].title;
}
std::string_view TodoCommand::detail() const {
    return kCommands[value_].detail;
}

std::optional<KeyShortcut> TodoCommand::defaultShortcut() const {
    return KeyShortcut{value_ == toggleTodo ? KeyCode::b : KeyCode::n, kControlOption};
}

std::optional<TodoCommand> TodoCommand::fromJson(const nlohmann::ordered_json& j) {
    if (!j.is_string()) return std::nullopt;
    return parse(j.get_ref<const std::string&>());
}

std::ostream& operator<<(std::ostream& os, TodoCommand command) {
    return os << command.rawValue();
}

// Targets.

ShortcutTarget ShortcutTarget::layout(std::string layoutID) {
    return ShortcutTarget(Payload(Layout{std::move(layoutID)}));
}

ShortcutTarget ShortcutTarget::sizePicker() {
    return ShortcutTarget(Payload(SizePicker{}));
}

std::optional<ShortcutTarget> ShortcutTarget::fromId(std::string_view id) {
    if (auto action = WindowAction::parse(id)) return ShortcutTarget(*action);
    if (auto command = TodoCommand::parse(id)) return ShortcutTarget(*command);
    if (id == kSizePickerID) return sizePicker();
    if (id.size() > kLayoutPrefix.size() && id.starts_with(kLayoutPrefix)) {
        return layout(std::string(id.substr(kLayoutPrefix.size())));
    }
    return std::nullopt;
}

const std::vector<ShortcutTarget>& ShortcutTarget::all() {
    static const std::vector<ShortcutTarget> targets = [] {
        std::vector<ShortcutTarget> list;
        list.reserve(WindowAction::count + 3);
        for (WindowAction a : WindowAction::allCases()) list.emplace_back(a);
        for (TodoCommand c : TodoCommand::allCases()) list.emplace_back(c);
        list.push_back(sizePicker());
        return list;
    }();
    return targets;
}

ShortcutTarget::Kind ShortcutTarget::kind() const {
    switch (payload_.index()) {
        case 0:
            return Kind::action;
        case 1:
            return Kind::todo;
        case 2:
            return Kind::layout;
        default:
            return Kind::sizePicker;
    }
}

std::string ShortcutTarget::id() const {
    switch (kind()) {
        case Kind::action:
            return std::string(std::get<WindowAction>(payload_).rawValue());
        case Kind::todo:
            return std::string(std::get<TodoCommand>(payload_).rawValue());
        case Kind::layout:
            return std::string(kLayoutPrefix) + std::get<Layout>(payload_).id;
        case Kind::sizePicker:
            break;
    }
    return std::string(kSizePickerID);
}

std::string_view ShortcutTarget::title() const {
    switch (kind()) {
        case Kind::action:
            return std::get<WindowAction>(payload_).title();
        case Kind::todo:
            return std::get<TodoCommand>(payload_).title();
        case Kind::layout:
            return "Layout";
        case Kind::sizePicker:
            break;
    }
    return "Size picker";
}

std::optional<WindowAction> ShortcutTarget::action() const {
    if (const auto* a = std::get_if<WindowAction>(&payload_)) return *a;
    return std::nullopt;
}

std::optional<TodoCommand> ShortcutTarget::todoCommand() const {
    if (const auto* c = std::get_if<TodoCommand>(&payload_)) return *c;
    return std::nullopt;
}

std::optional<std::string_view> ShortcutTarget::layoutID() const {
    if (const auto* l = std::get_if<Layout>(&payload_)) return std::string_view(l->id);
    return std::nullopt;
}

std::optional<KeyShortcut> ShortcutTarget::defaultShortcut() const {
    switch (kind()) {
        case Kind::action:
            return std::get<WindowAction>(payload_).defaultShortcut();
        case Kind::todo:
            return std::get<TodoCommand>(payload_).defaultShortcut();
        case Kind::layout:
            return std::nullopt;
        case Kind::sizePicker:
            break;
    }
    return KeyShortcut{KeyCode::space, kControlOption};
}

std::ostream& operator<<(std::ostream& os, const ShortcutTarget& target) {
    return os << target.id();
}

}  // namespace kesta

std::size_t std::hash<kesta::ShortcutTarget>::operator()(const kesta::ShortcutTarget& t) const {
    std::size_t seed = 0;
    kesta::hashField(seed, static_cast<int>(t.kind()));
    kesta::hashField(seed, t.id());
    return seed;
}

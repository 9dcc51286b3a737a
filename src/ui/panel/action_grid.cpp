#include "ui/panel/action_grid.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "kit/house/controls.h"
#include "ui/panel/panel_blocks.h"
#include "ui/panel/panel_theme.h"
#include "ui/panel/pictograms.h"
#include "view/animation.h"
#include "view/controls.h"
#include "view/state.h"
#include "view/windows/application.h"

namespace ui {

using namespace view;
using kesta::WindowAction;
namespace Theme = KestaPanelTheme;

double panelScreenAspect(const kesta::KestaState& state) {
    if (state.displays.empty()) return 1.6;
    const auto& f = state.displays.front().frame;
    if (!(f.height() > 0)) return 1.6;
    return std::min(3.0, std::max(0.5, f.width() / f.height()));
}

double actionPictogramFitWidth(double aspect, bool showsKeys) {
    // The glyph line's 9-point text and the stack's gap above it, and a little room
    // at the tile's top and bottom.
    constexpr double glyphLine = 11, gap = 4, inset = 2;
    const double room = (showsKeys ? actionTileWithKeysHeight - gap - glyphLine : actionTileHeight) - 2 * inset;
    if (!(aspect > 0)) return actionPictogramWidth;
    return std::min(actionPictogramWidth, std::floor(room * aspect));
}

View ActionTile::body() const {
    const bool lit = enabled && hovered() == std::optional<WindowAction>(action);
    std::vector<View> stack{ActionPictogram(action, aspect, actionPictogramFitWidth(aspect, showsKeys), lit)};
    if (showsKeys) stack.push_back(KestaPanelGlyphs(shortcut, 9, lit));
    View label = VStack(VStackOptions{.spacing = 4}, std::move(stack))
                     .frame({.maxWidth = infinity})
                     .frame({.height = showsKeys ? actionTileWithKeysHeight : actionTileHeight})
                     .background(lit ? View(RoundedRectangle(10).fill(Theme::accent())) : EmptyView())
                     .opacity(enabled ? 1 : disabledTileOpacity)
                     .contentShape(Shape::rectangle());
    label = animation(label, house::animation(house::OrrinvelMotion::quick()), lit);
    const std::string title(action.title());
    View button = Button(label, perform, {.style = plainButtonStyle(), .accessibilityLabel = title});
    auto hov = hovered;
    const WindowAction a = action;
    button = onHover(button, [hov, a](bool in) {
        if (in) hov = std::optional<WindowAction>(a);
        else if (hov() == std::optional<WindowAction>(a)) hov = std::nullopt;
    });
    return help(button, title).id(std::string("tile.") + std::string(action.rawValue()));
}

namespace {

View caption(std::optional<WindowAction> hovered, bool movable, const kesta::KestaPreferences& preferences) {
    std::optional<WindowAction> shown = movable ? hovered : std::nullopt;
    std::string text = shown ? std::string(shown->title()) : movable ? captionIdle : captionOff;
    Font font = Theme::captionFont();
    if (shown) font = font.withWeight(FontWeight::medium);
    std::vector<View> row{
        contentTransition(Text(text).font(font).foregroundStyle(shown ? Theme::ink() : Theme::inkFaint()),
                          text)
            .layoutPriority(1)
            .id("caption.text"),
        Spacer(6)};
    if (shown)
        if (auto sc = preferences.actionShortcut(*shown))
            row.push_back(transition(KestaPanelKeyCaps(sc->keyCaps()), Transition::opacity()).id("caption.keys"));
    View line = HStack(HStackOptions{.spacing = 6}, std::move(row))
                    .lineLimit(1)
                    .frame({.height = 24})
                    .padding(EdgeInsets{0, 6, 0, 6});
    return animation(line, house::animation(house::OrrinvelMotion::quick()),
                     shown ? std::string(shown->rawValue()) : std::string("none"));
}

using Perform = std::shared_ptr<const std::function<void(WindowAction)>>;

// A tile as the grid builds it. A hover change lights one tile and puts out
// another: the others keep their views. The hovered binding is left out of the
// comparison (it is the grid's own state, the same for as long as the tiles are);
// `perform` is compared by identity, so a grid built with a new one rebuilds
// every tile and no tile keeps an old closure.
struct TileInputs {
    ActionTile tile;
    bool lit = false;
    Perform perform;
    friend bool operator==(const TileInputs& a, const TileInputs& b) {
        return a.tile.action == b.tile.action && a.tile.shortcut == b.tile.shortcut &&
               a.tile.aspect == b.tile.aspect && a.tile.showsKeys == b.tile.showsKeys &&
               a.tile.enabled == b.tile.enabled && a.lit == b.lit && a.perform == b.perform;
    }
};

View gridSection(const kesta::KestaState& state, bool movable, Binding<std::optional<WindowAction>> hovered,
                 const kesta::KestaPreferences& preferences, const Perform& perform) {
    const double aspect = panelScreenAspect(state);
    std::vector<View> rows;
    bool first = true;
    for (const auto& group : WindowAction::Group::allCases()) {
        View head = Text(std::string(group.title()))
                        .font(Theme::sectionFont())
                        .foregroundStyle(Theme::inkFaint())
                        .padding(Edge::leading, 6);
        if (!first) head = head.padding(Edge::top, 5);
        first = false;
        rows.push_back(head);
        std::vector<std::optional<kesta::KeyShortcut>> shortcuts;
        bool showsKeys = false;
        for (WindowAction a : group.actions()) {
            shortcuts.push_back(preferences.actionShortcut(a));
            showsKeys = showsKeys || shortcuts.back().has_value();
        }
        std::vector<View> tiles;
        size_t i = 0;
        for (WindowAction a : group.actions()) {
            TileInputs in{.tile = ActionTile{.action = a,
                                             .shortcut = shortcuts[i++],
                                             .aspect = aspect,
                                             .showsKeys = showsKeys,
                                             .hovered = hovered,
                                             .perform = [perform, a] { (*perform)(a); },
                                             .enabled = movable},
                          .lit = movable && hovered() == std::optional<WindowAction>(a),
                          .perform = perform};
            tiles.push_back(Component("ActionTile", std::move(in),
                                      [](const TileInputs& t, const Environment&) { return t.tile.body(); }));
        }
        rows.push_back(Grid(GridOptions{.columns = std::vector<GridColumn>(8, GridColumn{10, infinity}),
                                        .spacing = 4,
                                        .rowSpacing = 4},
                            std::move(tiles))
                           .id(std::string("group.") + std::string(group.rawValue())));
    }
    rows.push_back(KestaPanelHair().padding(Edge::top, 6));
    rows.push_back(caption(hovered(), movable, preferences));
    return VStack(VStackOptions{.spacing = 5, .alignment = HAlign::leading}, std::move(rows))
        .disabled(!movable)
        .padding(EdgeInsets{12, 10, 6, 10});
}

}  // namespace

View PanelActionGrid(const kesta::KestaState& state, bool movable, const kesta::KestaPreferences& preferences,
                     std::function<void(WindowAction)> perform) {
    // The hovered tile is the section's own state, so moving between tiles rebuilds
    // the tiles and the caption and leaves the rest of the card alone.
    const kesta::KestaPreferences* p = &preferences;
    // One closure for every build of this grid's body: its tiles compare it by identity.
    Perform shared = std::make_shared<const std::function<void(WindowAction)>>(std::move(perform));
    return StatefulView<std::optional<WindowAction>>(
               "PanelActionGrid", std::nullopt,
               [state, movable, p, shared](State<std::optional<WindowAction>> hovered, const Environment&) {
                   return gridSection(state, movable, hovered.binding(), *p, shared);
               })
        .id("grid");
}

void performPanelAction(kesta::KestaController& controller, WindowAction action,
                        const std::function<void()>& done) {
    const kesta::KestaState& s = *controller.state;
    if (s.isEnabled && s.hasAccessibility && !s.isLocked) controller.engine().perform(action);
    if (done) done();
}

}  // namespace ui

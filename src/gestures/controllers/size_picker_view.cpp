#include "gestures/controllers/size_picker_view.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "kit/house/colour_tile.h"
#include "kit/house/controls.h"
#include "kit/house/glass.h"
#include "kit/house/palette.h"
#include "kit/house/primitives.h"
#include "ui/controls/app_icon.h"
#include "ui/controls/key_caps.h"
#include "view/animation.h"
#include "view/input.h"
#include "view/scale_effect.h"
#include "view/state.h"

namespace kesta {

using namespace view;
namespace House = house::House;

namespace {

constexpr double kCellSpacing = 4;
constexpr double kCardRadius = 26;

Animation quick() {
    return house::animation(house::OrrinvelMotion::quick());
}

// The pointer's part in a drag over the grid: whether the drag reported its press yet, and
// where the pointer was last seen (a press reports the cell under it before any movement).
struct Touch {
    bool pressed = false;
    Point last;
};

View cells(const PickerGrid& grid, double cw, double ch, const std::optional<GridCell>& hovered) {
    std::vector<View> out;
    out.reserve(static_cast<std::size_t>(std::max(0, grid.cellCount())));
    for (int row = 0; row < grid.rows; ++row)
        for (int column = 0; column < grid.columns; ++column) {
            const bool lit = hovered == GridCell{column, row};
            out.push_back(RoundedRectangle(7)
                              .fill(lit ? House::frostMid() : House::frostLow())
                              .overlay(RoundedRectangle(7).strokeBorder(House::frostBright(), 0.5))
                              .frame(cw, ch)
                              .id(fmt::format("cell:{},{}", column, row))
                              .offset((cw + kCellSpacing) * column, (ch + kCellSpacing) * row));
        }
    return ZStack(Alignment::topLeading(), std::move(out));
}

View windowOutline(const Rect& window, Size grid) {
    StrokeStyle dashed{.lineWidth = 1.2, .dash = {4, 3}};
    return RoundedRectangle(8)
        .strokeBorder(House::inkSoft().opacity(0.75), dashed)
        .frame(std::max(8.0, window.width() * grid.width),
               std::max(8.0, window.height() * grid.height))
        .id("window")
        .offset(window.minX() * grid.width, window.minY() * grid.height)
        .allowsHitTesting(false);
}

View selectionBox(const GridSelection& selection, double cw, double ch) {
    const double width = selection.width() * (cw + kCellSpacing) - kCellSpacing;
    const double height = selection.height() * (ch + kCellSpacing) - kCellSpacing;
    const Shape shape = Shape::roundedRectangle(8, CornerStyle::continuous);
    std::vector<View> layers{ShapeView(shape).fill(House::accent().opacity(0.9)),
                             house::TopEdgeHighlight(shape, Color::white(0.35)),
                             ShapeView(shape).strokeBorder(Color::white(0.55), 1)};
    if (width > kSizeTextMinWidth && height > kSizeTextMinHeight)
        layers.push_back(
            contentTransition(Text(selection.sizeText())
                                  .font(Font::system(12, FontWeight::semibold).monospacedDigit())
                                  .foregroundStyle(Color::white())
                                  .id("sizeText"),
                              selection.sizeText(), ContentTransition::numericRoll));
    return ZStack(Alignment::center(), std::move(layers))
        .frame(width, height)
        .shadow(House::accentShade(), 6, 0, 3)
        .id("selection")
        .offset(selection.minColumn() * (cw + kCellSpacing),
                selection.minRow() * (ch + kCellSpacing))
        .allowsHitTesting(false);
}

// What the header shows; it is built again only when one of these changes.
struct HeaderInputs {
    std::optional<std::string> bundleID;
    std::string appName;
    std::optional<std::string> windowTitle;
    std::string title;
    bool isAction = false;
    friend bool operator==(const HeaderInputs&, const HeaderInputs&) = default;
};

View headerBody(const HeaderInputs& in) {
    View icon = in.bundleID ? ui::KestaAppIcon{*in.bundleID, 28}.body()
                            : house::ColourTile("square.grid.3x2.fill", House::accent(), 28, true);
    View titles = VStack(VStackOptions{.spacing = 1, .alignment = HAlign::leading},
                         Text(in.appName).font(Font::system(13, FontWeight::semibold)).lineLimit(1),
                         Text(in.windowTitle.value_or(kSizePickerUntitled))
                             .font(Font::system(11.5))
                             .foregroundStyle(House::inkSoft())
                             .lineLimit(1))
                      .frame({.maxWidth = infinity, .alignment = Alignment::leading()});
    View pill =
        contentTransition(Text(in.title)
                              .font(Font::system(13, FontWeight::semibold).monospacedDigit())
                              .foregroundStyle(in.isAction ? House::accent() : House::ink())
                              .lineLimit(1),
                          in.title)
            .padding(Edge::horizontal, 13)
            .frame({.height = 30})
            .background(house::systemGlassBackground(Capsule().fill(House::frostLow()),
                                                     house::GlassClarity::regular, 15))
            .overlay(Capsule().strokeBorder(House::frostBright(), 0.5))
            .fixedSize()
            .accessibilityElement(View::AXChildren::ignore)
            .accessibilityLabel("Picked: " + in.title)
            .id("pill");
    return HStack(HStackOptions{.spacing = 10, .alignment = VAlign::center}, icon.id("icon"),
                  titles, pill)
        .padding(Edge::horizontal, 2);
}

View header(const SizePickerModel& model) {
    return Component("SizePickerHeader",
                     HeaderInputs{model.bundleID.get(), model.appName.get(),
                                  model.windowTitle.get(), model.title.get(), model.isAction.get()},
                     [](const HeaderInputs& in, const Environment&) { return headerBody(in); });
}

struct NoInputs {
    friend bool operator==(const NoInputs&, const NoInputs&) = default;
};

View footerBody() {
    const auto soft = [](const char* text) { return Text(text).foregroundStyle(House::inkSoft()); };
    return HStack(HStackOptions{.spacing = 6, .alignment = VAlign::center},
                  // The hint is offered its width before the spacer takes what is left.
                  soft("Drag across, or use the arrows").layoutPriority(1), Spacer(10),
                  ui::KeyCaps({"⇧"}, 9.5), soft("resize").padding(Edge::trailing, 4),
                  ui::KeyCaps({"↩"}, 9.5), soft("place").padding(Edge::trailing, 4),
                  ui::KeyCaps({"esc"}, 9.5))
        .font(Font::system(11.5))
        .lineLimit(1)
        .padding(Edge::horizontal, 2)
        .accessibilityElement(View::AXChildren::combine)
        .id("footer");
}

View footer() {
    return Component("SizePickerFooter", NoInputs{},
                     [](const NoInputs&, const Environment&) { return footerBody(); });
}

View cardBody() {
    const Shape card = Shape::roundedRectangle(kCardRadius, CornerStyle::continuous);
    const ColorValue& deep = House::navyDeep();
    // The shadow is darker in the dark appearance, on top of the colour's own opacity.
    const ColorValue shadow =
        House::dynamicColor(deep.light().opacity(0.55), deep.dark().opacity(0.7));
    return ZStack(Alignment::center(),
                  house::systemGlassBackground(ShapeView(card).fill(House::canvas()),
                                               house::GlassClarity::regular, kCardRadius),
                  house::TopEdgeHighlight(card, House::frostHigh()),
                  ShapeView(card).strokeBorder(House::frost(), 0.5),
                  ShapeView(card.inset(-0.5)).stroke(House::navy(), 0.5))
        .shadow(shadow, 28, 0, 18)
        .id("card");
}

View cardBackground() {
    return Component("SizePickerCard", NoInputs{},
                     [](const NoInputs&, const Environment&) { return cardBody(); });
}

View gridBody(SizePickerModel* m);

}  // namespace

View SizePickerGrid(SizePickerModel& model) {
    SizePickerModel* m = &model;
    return Observing("SizePickerGrid", {m}, [m](const Environment&) { return gridBody(m); });
}

namespace {

View gridBody(SizePickerModel* m) {
    return StatefulView<std::shared_ptr<Touch>>(
        "SizePickerGrid", std::make_shared<Touch>(),
        [m](State<std::shared_ptr<Touch>> touch, const Environment&) {
            const PickerGrid grid = m->grid.get();
            const Size size = m->gridSize.get();
            const int columns = std::max(1, grid.columns), rows = std::max(1, grid.rows);
            const double cw = (size.width - (columns - 1) * kCellSpacing) / columns;
            const double ch = (size.height - (rows - 1) * kCellSpacing) / rows;
            const auto cellAt = [m, columns, rows](Point p) {
                const Size s = m->gridSize.get();
                return SizeGrid::cellAt(columns, rows, p.x / std::max(1.0, s.width),
                                        p.y / std::max(1.0, s.height));
            };

            std::vector<View> layers{cells(grid, cw, ch, m->hovered.get())};
            if (const auto& window = m->window.get())
                layers.push_back(windowOutline(*window, size));
            layers.push_back(selectionBox(m->selection.get(), cw, ch));
            View content = ZStack(Alignment::topLeading(), std::move(layers))
                               .frame(size.width, size.height, Alignment::topLeading())
                               .contentShape(Shape::rectangle());

            const std::shared_ptr<Touch> t = touch();
            const auto pressAt = [m, t, cellAt](Point p) {
                if (t->pressed) return;
                t->pressed = true;
                if (m->onPress) m->onPress(cellAt(p));
            };
            const auto release = [m, t] {
                t->pressed = false;
                if (m->onRelease) m->onRelease();
            };
            InputHandlers input{
                .continuousHover =
                    [m, t, cellAt](std::optional<Point> p) {
                        if (p) t->last = *p;
                        const std::optional<GridCell> cell =
                            p ? std::optional(cellAt(*p)) : std::nullopt;
                        if (cell != m->hovered.get())
                            withAnimation(quick(), [&] { m->hovered.set(cell); });
                    },
                // A press reports its cell at once, as the first change of the drag.
                .press =
                    [m, t, cellAt, pressAt](bool down) {
                        if (!down || t->pressed) return;
                        pressAt(t->last);
                        if (m->onDrag) m->onDrag(cellAt(t->last));
                    },
                // A release without movement.
                .tap = release,
                .drag = DragGesture{.minimumDistance = 0,
                                    .onChanged =
                                        [m, pressAt, cellAt](const DragValue& v) {
                                            pressAt(v.startLocation);
                                            if (m->onDrag) m->onDrag(cellAt(v.location));
                                        },
                                    .onEnded = [release](const DragValue&) { release(); }},
            };
            return withInput(
                       animation(content, quick(),
                                 m->hovered.get() ? fmt::format("{},{}", m->hovered.get()->column,
                                                                m->hovered.get()->row)
                                                  : "none"),
                       std::move(input))
                .accessibilityElement(View::AXChildren::ignore)
                .accessibilityLabel(
                    fmt::format("Grid of {} columns and {} rows", grid.columns, grid.rows))
                .accessibilityValue(m->title.get());
        });
}

}  // namespace

View SizePickerView(SizePickerModel& model) {
    SizePickerModel* m = &model;
    return Observing("SizePickerView", {m}, [m](const Environment&) {
        const Size grid = m->gridSize.get();
        View card = VStack(VStackOptions{.spacing = 12, .alignment = HAlign::leading}, header(*m),
                      SizePickerGrid(*m).frame(grid.width, grid.height).id("grid"), footer())
            .padding(14)
            .foregroundStyle(House::ink())
            .background(cardBackground());
        // The card grows a little as it fades in.
        return scaleEffect(std::move(card), m->appeared.get() ? 1.0 : 0.97)
            .padding(EdgeInsets{30, 44, 64, 44})
            .fixedSize()
            .accessibilityElement(View::AXChildren::contain)
            .accessibilityLabel("Size picker");
    });
}

}  // namespace kesta

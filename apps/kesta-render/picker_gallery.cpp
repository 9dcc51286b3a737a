#include "picker_gallery.h"

#include <string>

#include "gallery.h"
#include "gestures/controllers/size_picker_model.h"
#include "gestures/controllers/size_picker_view.h"
#include "kit/house/colour_tile.h"
#include "kit/house/column_row.h"
#include "kit/house/page_head.h"
#include "kit/house/palette.h"
#include "kit/house/search_pill.h"
#include "kit/house/sidebar.h"

namespace gallery {

using namespace view;
using namespace house;

namespace {

// Two sessions side by side: a window action picked over an app with a window title, and a
// plain cell pick with neither bundle id nor title. The models live for the program's run.
kesta::SizePickerModel& actionModel() {
    static kesta::SizePickerModel* m = [] {
        auto* model = new kesta::SizePickerModel();
        model->grid.set({6, 4});
        model->gridSize.set(platform::Size{432, 263});
        model->selection.set({{0, 0}, {2, 3}});
        model->title.set("Left half");
        model->isAction.set(true);
        model->window.set(platform::Rect{0.1, 0.15, 0.5, 0.6});
        model->appName.set("Notes");
        model->windowTitle.set("Shopping list");
        model->bundleID.set("com.example.Notes");
        model->hovered.set(kesta::GridCell{4, 1});
        model->appeared.set(true);
        return model;
    }();
    return *m;
}

kesta::SizePickerModel& cellModel() {
    static kesta::SizePickerModel* m = [] {
        auto* model = new kesta::SizePickerModel();
        model->grid.set({6, 4});
        model->gridSize.set(platform::Size{432, 263});
        model->selection.set({{3, 1}, {4, 3}});
        model->title.set("2 \u00d7 3");
        model->window.set(platform::Rect{0.45, 0.3, 0.002, 0.4});
        model->appName.set("Terminal");
        model->appeared.set(true);
        return model;
    }();
    return *m;
}

}  // namespace

View sizePickerSheet() {
    return backdrop(HStack(HStackOptions{.spacing = 0, .alignment = VAlign::top},
                           kesta::SizePickerView(actionModel()),
                           kesta::SizePickerView(cellModel())));
}

View sidebarSheet() {
    const ColorValue green = Color::rgb255(52, 199, 89), orange = Color::rgb255(255, 149, 0);
    View tiles = HStack(HStackOptions{.spacing = 12, .alignment = VAlign::center},
                        ColourTile("gearshape.fill", House::accent(), 30, true),
                        ColourTile("rectangle.split.2x2", green, 30, true),
                        ColourTile("keyboard", orange, 30, false),
                        ColourTile("square.grid.3x2.fill", House::accent(), 44, true),
                        ColourTile("square.grid.3x2.fill", House::accent(), 44, false));
    View sidebar =
        VStack(VStackOptions{.spacing = 4, .alignment = HAlign::leading},
               SidebarStatusModule("Orrinvel Kesta", "Moving windows", true,
                                   ColourTile("rectangle.split.2x2", House::accent(), 30, true)),
               SidebarStatusModule("Orrinvel Kesta", "Paused", false,
                                   ColourTile("rectangle.split.2x2", House::accent(), 30, false)),
               ColourSidebarItem("General", "gearshape.fill", House::accent(), true, [] {}),
               ColourSidebarItem("Shortcuts", "keyboard", orange, false, [] {}),
               ColourSidebarItem("Snap areas", "rectangle.split.2x2", green, false, [] {}))
            .frame({.width = 230});
    View rows =
        VStack(
            VStackOptions{.spacing = 2, .alignment = HAlign::leading},
            ColourColumnRow({.symbol = "rectangle.split.2x2",
                             .color = green,
                             .title = "Todo",
                             .subtitle = "Terminal keeps its strip",
                             .selected = true}),
            ColourColumnRow(
                {.symbol = "keyboard", .color = orange, .title = "Shortcuts", .subtitle = "42 set"},
                Text("On").foregroundStyle(House::inkSoft())),
            ColourColumnRow({.symbol = "gearshape.fill",
                             .color = House::accent(),
                             .title = "Switched off",
                             .selected = true,
                             .isOn = false}))
            .frame({.width = 320});
    std::string search = "dock", empty;
    View head = PageHead("square.grid.3x2.fill", House::accent(), "Size picker",
                         "Press the shortcut to lay a grid over the screen, then drag across the "
                         "cells or use the "
                         "arrow keys to pick where the front window goes.",
                         Text("On").foregroundStyle(House::inkSoft()))
                    .frame({.width = 420});
    View searches = VStack(VStackOptions{.spacing = 10, .alignment = HAlign::leading},
                           SearchPill(Binding<std::string>::constant(empty), "Search settings"),
                           SearchPill(Binding<std::string>::constant(search), "Search settings"));
    return backdrop(VStack(VStackOptions{.spacing = 22, .alignment = HAlign::leading},
                           labelled("ColourTile", tiles),
                           HStack(HStackOptions{.spacing = 28, .alignment = VAlign::top},
                                  labelled("sidebar", sidebar), labelled("ColourColumnRow", rows)),
                           HStack(HStackOptions{.spacing = 28, .alignment = VAlign::top},
                                  labelled("PageHead", head), labelled("SearchPill", searches))));
}

}  // namespace gallery

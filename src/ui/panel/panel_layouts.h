#pragma once
// The panel's saved-layouts section: one click saves where the windows on the
// current screen are, one click per saved layout brings its windows back. Also the
// miniature of a layout and its one-line summary, which the settings pages share.
// Main thread.

#include <functional>
#include <optional>
#include <string>

#include "app/kesta_controller.h"
#include "layouts/saved_layout.h"
#include "view/view.h"

namespace ui {

// "1 window · Studio", "3 windows · Studio", "0 windows · Studio".
std::string layoutSummary(const kesta::SavedLayout& layout);

// The saved windows on a miniature of their display, `width` wide and
// width / aspect high (aspect of the display frame in 0.5…3, 1.6 without height).
view::View LayoutPictogram(const kesta::SavedLayout& layout, double width);
// The aspect LayoutPictogram draws with.
double layoutAspect(const kesta::SavedLayout& layout);

inline constexpr double savedMessageDuration = 2.5;
inline constexpr const char* nothingToSaveMessage = "No windows to save here";

// One row of the section: the save row (no picture) or a saved layout's row.
struct LayoutPanelRow {
    std::string title;
    std::string detail;
    std::optional<kesta::KeyShortcut> shortcut;
    std::optional<kesta::SavedLayout> picture;
    std::function<void()> action;

    view::View body() const;
};

// A row's bring-back: the engine restores the stored layout of that id while the
// controller's state is running; `done` runs in every case.
void bringBackLayout(kesta::KestaController& controller, kesta::KestaPreferences& preferences,
                     const std::string& id, const std::function<void()>& done);

// The section, disabled and at 45 % unless `enabled`; `done` runs after a layout
// was brought back.
view::View PanelLayoutsModule(bool enabled, std::function<void()> done, kesta::KestaController& controller,
                              kesta::KestaPreferences& preferences);

}  // namespace ui

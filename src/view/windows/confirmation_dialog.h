#pragma once
// Confirmation dialogs: while a binding reads true, a card over a view asks the user to
// confirm with the caller's actions (one may be destructive: drawn in red) or the
// platform's "Cancel". Any choice first sets the binding false, then runs. Escape
// cancels. The card is part of its window's views, so a click on the simulated desktop
// answers it; the demo and tests may also answer it by the choice's title.
// Main thread only.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "view/binding.h"
#include "view/view.h"

namespace view {

struct DialogAction {
    enum class Role { normal, destructive };
    std::string title;
    Role role = Role::normal;
    std::function<void()> run;
};

struct ConfirmationDialog {
    std::string title;
    std::string message;
    std::vector<DialogAction> actions;  // shown in order, "Cancel" after them
};

inline constexpr const char* kDialogCancelTitle = "Cancel";

// `content` with the dialog over it while `isPresented` is true. Its buttons have
// the ids "dialog.<title>" and "dialog.Cancel".
View confirmationDialog(View content, Binding<bool> isPresented, ConfirmationDialog dialog);

// A dialog on screen now, as a script sees it.
struct PresentedDialog {
    std::string title;
    std::string message;
    std::vector<std::string> choices;  // the actions' titles, then "Cancel"
    friend bool operator==(const PresentedDialog&, const PresentedDialog&) = default;
};
// The dialogs shown now, the most recently shown last.
std::vector<PresentedDialog> presentedDialogs();
// Chooses `choice` in the most recently shown dialog, as a click on it would; false
// when no dialog shows or it has no such choice.
bool answerDialog(std::string_view choice);

}  // namespace view

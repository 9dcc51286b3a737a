#pragma once
// The House search field: a capsule with a magnifying glass, a plain text field, a clear
// button while there is text, and a focus ring just outside the capsule while the field has
// the keyboard. It writes the binding as the user types and clears it with its button; the
// focus flag is its only state. Main thread only.

#include <string>

#include "view/binding.h"
#include "view/view.h"

namespace house {

view::View SearchPill(view::Binding<std::string> text, std::string prompt);

}  // namespace house

#pragma once
// The values the kit adds to the view environment for settings pages and rows.

#include "view/environment.h"

namespace house {

// The vertical spacing the enclosing stack puts between row groups (points,
// default 0); labels and notes between groups subtract it from their own spacing.
inline const view::EnvironmentKey<double> moduleStackSpacing{"moduleStackSpacing", 0};

// The fill of a switched-on setting row's symbol tile; none (the default) means
// the accent. Read with `Environment::find`.
inline const view::EnvironmentKey<view::ColorValue> settingTint{"settingTint", view::ColorValue()};

}  // namespace house

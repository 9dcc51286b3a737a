#pragma once
// The first two welcome pages: the greeting with a picture of placed windows and
// the three ways of moving them with the user's own keys, and the Accessibility
// page that asks for the permission and shows when it has been granted. They read
// the model, its controller and the preferences, and call only the model.

#include "ui/welcome/kesta_welcome.h"
#include "view/render/color.h"
#include "view/view.h"

namespace kesta {

// The feature colours of these pages, the same in both appearances.
namespace WelcomeFeatureColors {
inline constexpr view::Color teal = view::Color::rgb255(18, 165, 148);
inline constexpr view::Color blue = view::Color::rgb255(10, 108, 240);
inline constexpr view::Color indigo = view::Color::rgb255(79, 91, 213);
}  // namespace WelcomeFeatureColors

view::View HelloStep(KestaWelcome& welcome);
view::View AccessStep(KestaWelcome& welcome);

// The rounded screen miniature of the hello and try pages: `scene` at this size,
// clipped, with a hairline inside its edge.
view::View WelcomePicture(view::View scene, double width, double height);

}  // namespace kesta

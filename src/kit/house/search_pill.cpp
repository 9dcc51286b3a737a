#include "kit/house/search_pill.h"

#include "kit/house/controls.h"
#include "kit/house/palette.h"
#include "kit/house/primitives.h"
#include "view/animation.h"
#include "view/controls.h"
#include "view/state.h"

namespace house {

using namespace view;

View SearchPill(Binding<std::string> text, std::string prompt) {
    return StatefulView<bool>(
        "SearchPill", false, [text, prompt](State<bool> focused, const Environment&) {
            const bool empty = text().empty();
            std::vector<View> parts{
                Symbol("magnifyingglass", {.pointSize = 12, .weight = FontWeight::semibold})
                    .foregroundStyle(House::inkSoft()),
                TextField("search", text,
                          {.placeholder = prompt, .focus = focused.binding(), .plain = true})
                    .font(Font::system(13))
                    .id("field")};
            // A click on the button takes the focus from the field; clearing gives it back.
            const bool wasFocused = focused();
            if (!empty)
                parts.push_back(transition(Button(Symbol("xmark.circle.fill")
                                                      .foregroundStyle(House::inkSoft())
                                                      .contentShape(Shape::rectangle()),
                                                  [text, focused, wasFocused] {
                                                      text = "";
                                                      if (wasFocused) focused.set(true);
                                                  },
                                                  {.style = plainButtonStyle(),
                                                   .accessibilityLabel = "Clear the search"}),
                                           Transition::opacity())
                                    .id("clear"));
            const Shape capsule = Shape::capsule(CornerStyle::continuous);
            // The ring lies wholly outside the capsule's edge and takes no clicks.
            View ring = ShapeView(capsule.inset(-1.75))
                            .stroke(SystemColor::accent().opacity(focused() ? 0.5 : 0), 3.5)
                            .allowsHitTesting(false)
                            .id("ring");
            View pill =
                HStack(HStackOptions{.spacing = 8, .alignment = VAlign::center}, std::move(parts))
                    .padding(Edge::horizontal, 12)
                    .frame({.height = 32})
                    .background(HouseModule(capsule, false, false, false))
                    .overlay(ring);
            return view::animation(pill, animation(OrrinvelMotion::quick()),
                                   std::string(focused() ? "f" : "-") + (empty ? "e" : "t"));
        });
}

}  // namespace house

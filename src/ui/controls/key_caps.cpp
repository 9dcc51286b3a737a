#include "ui/controls/key_caps.h"

#include <fmt/format.h>

#include "kit/house/palette.h"
#include "kit/house/primitives.h"

namespace ui {

using namespace view;

View KeyCaps(std::vector<std::string> keys, double size) {
    std::vector<View> caps;
    caps.reserve(keys.size());
    for (const auto& key : keys) {
        caps.push_back(
            Text(key)
                .font(Font::system(size, FontWeight::medium, FontDesign::rounded))
                .foregroundStyle(house::House::ink())
                .padding(EdgeInsets{0, 6, 0, 6})
                .frame(View::FrameOptions{.minWidth = 1.9 * size, .minHeight = 1.9 * size})
                .background(
                    house::HouseModule(Shape::roundedRectangle(size / 2, CornerStyle::continuous),
                                       false, false, false))
                .fixedSize());  // a cap never gives up width to its neighbours
    }
    return HStack(HStackOptions{.spacing = 3, .alignment = VAlign::center}, std::move(caps))
        .accessibilityElement(View::AXChildren::ignore)
        .accessibilityLabel(fmt::format("{}", fmt::join(keys, " ")));
}

}  // namespace ui

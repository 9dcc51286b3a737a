#include "view/material.h"

namespace view::Materials {

namespace {
MaterialStyle make(std::string name, int material, Color light, Color dark) {
    MaterialStyle m;
    m.name = std::move(name);
    m.material = material;
    m.fill = ColorValue::dynamic(light, dark);
    return m;
}
}  // namespace

MaterialStyle ultraThin() {
    return make("ultraThin", -1, Color::rgb255(246, 246, 248, 0.42),
                Color::rgb255(38, 38, 44, 0.42));
}
MaterialStyle thin() {
    return make("thin", -1, Color::rgb255(246, 246, 248, 0.58), Color::rgb255(38, 38, 44, 0.58));
}
MaterialStyle regular() {
    return make("regular", -1, Color::rgb255(244, 244, 247, 0.72), Color::rgb255(36, 36, 42, 0.72));
}
MaterialStyle thick() {
    return make("thick", -1, Color::rgb255(242, 242, 245, 0.86), Color::rgb255(32, 32, 38, 0.86));
}
MaterialStyle popover() {
    return make("popover", 6, Color::rgb255(240, 241, 245, 0.78), Color::rgb255(40, 40, 46, 0.78));
}
MaterialStyle hudWindow() {
    return make("hudWindow", 13, Color::rgb255(58, 58, 64, 0.72), Color::rgb255(30, 30, 34, 0.8));
}
MaterialStyle glass(std::string clarity, std::optional<ColorValue> tint) {
    bool clear = clarity == "clear";
    MaterialStyle m =
        make("glass", -1, Color::white(clear ? 0.18 : 0.4), Color::white(clear ? 0.06 : 0.12));
    m.clarity = std::move(clarity);
    m.tint = std::move(tint);
    return m;
}

}  // namespace view::Materials

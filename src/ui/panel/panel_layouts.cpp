#include "ui/panel/panel_layouts.h"

#include <algorithm>
#include <vector>

#include "kit/house/controls.h"
#include "kit/house/palette.h"
#include "platform/dispatch.h"
#include "ui/panel/panel_blocks.h"
#include "ui/panel/panel_theme.h"
#include "view/animation.h"
#include "view/controls.h"
#include "view/state.h"
#include "view/windows/application.h"

namespace ui {

using namespace view;
namespace House = house::House;
namespace Theme = KestaPanelTheme;

std::string layoutSummary(const kesta::SavedLayout& layout) {
    const size_t n = layout.windows.size();
    return (n == 1 ? std::string("1 window") : std::to_string(n) + " windows") + " \u00b7 " + layout.display.name;
}

double layoutAspect(const kesta::SavedLayout& layout) {
    const auto& f = layout.display.frame;
    if (!(f.height() > 0)) return 1.6;
    return std::clamp(f.width() / f.height(), 0.5, 3.0);
}

View LayoutPictogram(const kesta::SavedLayout& layout, double W) {
    const double H = rounded(W / layoutAspect(layout));
    std::vector<View> layers{RoundedRectangle(W * 0.11).fill(House::hairline()),
                             RoundedRectangle(W * 0.11).strokeBorder(House::inkSoft().opacity(0.45), 1)};
    const double iw = W - 4, ih = H - 4;
    const double radius = std::max(W * 0.04, 1.5);
    for (size_t k = layout.windows.size(); k-- > 0;) {
        const platform::Rect r = layout.thumbnailRect(layout.windows[k]);
        const double x = 2 + r.minX() * iw, y = 2 + r.minY() * ih;
        const double w = std::max(2.0, r.width() * iw), h = std::max(2.0, r.height() * ih);
        layers.push_back(ZStack(Alignment::center(),
                                RoundedRectangle(radius).fill(House::accent().opacity(k == 0 ? 1 : 0.62)),
                                RoundedRectangle(radius).strokeBorder(ColorValue(Color::white(0.7)), 0.5))
                             .frame(std::max(1.0, w - 1), std::max(1.0, h - 1))
                             .offset(x + 0.5, y + 0.5)
                             .frame(W, H, Alignment::topLeading())
                             .id("window." + std::to_string(k)));
    }
    return ZStack(Alignment::topLeading(), std::move(layers)).frame(W, H).accessibilityHidden(true);
}

View LayoutPanelRow::body() const {
    const LayoutPanelRow row = *this;
    ButtonStyle style = [row](const ButtonConfiguration& c, const Environment& env) {
        const bool lit = c.isHovering && env.isEnabled;
        View slot;
        if (row.picture) {
            slot = LayoutPictogram(*row.picture, 31)
                       .padding(2)
                       .background(RoundedRectangle(6).fill(lit ? ColorValue(Color::white(0.9)) : ColorValue()))
                       .frame(36, 30);
        } else {
            slot = ZStack(Alignment::center(),
                          RoundedRectangle(8).fill(lit ? Theme::onAccentWash() : Theme::wash()),
                          Symbol("plus.rectangle.on.rectangle", {.pointSize = 13, .weight = FontWeight::medium})
                              .foregroundStyle(lit ? Theme::onAccent() : Theme::inkSoft()))
                       .frame(30, 30)
                       .frame(36, 30);
        }
        std::vector<View> items{
            slot,
            VStack(VStackOptions{.spacing = 2, .alignment = HAlign::leading},
                   Text(row.title)
                       .font(Theme::rowTitleFont())
                       .foregroundStyle(lit ? Theme::onAccent() : Theme::ink())
                       .lineLimit(1),
                   Text(row.detail)
                       .font(Theme::rowDetailFont())
                       .foregroundStyle(lit ? Theme::onAccentSoft() : Theme::inkFaint())
                       .lineLimit(1))
                .frame({.maxWidth = infinity, .alignment = Alignment::leading()})};
        if (row.shortcut) items.push_back(KestaPanelGlyphs(row.shortcut, 12, lit).fixedSize());
        View look = HStack(HStackOptions{.spacing = 10}, std::move(items))
                        .padding(Edge::horizontal, 10)
                        .frame({.height = 46})
                        .background(lit ? View(RoundedRectangle(12).fill(Theme::accent())) : EmptyView())
                        .contentShape(Shape::rectangle());
        return animation(look, house::animation(house::OrrinvelMotion::quick()), lit);
    };
    return Button(EmptyView(), action,
                  {.style = style, .accessibilityLabel = picture ? "Bring back " + title : title});
}

namespace {

bool running(const kesta::KestaState& s) { return s.isEnabled && s.hasAccessibility && !s.isLocked; }

void save(kesta::KestaController& controller, State<std::optional<std::string>> saved) {
    controller.saveLayout(std::nullopt, std::nullopt, [saved](std::optional<kesta::SavedLayout> layout) {
        withAnimation(house::animation(house::OrrinvelMotion::standard()), [&] {
            saved.set(layout ? "Saved \u201c" + layout->name + "\u201d" : std::string(nothingToSaveMessage));
        });
        // Whatever it holds by then: an earlier save's clear also takes a later message.
        platform::mainQueue().asyncAfter(savedMessageDuration, [saved] {
            withAnimation(house::animation(house::OrrinvelMotion::standard()), [&] { saved.set(std::nullopt); });
        });
    });
}

}  // namespace

void bringBackLayout(kesta::KestaController& controller, kesta::KestaPreferences& preferences, const std::string& id,
                     const std::function<void()>& done) {
    if (running(*controller.state))
        if (auto layout = preferences.savedLayout(id)) controller.engine().restore(*layout, std::nullopt, "asked");
    if (done) done();
}

View PanelLayoutsModule(bool enabled, std::function<void()> done, kesta::KestaController& controller,
                        kesta::KestaPreferences& preferences) {
    kesta::KestaController* c = &controller;
    kesta::KestaPreferences* p = &preferences;
    return StatefulView<std::optional<std::string>>(
        "PanelLayoutsModule", std::nullopt,
        [enabled, done, c, p](State<std::optional<std::string>> saved, const Environment&) {
            const auto& layouts = p->layouts();
            std::vector<View> header{Text("Layouts").font(Theme::sectionFont()).foregroundStyle(Theme::inkFaint()),
                                     Spacer(6)};
            if (saved())
                header.push_back(transition(Text(*saved())
                                                .font(Theme::rowDetailFont())
                                                .foregroundStyle(Theme::accentText())
                                                .lineLimit(1),
                                            Transition::opacity())
                                     .id("saved.message"));
            if (!layouts.empty()) {
                View plus = ZStack(Alignment::center(), Circle().fill(Theme::wash()),
                                   Symbol("plus", {.pointSize = 11, .weight = FontWeight::semibold})
                                       .foregroundStyle(Theme::inkSoft()))
                                .frame(22, 22)
                                .contentShape(Shape::circle());
                header.push_back(help(Button(plus, [c, saved] { save(*c, saved); },
                                             {.style = [](const ButtonConfiguration& b, const Environment&) {
                                                  return KestaPanelPressFade(b.label, b.isPressed);
                                              },
                                              .accessibilityLabel = "Save a layout"}),
                                      "Save the windows on this screen as a layout")
                                     .id("layouts.plus"));
            }
            std::vector<View> rows{HStack(HStackOptions{.spacing = 6}, std::move(header))
                                       .padding(EdgeInsets{0, 6, 0, 2})
                                       .frame({.height = 26})};
            std::string ids;
            if (layouts.empty()) {
                rows.push_back(LayoutPanelRow{.title = "Save this screen\u2019s layout",
                                              .detail = "Bring every window back in one go",
                                              .action = [c, saved] { save(*c, saved); }}
                                   .body()
                                   .id("layouts.save"));
            } else {
                for (const auto& layout : layouts) {
                    const std::string id = layout.id;
                    ids += id + ",";
                    auto stored = p->savedLayout(id);
                    rows.push_back(LayoutPanelRow{.title = layout.name,
                                                  .detail = layoutSummary(layout),
                                                  .shortcut = stored ? stored->shortcut : std::nullopt,
                                                  .picture = layout,
                                                  .action = [c, p, id, done] { bringBackLayout(*c, *p, id, done); }}
                                       .body()
                                       .id("layout." + id));
                }
            }
            View section = VStack(VStackOptions{.spacing = 0, .alignment = HAlign::leading}, std::move(rows))
                               .disabled(!enabled)
                               .opacity(enabled ? 1 : 0.45)
                               .padding(EdgeInsets{8, 10, 6, 10});
            return animation(section, house::animation(house::OrrinvelMotion::standard()),
                             ids + "|" + saved().value_or(""));
        });
}

}  // namespace ui

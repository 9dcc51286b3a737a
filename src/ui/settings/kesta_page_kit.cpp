#include "ui/settings/kesta_page_kit.h"

#include <algorithm>

#include "kit/house/environment_keys.h"
#include "platform/text.h"
#include "ui/controls/kesta_card.h"
#include "ui/controls/settings_theme.h"
#include "view/animation.h"
#include "view/controls.h"
#include "view/input.h"
#include "view/state.h"
#include "view/windows/application.h"

namespace kesta {

using namespace view;
namespace Theme = ui::KestaSettingsTheme;

namespace {

View historyButton(bool back, bool enabled, KestaSettingsRouter& router) {
    const char* name = back ? "Back" : "Forward";
    View label = Symbol(back ? "chevron.left" : "chevron.right",
                        {.pointSize = 12, .weight = FontWeight::semibold})
                     .foregroundStyle(enabled ? Theme::inkSoft() : Theme::inkMute())
                     .frame(30, 26)
                     .contentShape(Shape::capsule());
    auto* r = &router;
    View button = Button(label, [r, back] { back ? r->goBack() : r->goForward(); },
                         {.style = plainButtonStyle(), .accessibilityLabel = name})
                      .disabled(!enabled)
                      .id(name);
    return help(button, name);
}

View historyCapsule(KestaSettingsRouter& router) {
    return HStack({.spacing = 0}, historyButton(true, router.canGoBack(), router),
                  historyButton(false, router.canGoForward(), router))
        .padding(2)
        .background(ZStack(Alignment::center(), Capsule().fill(Theme::navFill()),
                           Capsule().strokeBorder(Theme::navRim(), 0.5)));
}

}  // namespace

View KestaDetailBar(std::string title, std::optional<std::string> subtitle, View trailing,
                    KestaSettingsRouter& router) {
    // Only the capsule observes the router: the texts come from the caller and are
    // rebuilt with it.
    auto* r = &router;
    std::vector<View> row{Observing("KestaHistoryButtons", {&router}, [r](const Environment&) { return historyCapsule(*r); }),
                          Text(title).font(Font::system(15, FontWeight::bold)).lineLimit(1).id("bar.title")};
    if (subtitle && !subtitle->empty())
        row.push_back(contentTransition(Text(*subtitle)
                                            .font(Font::system(11.5))
                                            .foregroundStyle(Theme::inkFaint())
                                            .lineLimit(1)
                                            .id("bar.subtitle"),
                                        *subtitle, ContentTransition::crossFade));
    row.push_back(Spacer(8));
    row.push_back(trailing);
    return HStack({.spacing = 12, .alignment = VAlign::center}, std::move(row))
        .padding(Edge::horizontal, 20)
        .frame({.height = 52, .maxWidth = infinity});
}

View KestaFoundRow(View row, std::string_view title, KestaSettingsSection section,
                   const KestaSettingsRouter& router) {
    const auto& found = router.found();
    if (!found || found->section != section || found->text.empty() ||
        !platform::text::localizedCaseInsensitiveContains(title, found->text))
        return row;
    return scrollTarget(std::move(row), found->serial);
}

View KestaColumnPage(std::string title, std::string subtitle, View content, KestaSettingsRouter& router) {
    View body = VStack({.spacing = 0, .alignment = HAlign::leading}, content)
                    .padding(EdgeInsets{.top = 6, .leading = 24, .bottom = 24, .trailing = 24})
                    .frame({.maxWidth = infinity, .alignment = Alignment::topLeading()});
    return VStack({.spacing = 0}, KestaDetailBar(std::move(title), std::move(subtitle), EmptyView(), router),
                  ScrollView({.showsIndicators = true}, body));
}

View KestaInspectorPage(std::string title, std::string subtitle, std::vector<View> content,
                        KestaInspectorPageOptions options, KestaSettingsRouter& router) {
    View body = VStack({.spacing = kInspectorStackSpacing, .alignment = HAlign::leading}, std::move(content))
                    .environment(house::moduleStackSpacing, kInspectorStackSpacing)
                    .padding(EdgeInsets{.top = 6, .leading = 24, .bottom = 24, .trailing = 24})
                    .frame({.maxWidth = infinity, .alignment = Alignment::topLeading()});
    return VStack({.spacing = 0},
                  KestaDetailBar(std::move(title), std::move(subtitle), options.trailing, router),
                  options.bar.padding(EdgeInsets{.leading = 24, .bottom = 6, .trailing = 24}),
                  ScrollView({.showsIndicators = true}, body));
}

View KestaDivider() {
    return Component("KestaDivider", 0, [](const int&, const Environment&) {
        return Rectangle().fill(Theme::hair()).frame({.height = 0.5, .maxWidth = infinity});
    });
}

View KestaRowModule(std::vector<View> rows) {
    std::vector<View> stacked;
    const bool dividers = systemMajorVersion() >= 15;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0 && dividers) stacked.push_back(KestaDivider().padding(Edge::leading, 48));
        stacked.push_back(rows[i]);
    }
    return ui::kestaCard(VStack({.spacing = 0}, std::move(stacked)).padding(Edge::horizontal, 4), 12);
}

namespace {
struct LabelProps {
    std::string title;
    std::optional<std::string> note;
    double top;
    friend bool operator==(const LabelProps&, const LabelProps&) = default;
};
}  // namespace

View KestaModuleLabel(std::string title, std::optional<std::string> note, double top) {
    return Component("KestaModuleLabel", LabelProps{std::move(title), std::move(note), top},
                     [](const LabelProps& p, const Environment& env) {
                         const double spacing = env.value(house::moduleStackSpacing);
                         std::vector<View> row{
                             Text(p.title).font(Font::system(13, FontWeight::semibold)).lineLimit(1),
                             Spacer(10)};
                         if (p.note)
                             row.push_back(Text(*p.note)
                                               .font(Font::system(12))
                                               .foregroundStyle(Theme::inkFaint())
                                               .lineLimit(1));
                         return HStack({.alignment = VAlign::firstTextBaseline}, std::move(row))
                             .padding(Edge::horizontal, 4)
                             .padding(Edge::top, std::max(p.top + 4 - spacing, 4.0))
                             .padding(Edge::bottom, std::max(7 - spacing, 0.0));
                     });
}

View KestaNote(std::string text) {
    return Component("KestaNote", text, [](const std::string& t, const Environment& env) {
        const double spacing = env.value(house::moduleStackSpacing);
        return Text(t)
            .font(Font::system(11.5))
            .foregroundStyle(Theme::inkFaint())
            .lineSpacing(2)
            .fixedSize(false, true)
            .padding(Edge::horizontal, 4)
            .padding(Edge::top, std::max(7 - spacing, 0.0))
            .frame({.maxWidth = infinity, .alignment = Alignment::leading()});
    });
}

View KestaPageHead(std::string symbol, ColorValue color, std::string title, std::string detail, View control) {
    View tile = ZStack(Alignment::center(), RoundedRectangle(9).fill(color),
                       Symbol(symbol, {.pointSize = 17, .weight = FontWeight::semibold})
                           .foregroundStyle(ColorValue(Color::white())))
                    .frame(38, 38)
                    .accessibilityHidden();
    View texts = VStack({.spacing = 2, .alignment = HAlign::leading},
                        Text(title).font(Font::system(13.5, FontWeight::semibold)).id("head.title"),
                        contentTransition(Text(detail)
                                              .font(Font::system(11.5))
                                              .foregroundStyle(Theme::inkFaint())
                                              .lineSpacing(1.5)
                                              .fixedSize(false, true)
                                              .id("head.detail"),
                                          detail))
                     .frame({.maxWidth = infinity, .alignment = Alignment::leading()});
    return ui::kestaCard(HStack({.spacing = 12, .alignment = VAlign::center}, tile, texts, control)
                             .padding(EdgeInsets{.top = 12, .leading = 14, .bottom = 12, .trailing = 14}),
                         12);
}

}  // namespace kesta

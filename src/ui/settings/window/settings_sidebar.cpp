#include "ui/settings/window/settings_sidebar.h"

#include <array>

#include "platform/text.h"
#include "ui/controls/settings_theme.h"
#include "ui/panel/marks.h"
#include "view/controls.h"
#include "view/state.h"
#include "view/windows/application.h"

namespace kesta {

using namespace view;
namespace Theme = ui::KestaSettingsTheme;

const std::vector<std::string>& sectionKeywords(KestaSettingsSection section) {
    static const auto table = [] {
        std::array<std::vector<std::string>, KestaSettingsSection::count> t;
        for (auto topic : KestaGeneralTopic::allCases()) t[KestaSettingsSection::general].emplace_back(topic.title());
        for (const char* w : {"login", "quit", "menu bar"}) t[KestaSettingsSection::general].emplace_back(w);
        t[KestaSettingsSection::shortcuts] = {"keys", "halves", "thirds", "corners", "size picker", "todo"};
        t[KestaSettingsSection::snapAreas] = {"drag", "edge", "corner", "landscape", "portrait"};
        t[KestaSettingsSection::layouts] = {"save", "restore", "display"};
        t[KestaSettingsSection::apps] = {"ignore", "exclude"};
        t[KestaSettingsSection::look] = {"moves", "animation", "preview", "gaps"};
        t[KestaSettingsSection::about] = {"version", "updates", "privacy", "licenses", "open-source", "orrinvel"};
        return t;
    }();
    return table[section];
}

std::vector<KestaSettingsSection> visibleSections(std::string_view search) {
    const std::string needle = platform::text::trimmed(search);
    std::vector<KestaSettingsSection> out;
    for (auto section : KestaSettingsSection::allCases()) {
        if (needle.empty()) {
            out.push_back(section);
            continue;
        }
        bool found = platform::text::localizedCaseInsensitiveContains(section.title(), needle);
        for (const auto& word : sectionKeywords(section))
            found = found || platform::text::localizedCaseInsensitiveContains(word, needle);
        if (found) out.push_back(section);
    }
    return out;
}

SidebarStatus sidebarStatus(const KestaState& state) {
    if (!state.isEnabled) return {"Off for now", false};
    if (!state.hasAccessibility) return {"Needs Accessibility", false};
    if (state.isLocked) return {"Screen locked", false};
    if (!state.engine.shortcutsTaken.empty()) return {"Shortcuts in use", true};
    return {"Ready", true};
}

std::string sidebarVersionText(const std::string& shortVersion) {
    std::string first;
    for (char c : shortVersion) {
        if (c == ' ') {
            if (!first.empty()) break;
            continue;
        }
        first += c;
    }
    return "Version " + (first.empty() ? shortVersion : first);
}

std::string sidebarStatusLabel(const std::string& shortVersion, const SidebarStatus& status) {
    return "Version " + shortVersion + ", " + status.text;
}

namespace {

View searchField(KestaSettingsRouter* router) {
    Binding<std::string> text{[router] { return router->search(); },
                              [router](std::string t) { router->setSearch(std::move(t)); }};
    TextFieldOptions options{.placeholder = "Search",
                             .onSubmit =
                                 [router](const std::string&) {
                                     auto sections = visibleSections(router->search());
                                     if (!sections.empty()) router->showFound(sections.front());
                                 },
                             .width = kSidebarWidth - 16 - 4 - 16 - 18,
                             .plain = true};
    return HStack({.spacing = 6},
                  Symbol("magnifyingglass", {.pointSize = 11.5, .weight = FontWeight::medium})
                      .foregroundStyle(Theme::inkFaint()),
                  TextField("settings.search", text, options).font(Font::system(12.5)).id("search"))
        .padding(Edge::horizontal, 8)
        .frame({.height = 28})
        .background(RoundedRectangle(8).fill(Theme::fieldWash()))
        .padding(Edge::horizontal, 2)
        .padding(Edge::bottom, 8);
}

// The field reads the router's search when built: the text is part of its inputs,
// so a search set from outside (history, a test) still reaches it.
struct SearchInputs {
    KestaSettingsRouter* router = nullptr;
    std::string search;
    friend bool operator==(const SearchInputs&, const SearchInputs&) = default;
};

View sidebarSearch(KestaSettingsRouter* router) {
    return Component("SidebarSearch", SearchInputs{router, router->search()},
                     [](const SearchInputs& in, const Environment&) { return searchField(in.router); });
}

View statusLine(const SidebarStatus& status, const std::string& version) {
    ColorValue dot = status.green ? ColorValue::dynamic(Color::rgb255(52, 199, 89), Color::rgb255(48, 209, 88))
                                  : Theme::inkFaint().opacity(0.5);
    View line = HStack({.spacing = 4}, Circle().fill(dot).frame(6, 6),
                       Text(sidebarVersionText(version)).font(Font::system(11.5)).foregroundStyle(Theme::inkFaint()))
                    .accessibilityElement(View::AXChildren::combine)
                    .accessibilityLabel(sidebarStatusLabel(version, status))
                    .id("sidebar.status");
    return help(line, status.text);
}

// A row as the sidebar builds it; a page switch changes two rows' selection, so the
// others keep their views. The router is part of the inputs: the row's action calls it.
struct RowInputs {
    KestaSettingsSection section;
    bool selected = false;
    KestaSettingsRouter* router = nullptr;
    friend bool operator==(const RowInputs& a, const RowInputs& b) {
        return a.section == b.section && a.selected == b.selected && a.router == b.router;
    }
};

View sectionRowBody(KestaSettingsSection section, bool selected, KestaSettingsRouter* router) {
    View tile = ZStack(Alignment::center(), RoundedRectangle(6).fill(section.tileColor()),
                       Symbol(std::string(section.symbol()), {.pointSize = 11.5, .weight = FontWeight::semibold})
                           .foregroundStyle(ColorValue(Color::white())))
                    .frame(22, 22);
    View label = HStack({.spacing = 9}, tile,
                        Text(std::string(section.title()))
                            .font(Font::system(13, selected ? FontWeight::medium : FontWeight::regular)),
                        Spacer(0))
                     .padding(Edge::horizontal, 8)
                     .frame({.height = 30})
                     .background(RoundedRectangle(8).fill(selected ? Theme::selectionWash()
                                                                   : ColorValue(Color::clear())))
                     .contentShape(Shape::rectangle());
    View row = Button(label, [router, section] { router->setSection(section); },
                      {.style = plainButtonStyle(), .accessibilityLabel = std::string(section.title())});
    if (selected) row = row.accessibilityAddTraits("selected");
    return row;
}

// The mark, the name and the status line: rebuilt when the status or version
// changes, not on every turn of the router.
struct HeaderInputs {
    SidebarStatus status;
    std::string version;
    friend bool operator==(const HeaderInputs&, const HeaderInputs&) = default;
};

View sidebarHeader(const KestaState& state) {
    return Component("SidebarHeader", HeaderInputs{sidebarStatus(state), bundleShortVersion()},
                     [](const HeaderInputs& in, const Environment&) {
                         return HStack({.spacing = 10}, ui::KestaMarkTile(32),
                                       VStack({.spacing = 0, .alignment = HAlign::leading},
                                              Text("Orrinvel Kesta").font(Font::system(13, FontWeight::bold)),
                                              statusLine(in.status, in.version)))
                             .padding(EdgeInsets{.top = 6, .leading = 8, .bottom = 10, .trailing = 8});
                     });
}

View sectionRow(KestaSettingsSection section, bool selected, KestaSettingsRouter* router) {
    return Component("SidebarRow", RowInputs{section, selected, router},
                     [](const RowInputs& in, const Environment&) {
                         return sectionRowBody(in.section, in.selected, in.router);
                     })
        .id("sidebar.row." + std::string(section.rawValue()));
}

}  // namespace

View SettingsSidebar(SettingsContext context) {
    return Observing("SettingsSidebar", {context.router, context.controller}, [context](const Environment&) {
        KestaSettingsRouter* router = context.router;
        const KestaState state = *context.controller->state;
        std::vector<View> rows{EmptyView().frame({.height = 44}), sidebarSearch(router)};
        rows.push_back(sidebarHeader(state));
        const auto sections = visibleSections(router->search());
        for (auto s : sections) rows.push_back(sectionRow(s, s == router->section(), router));
        if (sections.empty())
            rows.push_back(Text("No page has “" + router->search() + "”")
                               .font(Font::system(12))
                               .foregroundStyle(Theme::inkFaint())
                               .padding(8)
                               .id("sidebar.empty"));
        rows.push_back(Spacer(0));
        return VStack({.spacing = 0, .alignment = HAlign::leading}, std::move(rows))
            .padding(Edge::horizontal, 8)
            .background(ColorFill(Theme::sidebarBackdrop()).ignoresSafeArea())
            .ignoresSafeArea();
    });
}

}  // namespace kesta

#include "ui/settings/window/settings_root_view.h"

#include "ui/controls/settings_theme.h"
#include "ui/settings/kesta_page_kit.h"
#include "ui/settings/window/about_pages.h"
#include "ui/settings/window/general_column.h"
#include "ui/settings/window/look_pages.h"
#include "ui/settings/window/snap_areas_column.h"
#include "ui/settings/window/layout_page.h"
#include "ui/settings/window/layouts_column.h"
#include "ui/settings/window/ignored_apps_pages.h"
#include "ui/settings/window/settings_sidebar.h"
#include "ui/settings/window/shortcut_inspector.h"
#include "ui/settings/window/shortcuts_column.h"
#include "view/state.h"

namespace kesta {

using namespace view;
namespace Theme = ui::KestaSettingsTheme;

namespace {

// The sections whose pages come with their own module show their title until then.
View placeholderList(const SettingsContext& c) {
    const auto section = c.router->section();
    return KestaColumnPage(std::string(section.title()), "", EmptyView(), *c.router);
}

View placeholderPage(const SettingsContext& c) {
    const auto section = c.router->section();
    return KestaInspectorPage(std::string(section.title()), "", {}, {}, *c.router);
}

}  // namespace

View settingsDetail(SettingsContext c) {
    KestaSettingsRouter& router = *c.router;
    if (!router.isOpen()) {
        switch (router.section()) {
            case KestaSettingsSection::general: return GeneralColumn(c);
            case KestaSettingsSection::about: return AboutColumn(c);
            case KestaSettingsSection::snapAreas: return SnapAreasColumn(c);
            case KestaSettingsSection::look: return LookColumn(c);
            case KestaSettingsSection::shortcuts: return ShortcutsColumn(c);
            case KestaSettingsSection::layouts: return LayoutsColumn(c);
            case KestaSettingsSection::apps: return AppsColumn(c);
            default: return placeholderList(c);
        }
    }
    switch (router.section()) {
        case KestaSettingsSection::general: return GeneralInspector(c, router.generalTopic());
        case KestaSettingsSection::about: return AboutInspector(c, router.aboutTopic());
        case KestaSettingsSection::snapAreas: return SnapAreaInspector(c, router.snapTopic());
        case KestaSettingsSection::look: return LookInspector(c, router.lookTopic());
        case KestaSettingsSection::shortcuts: return ShortcutInspector(c, router.shortcut());
        case KestaSettingsSection::layouts: return LayoutInspector(c, router.layout());
        case KestaSettingsSection::apps: return AppInspector(c, router.app());
        default: return placeholderPage(c);
    }
}

View KestaSettingsView(SettingsContext c) {
    View detail = Observing("KestaSettingsDetail", {c.router}, [c](const Environment&) {
        return settingsDetail(c)
            .id(c.router->placeIdentifier())
            .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top()})
            .background(ColorFill(Theme::backdrop()).ignoresSafeArea())
            .ignoresSafeArea(Edge::top);
    });
    return SplitView(kSidebarWidth, SettingsSidebar(c), detail)
        .foregroundStyle(Theme::ink())
        .tint(Theme::accent())
        .frame({.minWidth = 760, .maxWidth = infinity, .minHeight = 520, .maxHeight = infinity});
}

}  // namespace kesta

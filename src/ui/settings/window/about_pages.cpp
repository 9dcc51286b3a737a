#include "ui/settings/window/about_pages.h"

#include "kit/house/environment_keys.h"
#include "kit/house/palette.h"
#include "kit/services/brand.h"
#include "platform/app_activation.h"
#include "platform/clock.h"
#include "platform/workspace.h"
#include "ui/controls/app_icon.h"
#include "ui/controls/colour_tile.h"
#include "ui/controls/kesta_card.h"
#include "ui/panel/marks.h"
#include "ui/settings/kesta_page_kit.h"
#include "ui/settings/kesta_rows.h"
#include "view/state.h"
#include "view/windows/application.h"

namespace kesta {

using namespace view;

namespace {

const ColorValue& appTileColor() {
    static const ColorValue c = house::House::dynamicColor(Color::gray(0.11), Color::gray(0.3));
    return c;
}

ColorValue topicColor(KestaAboutTopic t) {
    switch (t) {
        case KestaAboutTopic::app: return appTileColor();
        case KestaAboutTopic::updates: return ColorValue(Color::rgb255(18, 165, 148));
        case KestaAboutTopic::privacy: return ColorValue(Color::rgb255(48, 164, 108));
        case KestaAboutTopic::software: return ColorValue(Color::rgb255(224, 86, 122));
        case KestaAboutTopic::family: return ColorValue(Color::rgb255(47, 125, 225));
    }
    return {};
}

std::string topicSymbol(KestaAboutTopic t) {
    switch (t) {
        case KestaAboutTopic::app: return "info.circle.fill";
        case KestaAboutTopic::updates: return "arrow.down.circle.fill";
        case KestaAboutTopic::privacy: return "lock.shield.fill";
        case KestaAboutTopic::software: return "heart.text.square.fill";
        case KestaAboutTopic::family: return "square.stack.3d.up.fill";
    }
    return "";
}

std::string versionLine() { return "Version " + bundleShortVersion(); }

std::function<void()>& noticesOpener() {
    static std::function<void()> open;
    return open;
}

void openWeb(const std::string& path) { platform::Workspace::openURL(makerURL(path)); }

}  // namespace

void setAboutSheetParent(std::function<void()> showNotices) { noticesOpener() = std::move(showNotices); }

const std::vector<FamilyAppRecord>& familyApps() {
    static const std::vector<FamilyAppRecord> apps{
        {"Orrinvel Tessel", "app.quennorbask.tessel", "tessel", "A bar of your apps along one edge of the screen"},
        {"Orrinvel Penmar", "app.quennorbask.penmar", "penmar", "Notes and pins that wait at the top of your screen"},
        {"Orrinvel Brisa", "app.quennorbask.brisa", "brisa", "Your day at a glance, from the menu bar"},
    };
    return apps;
}

std::string aboutTopicTitle(KestaAboutTopic t) {
    switch (t) {
        case KestaAboutTopic::app: return "Orrinvel Kesta";
        case KestaAboutTopic::updates: return "Updates";
        case KestaAboutTopic::privacy: return "Privacy";
        case KestaAboutTopic::software: return "Open-source software";
        case KestaAboutTopic::family: return "More from Orrinvel";
    }
    return "";
}

std::string aboutTopicSubtitle(KestaAboutTopic t, const KestaUpdater& updater) {
    switch (t) {
        case KestaAboutTopic::app: return versionLine();
        case KestaAboutTopic::updates: return updater.updaterConfigured() ? updater.versionStatus() : versionLine();
        case KestaAboutTopic::privacy: return "Nothing is collected";
        case KestaAboutTopic::software: return "Licenses, with thanks";
        case KestaAboutTopic::family: return "Tessel, Penmar and Brisa";
    }
    return "";
}

std::string updatesHeadDetail(const KestaUpdater& updater, double now) {
    if (!updater.updaterConfigured()) return std::string("Updates come with the app from ") + kMakerHost + ".";
    if (!updater.lastChecked->has_value()) return "Not checked yet.";
    return "Checked " + relativeDateText(**updater.lastChecked, now) + ".";
}

View AboutColumn(SettingsContext c) {
    return Observing("AboutColumn", {c.router, c.updater}, [c](const Environment&) {
        std::vector<View> rows;
        for (KestaAboutTopic topic : KestaAboutTopic::allCases()) {
            KestaSettingsRouter* router = c.router;
            rows.push_back(KestaFoundRow(KestaColumnRow({.symbol = topicSymbol(topic),
                                           .color = topicColor(topic),
                                           .title = aboutTopicTitle(topic),
                                           .subtitle = aboutTopicSubtitle(topic, *c.updater),
                                           .selected = router->aboutTopic() == topic,
                                           .isOn = true,
                                           .choose = [router, topic] { router->setAboutTopic(topic); },
                                           .id = std::string(topic.rawValue())}),
                                         aboutTopicTitle(topic), KestaSettingsSection::about, *router));
        }
        View content = VStack({.spacing = 8}, KestaRowModule(std::move(rows))).padding(Edge::top, 14);
        return KestaColumnPage("About", versionLine(), content, *c.router);
    });
}

namespace {

View AboutPage(const SettingsContext& c) {
    View card = VStack({.spacing = 10}, ui::KestaMarkTile(88),
                       Text("Orrinvel Kesta").font(Font::system(18, FontWeight::bold)).tracking(-0.2),
                       Text(versionLine()).font(Font::system(12)).foregroundStyle(house::House::inkSoft()),
                       Text("Your windows, where you send them: a shortcut or a drag to an edge, and a window glides "
                            "to a half, a third, a corner or the whole screen")
                           .font(Font::system(12))
                           .foregroundStyle(house::House::inkSoft())
                           .multilineTextAlignment(TextAlignment::center)
                           .fixedSize(false, true)
                           .frame({.maxWidth = 320}),
                       KestaPillButton(kMakerHost, [] { openWeb(""); }, false, "safari")
                           .padding(Edge::top, 6)
                           .id("about.web"))
                    .frame({.maxWidth = infinity})
                    .padding(Edge::vertical, 22);
    return KestaInspectorPage("Orrinvel Kesta", versionLine(), {ui::kestaCard(card, 12)}, {}, *c.router);
}

void checkForUpdates(KestaUpdater* updater) {
    if (auto* controller = updater->controller()) {
        Application::shared().activate();
        controller->checkForUpdates();
    }
}

View UpdatesPage(const SettingsContext& c) {
    return Observing("UpdatesPage", {c.updater}, [c](const Environment&) {
        KestaUpdater* updater = c.updater;
        const auto pending = *updater->pendingVersion;
        const bool configured = updater->updaterConfigured();
        View control = EmptyView();
        if (configured)
            control = KestaPillButton(pending ? "Install…" : "Check Now", [updater] { checkForUpdates(updater); },
                                      pending.has_value())
                          .id("updates.check")
                          .disabled(!*updater->canCheck);
        std::vector<View> content{KestaPageHead(
            "arrow.down.circle.fill", ColorValue(Color::rgb255(18, 165, 148)),
            pending ? "Orrinvel Kesta " + *pending + " is ready" : "Orrinvel Kesta " + bundleShortVersion(),
            updatesHeadDetail(*updater, platform::wallTime()), control)};
        if (configured)
            content.push_back(KestaSwitchRow(
                {.symbol = "clock.arrow.circlepath",
                 .title = "Check for updates automatically",
                 .subtitle = "Once a day. An update waits here for you rather than interrupting",
                 .isOn = {[updater] { return *updater->checksAutomatically(); },
                          [updater](bool v) { updater->setChecksAutomatically(v); }}}).id("updates.auto"));
        return KestaInspectorPage("Updates", versionLine(), std::move(content), {}, *c.router)
            .environment(house::settingTint, ColorValue(Color::rgb255(18, 165, 148)));
    });
}

View PrivacyPage(const SettingsContext& c) {
    return KestaInspectorPage(
        "Privacy", "Nothing is collected",
        {KestaSettingRow({.symbol = "lock.shield",
                          .title = "Nothing is collected",
                          .subtitle = "Orrinvel Kesta works on your Mac with what macOS already knows: where your "
                                      "windows are and how big. It doesn’t record or send what you do."},
                         KestaPillButton("Privacy Policy", [] { openWeb("/privacy"); }).id("privacy.policy"))},
        {}, *c.router);
}

View SoftwarePage(const SettingsContext& c) {
    return KestaInspectorPage(
        "Open-source software", "Inside Orrinvel Kesta, with thanks",
        {KestaSettingRow({.symbol = "doc.text",
                          .title = "Open-source licenses",
                          .subtitle = "The notices for the open-source code inside Orrinvel Kesta"},
                         KestaPillButton("View", [] {
                             if (auto& open = noticesOpener()) open();
                         }).id("software.view"))},
        {}, *c.router);
}

View FamilyPage(const SettingsContext& c) {
    std::vector<View> rows;
    for (const auto& app : familyApps()) {
        const auto url = orrinvel::FamilyApp::installedURL(app.page);
        View icon = url ? ui::KestaAppIcon{app.bundleID, 34}.body()
                        : ui::ColourTile("square.stack.3d.up.fill", ColorValue(Color::rgb255(47, 125, 225)), 34, true);
        View texts = VStack({.spacing = 1, .alignment = HAlign::leading},
                            Text(app.name).font(Font::system(13, FontWeight::semibold)),
                            Text(url ? std::string("On this Mac") : app.detail)
                                .font(Font::system(12))
                                .foregroundStyle(house::House::inkSoft()))
                         .frame({.maxWidth = infinity, .alignment = Alignment::leading()});
        View button = url ? KestaPillButton("Open", [u = *url] { platform::AppActivation::openApplication(u, {}); })
                          : KestaPillButton("Learn More", [page = app.page] { openWeb("/" + page); });
        rows.push_back(ui::kestaCard(HStack({.spacing = 12}, icon, texts, button.id("family.button." + app.page))
                                         .padding(EdgeInsets{.top = 11, .leading = 12, .bottom = 11, .trailing = 14}),
                                     12)
                           .id(app.bundleID));
    }
    return KestaInspectorPage("More from Orrinvel", "Apps that make your Mac yours", std::move(rows), {}, *c.router);
}

}  // namespace

View AboutInspector(SettingsContext c, KestaAboutTopic topic) {
    switch (topic) {
        case KestaAboutTopic::app: return AboutPage(c);
        case KestaAboutTopic::updates: return UpdatesPage(c);
        case KestaAboutTopic::privacy: return PrivacyPage(c);
        case KestaAboutTopic::software: return SoftwarePage(c);
        case KestaAboutTopic::family: return FamilyPage(c);
    }
    return EmptyView();
}

}  // namespace kesta

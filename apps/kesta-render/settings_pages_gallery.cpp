#include "settings_pages_gallery.h"

#include "settings_world.h"

namespace gallery {

using namespace kesta;

namespace {

SettingsWorld& world() {
    static SettingsWorld w({.name = "pages"});
    return w;
}

template <KestaGeneralTopic::Value T>
void general(SettingsWorld& w) {
    w.router->setSection(KestaSettingsSection::general);
    w.router->setGeneralTopic(T);
}
template <KestaAboutTopic::Value T>
void about(SettingsWorld& w) {
    w.router->setSection(KestaSettingsSection::about);
    w.router->setAboutTopic(T);
}
void generalList(SettingsWorld& w) { w.router->setSection(KestaSettingsSection::general); }
void aboutList(SettingsWorld& w) { w.router->setSection(KestaSettingsSection::about); }
void searchPort(SettingsWorld& w) {
    w.router->setSection(KestaSettingsSection::general);
    w.router->setSearch("port");
}
void searchNothing(SettingsWorld& w) {
    w.router->setSection(KestaSettingsSection::general);
    w.router->setSearch("zzz");
}

constexpr SettingsPlace<SettingsWorld> kPlaces[] = {
    {"settings-general", generalList},
    {"settings-general-kesta", general<KestaGeneralTopic::kesta>},
    {"settings-general-access", general<KestaGeneralTopic::access>},
    {"settings-general-stageManager", general<KestaGeneralTopic::stageManager>},
    {"settings-general-repeats", general<KestaGeneralTopic::repeats>},
    {"settings-general-startup", general<KestaGeneralTopic::startup>},
    {"settings-general-menuBar", general<KestaGeneralTopic::menuBar>},
    {"settings-about", aboutList},
    {"settings-about-app", about<KestaAboutTopic::app>},
    {"settings-about-updates", about<KestaAboutTopic::updates>},
    {"settings-about-privacy", about<KestaAboutTopic::privacy>},
    {"settings-about-software", about<KestaAboutTopic::software>},
    {"settings-about-family", about<KestaAboutTopic::family>},
    {"settings-search-port", searchPort},
    {"settings-search-none", searchNothing},
};

}  // namespace

std::vector<Entry> settingsEntries() { return settingsPictures(world, kPlaces); }

}  // namespace gallery

#include "look_gallery.h"

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "app/kesta_controller.h"
#include "app_model/stub_engine.h"
#include "platform/defaults.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "ui/settings/window/area_pictogram.h"
#include "ui/settings/window/settings_context.h"
#include "ui/settings/window/settings_root_view.h"

namespace gallery {

using namespace kesta;
using namespace view;

namespace {

// Its own preferences on the desktop the other settings pictures use (made here when
// none is up yet), with the portrait bottom-right corner doing nothing so a page of the
// none choice is there to draw.
struct World {
    std::filesystem::path folder;
    std::unique_ptr<KestaPreferences> preferences;
    std::shared_ptr<KestaController> controller;
    std::shared_ptr<KestaSettingsRouter> router = KestaSettingsRouter::make();

    World() {
        auto desktop = platform::sim::SimDesktop::current();
        if (!desktop || desktop->simScreens().empty()) {
            desktop = platform::sim::SimDesktop::reset();
            desktop->addScreen({.name = "Built-in Display",
                                .frame = {0, 0, 1512, 982},
                                .visibleFrame = {0, 0, 1512, 944}});
            desktop->setTrusted(true);
        }
        folder = std::filesystem::temp_directory_path() /
                 ("kesta-render-look-" + std::to_string(::getpid()));
        platform::Defaults::setStoreFolder(folder);
        preferences = std::make_unique<KestaPreferences>(
            *platform::Defaults::domain("app.quennorbask.kesta.lookgallery"),
            platform::LoginItem("app.quennorbask.kesta.lookgallery", "", folder / "autostart"));
        preferences->setSnapArea(SnapAreaChoice::none(), SnapDirectional::bottomRight, true);
        preferences->setSkipKey(SnapSkipKey::option);
        preferences->setGap(8);
        controller = KestaController::make({.preferences = preferences.get()});
        controller->startController(std::make_shared<KestaStubEngine>());
        platform::RunLoop::main().runUntilIdle();
    }
    ~World() {
        controller->stop();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    SettingsContext context() { return {router.get(), controller.get(), nullptr, nullptr}; }
};

World& world() {
    static World w;
    return w;
}

View window(void (*go)(KestaSettingsRouter&)) {
    World& w = world();
    go(*w.router);
    platform::RunLoop::main().runUntilIdle();
    return KestaSettingsView(w.context());
}

void snapList(KestaSettingsRouter& r) {
    r.setSection(KestaSettingsSection::snapAreas);
}
void lookList(KestaSettingsRouter& r) {
    r.setSection(KestaSettingsSection::look);
}
void snapping(KestaSettingsRouter& r) {
    r.setSection(KestaSettingsSection::snapAreas);
    r.setSnapTopic(KestaSnapTopic::snapping());
}
template <ScreenOrientation::Value O, SnapDirectional::Value D>
void area(KestaSettingsRouter& r) {
    r.setSection(KestaSettingsSection::snapAreas);
    r.setSnapTopic(KestaSnapTopic::area(O, D));
}
template <KestaLookTopic::Value T>
void look(KestaSettingsRouter& r) {
    r.setSection(KestaSettingsSection::look);
    r.setLookTopic(T);
}

// The eight places of each orientation with their default choices, at the rows' sizes
// and four times larger.
View pictogramSheet() {
    std::vector<View> rows;
    for (ScreenOrientation o : ScreenOrientation::allCases()) {
        const bool portrait = o == ScreenOrientation::portrait;
        const double aspect = portrait ? 0.625 : 1.6;
        const SnapAreaLayout& layout = SnapAreaLayout::defaultFor(o);
        std::vector<View> small, large;
        for (SnapDirectional d : SnapDirectional::allCases()) {
            small.push_back(labelled(
                std::string(d.title()),
                AreaPictogram(d, layout.choice(d), aspect, portrait ? 20 : 34).frame(36, 34)));
            large.push_back(AreaPictogram(d, layout.choice(d), aspect, portrait ? 80 : 136));
        }
        rows.push_back(labelled(portrait ? "Portrait screens" : "Landscape screens",
                                VStack({.spacing = 14, .alignment = HAlign::leading},
                                       HStack({.spacing = 18, .alignment = VAlign::top}, small),
                                       HStack({.spacing = 14, .alignment = VAlign::top}, large))));
    }
    return backdrop(VStack({.spacing = 24, .alignment = HAlign::leading}, rows).padding(24));
}

}  // namespace

std::vector<Entry> lookEntries() {
    using O = ScreenOrientation;
    using D = SnapDirectional;
    return {
        {"settings-snapAreas", {820, 1000}, [] { return window(snapList); }},
        {"settings-snapAreas-snapping", {820, 680}, [] { return window(snapping); }},
        {"settings-snapAreas-compound",
         {820, 680},
         [] { return window(area<O::landscape, D::left>); }},
        {"settings-snapAreas-portrait",
         {820, 680},
         [] { return window(area<O::portrait, D::top>); }},
        {"settings-snapAreas-none",
         {820, 680},
         [] { return window(area<O::portrait, D::bottomRight>); }},
        {"settings-look", {820, 680}, [] { return window(lookList); }},
        {"settings-look-moves", {820, 680}, [] { return window(look<KestaLookTopic::moves>); }},
        {"settings-look-preview", {820, 680}, [] { return window(look<KestaLookTopic::preview>); }},
        {"settings-look-gaps", {820, 680}, [] { return window(look<KestaLookTopic::gaps>); }},
        {"area-pictograms", {1500, 420}, pictogramSheet},
    };
}

}  // namespace gallery

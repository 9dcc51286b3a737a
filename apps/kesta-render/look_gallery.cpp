#include "look_gallery.h"

#include "settings_world.h"
#include "ui/settings/window/area_pictogram.h"

namespace gallery {

using namespace kesta;
using namespace view;

namespace {

// Its own preferences on the desktop the other settings pictures use (made here when
// none is up yet), with the portrait bottom-right corner doing nothing so a page of the
// none choice is there to draw.
SettingsWorld& world() {
    static SettingsWorld w({.name = "look", .freshDesktop = false, .prepare = [](SettingsWorld& w) {
        w.preferences->setSnapArea(SnapAreaChoice::none(), SnapDirectional::bottomRight, true);
        w.preferences->setSkipKey(SnapSkipKey::option);
        w.preferences->setGap(8);
    }});
    return w;
}

View window(void (*go)(KestaSettingsRouter&)) {
    SettingsWorld& w = world();
    return settingsWindow(w, [&] { go(*w.router); });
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

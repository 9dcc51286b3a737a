#include "gallery.h"

#include <limits>

#include "settings_pages_gallery.h"
#include "look_gallery.h"
#include "shortcut_pages_gallery.h"
#include "scroll_gallery.h"
#include "shortcuts_gallery.h"
#include "feature_pages_gallery.h"
#include "welcome_steps_gallery.h"

#include "kit/house/controls.h"
#include "kit/house/glass.h"
#include "kit/house/palette.h"
#include "kit/house/primitives.h"
#include "brand_gallery.h"
#include "layouts_gallery.h"
#include "panel_gallery.h"
#include "settings_gallery.h"
#include "picker_gallery.h"
#include "preview_gallery.h"
#include "welcome_gallery.h"
#include "ui/controls/app_icon.h"
#include "ui/controls/key_caps.h"
#include "view/controls.h"
#include "view/state.h"
#include "view/symbols.h"

namespace gallery {

using namespace view;
using namespace house;

View caption(std::string s) {
    return Text(std::move(s))
        .font(Font::system(11, FontWeight::medium))
        .foregroundStyle(House::inkSoft());
}

void settle(ViewHost& host, const Entry& e, Appearance appearance) {
    Environment env;
    env.appearance = appearance;
    host.setEnvironment(env);
    host.setRoot(e.make());
    // What views measure in their first layout (a pinned bar's height) comes back in an update.
    host.layout(e.size);
    host.update();
    // Animations started on appearing (a mark popping in) are shown at
    // their end: a picture taken mid-way would depend on the clock.
    if (host.isAnimating()) host.advanceAnimations(std::numeric_limits<double>::infinity());
}

View labelled(std::string title, View v) {
    return VStack(VStackOptions{.spacing = 6, .alignment = HAlign::leading},
                  caption(std::move(title)), v);
}

namespace {

View houseSheet() {
    bool on = true, off = false;
    double value = 40;
    HouseSwitch switchOn{"Enabled", Binding<bool>::constant(on), 40, 24};
    HouseSwitch switchOff{"Enabled", Binding<bool>::constant(off), 40, 24};
    HouseSlider slider{"Gap", Binding<double>::constant(value), 0, 100, 20};
    HouseSlider sliderLow{"Gap", Binding<double>::constant(0), 0, 100, 20};
    auto module = [](std::string t, bool hover, bool pressed, bool lifted) {
        return labelled(std::move(t), Text("Module")
                                          .font(Font::system(13, FontWeight::semibold))
                                          .foregroundStyle(House::ink())
                                          .frame(120, 56)
                                          .background(HouseModule(Shape::roundedRectangle(14),
                                                                  hover, pressed, lifted)));
    };
    View modules =
        HStack(HStackOptions{.spacing = 16}, module("rest", false, false, false),
               module("hovering", true, false, false), module("pressed", true, true, false),
               module("lifted", false, false, true));
    View glass = labelled("HouseGlass (shadow)",
                          Text("Glass")
                              .foregroundStyle(House::ink())
                              .frame(220, 110)
                              .background(HouseGlass(Shape::roundedRectangle(22), true)));
    View glassPlain =
        labelled("HouseGlass", Text("Glass")
                                   .foregroundStyle(House::ink())
                                   .frame(160, 110)
                                   .background(HouseGlass(Shape::roundedRectangle(22), false)));
    View sys = labelled(
        "systemGlassBackground",
        systemGlassBackground(Text("System glass").foregroundStyle(House::ink()).frame(160, 80),
                              GlassClarity::regular, 26));
    View sysClear = labelled(
        "clear", systemGlassBackground(Text("Clear").foregroundStyle(House::ink()).frame(100, 80),
                                       GlassClarity::clear, 18));
    View card = labelled("cardGlass",
                         cardGlass(Text("Card").foregroundStyle(House::ink()).frame(120, 80), 26));
    View highlight =
        labelled("TopEdgeHighlight",
                 ZStack(Alignment::center(), RoundedRectangle(16).fill(House::accent()),
                        TopEdgeHighlight(Shape::roundedRectangle(16), ColorValue(Color::white())))
                     .frame(100, 60));
    View switches = labelled(
        "HouseSwitch", HStack(HStackOptions{.spacing = 12}, switchOn.body(), switchOff.body()));
    View sliders =
        labelled("HouseSlider", VStack(VStackOptions{.spacing = 10},
                                       slider.body().frame(View::FrameOptions{.width = 200}),
                                       sliderLow.body().frame(View::FrameOptions{.width = 200})));
    View caps =
        labelled("KeyCaps", HStack(HStackOptions{.spacing = 14}, ui::KeyCaps({"⌃", "⌥", "←"}, 11),
                                   ui::KeyCaps({"⌘", "⇧", "⎋", "⌫", "↩"}, 13)));
    View icons = labelled("KestaAppIcon", HStack(HStackOptions{.spacing = 10},
                                                 ui::KestaAppIcon{"org.example.none", 32}.body(),
                                                 ui::KestaAppIcon{"org.example.other", 48}.body()));
    return backdrop(
        VStack(VStackOptions{.spacing = 22, .alignment = HAlign::leading},
               HStack(HStackOptions{.spacing = 20, .alignment = VAlign::top}, glass, glassPlain,
                      sys, sysClear, card),
               modules,
               HStack(HStackOptions{.spacing = 28, .alignment = VAlign::top}, highlight, switches,
                      sliders),
               HStack(HStackOptions{.spacing = 28, .alignment = VAlign::top}, caps, icons)));
}

View paletteSheet() {
    struct Swatch {
        const char* name;
        const ColorValue& (*color)();
    };
    static const Swatch swatches[] = {
        {"accent", House::accent},
        {"ink", House::ink},
        {"inkSoft", House::inkSoft},
        {"canvas", House::canvas},
        {"dusk", House::dusk},
        {"frost", House::frost},
        {"navyDeep", House::navyDeep},
        {"navy", House::navy},
        {"frostHigh", House::frostHigh},
        {"frostLow", House::frostLow},
        {"frostMid", House::frostMid},
        {"frostPressed", House::frostPressed},
        {"frostBright", House::frostBright},
        {"liftShadow", House::liftShadow},
        {"rule", House::rule},
        {"track", House::track},
        {"hairline", House::hairline},
        {"accentShade", House::accentShade},
        {"wash", House::wash},
        {"ruleStrong", HouseWelcomePalette::ruleStrong},
        {"accentWash", HouseWelcomePalette::accentWash},
        {"green", HouseWelcomePalette::green},
        {"orange", HouseWelcomePalette::orange},
    };
    std::vector<View> cells;
    for (const auto& s : swatches)
        cells.push_back(VStack(VStackOptions{.spacing = 4},
                               RoundedRectangle(8)
                                   .fill(s.color())
                                   .overlay(RoundedRectangle(8).strokeBorder(House::hairline(), 1))
                                   .frame(64, 40),
                               caption(s.name)));
    return backdrop(Grid(GridOptions{.columns = std::vector<GridColumn>(6, GridColumn{70, 90}),
                                     .spacing = 12,
                                     .rowSpacing = 12},
                         std::move(cells)));
}

View symbolSheet() {
    std::vector<View> cells;
    for (const auto& name : symbolNames())
        cells.push_back(VStack(VStackOptions{.spacing = 3},
                               Symbol(name, {.pointSize = 22, .hierarchical = true})
                                   .foregroundStyle(House::ink())
                                   .frame(40, 30),
                               Text(name)
                                   .font(Font::system(7.5))
                                   .foregroundStyle(House::inkSoft())
                                   .lineLimit(1)
                                   .frame(View::FrameOptions{.width = 92})));
    return Grid(GridOptions{.columns = std::vector<GridColumn>(12, GridColumn{92, 92}),
                            .spacing = 4,
                            .rowSpacing = 8},
                std::move(cells))
        .padding(16)
        .background(Rectangle().fill(
            ColorValue::dynamic(Color::rgb255(250, 250, 252), Color::rgb255(28, 28, 32))));
}

View textSheet() {
    std::vector<View> rows;
    for (FontWeight w : {FontWeight::regular, FontWeight::medium, FontWeight::semibold,
                         FontWeight::bold, FontWeight::heavy})
        rows.push_back(Text(std::string(fontWeightName(w)) +
                            ": Move windows ⌃ ⌥ ⇧ ⌘ ⎋ ⌫ ↩ × · › “quoted” it’s…")
                           .font(Font::system(13.5, w)));
    rows.push_back(Text("Rounded: Shortcuts ⌃⌥←")
                       .font(Font::system(14, FontWeight::medium, FontDesign::rounded)));
    rows.push_back(Text("Monospaced: 0123456789")
                       .font(Font::system(13, FontWeight::regular, FontDesign::monospaced)));
    rows.push_back(Text("Digits 1111 / 8888").font(Font::system(13).monospacedDigit()));
    rows.push_back(Text("A very long label that is truncated at the tail when it has no room")
                       .lineLimit(1)
                       .frame(View::FrameOptions{.width = 240, .alignment = Alignment::leading()}));
    rows.push_back(Text("Wrapped text grows in height as it needs: this one takes three lines at "
                        "this width, centred.")
                       .multilineTextAlignment(TextAlignment::center)
                       .lineSpacing(3)
                       .frame(View::FrameOptions{.width = 240}));
    return VStack(VStackOptions{.spacing = 8, .alignment = HAlign::leading}, std::move(rows))
        .foregroundStyle(House::ink())
        .padding(20)
        .background(
            Rectangle().fill(ColorValue::dynamic(Color::white(), Color::rgb255(28, 28, 32))));
}

// A button style drawn in one state, reading the environment it is placed in.
View styled(ButtonStyle style, std::string title, bool pressed, bool hovering, bool enabled = true) {
    View v = StatefulView<int>("Styled", 0, [=](State<int>, const Environment& env) {
        return style({Text(title), pressed, hovering}, env);
    });
    return v.disabled(!enabled);
}

View stateRow(std::string title, ButtonStyle style, std::string label) {
    return labelled(std::move(title),
                    HStack(HStackOptions{.spacing = 14}, styled(style, label, false, false),
                           styled(style, label, false, true), styled(style, label, true, true),
                           styled(style, label, false, false, false)));
}

View controlsSheet() {
    static bool on = true, off = false;
    static std::string segment = "both", size = "m", empty, filled = "Main display";
    View pills = VStack(VStackOptions{.spacing = 14, .alignment = HAlign::leading},
                        stateRow("Pill, prominent: rest · hover · pressed · disabled",
                                 PillButtonStyle::make(true).style(), "Done"),
                        stateRow("Pill, quiet", PillButtonStyle{.prominent = false}.style(), "Reset Layouts"),
                        stateRow("Bordered", borderedButtonStyle(false), "Cancel"),
                        stateRow("Bordered, prominent", borderedButtonStyle(true), "Save"));
    View switches = labelled("Switch · HouseSwitch",
                             HStack(HStackOptions{.spacing = 12}, Switch("On", Binding<bool>::of(on)),
                                    Switch("Off", Binding<bool>::of(off)),
                                    HouseSwitchControl({"On", Binding<bool>::of(on), 40, 24}),
                                    HouseSwitchControl({"Off", Binding<bool>::of(off), 40, 24}),
                                    Switch("Disabled", Binding<bool>::of(on)).disabled()));
    View fields = labelled(
        "TextField: placeholder · text · focused",
        HStack(HStackOptions{.spacing = 12},
               TextField("a", Binding<std::string>::of(empty), {.placeholder = "Layout name"}),
               TextField("b", Binding<std::string>::of(filled), {.placeholder = "Layout name"}),
               TextField("c", Binding<std::string>::of(filled),
                         {.placeholder = "Layout name", .focus = Binding<bool>::constant(true)})));
    View segmented = labelled(
        "HouseSegmented · PopupPill",
        HStack(HStackOptions{.spacing = 16},
               HouseSegmented(Binding<std::string>::of(segment),
                              {{"left", "Left", std::string("arrow.left")}, {"both", "Both", {}},
                               {"right", "Right", std::string("arrow.right")}})
                   .frame(View::FrameOptions{.width = 320}),
               PopupPill(Binding<std::string>::of(size), {{"s", "Small"}, {"m", "Medium"}, {"l", "Large"}}, {})));
    View tiles = labelled("HouseTile",
                          HStack(HStackOptions{.spacing = 14},
                                 HouseTile("Snapping", "square.grid.2x2.fill", std::string("All displays"),
                                           Binding<bool>::of(on))
                                     .frame(View::FrameOptions{.width = 220}),
                                 HouseTile("Edge drags", "arrow.left.and.right", std::nullopt, Binding<bool>::of(off))
                                     .frame(View::FrameOptions{.width = 220})));
    return backdrop(VStack(VStackOptions{.spacing = 22, .alignment = HAlign::leading}, pills, switches, fields,
                           segmented, tiles));
}

}  // namespace

// A backdrop so translucent surfaces have something to show through.
View backdrop(View content) {
    Gradient g = Gradient::linear(
        {{ColorValue::dynamic(Color::rgb255(170, 196, 238), Color::rgb255(28, 36, 70)), 0},
         {ColorValue::dynamic(Color::rgb255(238, 206, 220), Color::rgb255(62, 32, 58)), 1}},
        {0, 0}, {1, 1});
    return content.padding(24)
        .frame(View::FrameOptions{.maxWidth = infinity, .maxHeight = infinity})
        .background(Rectangle().fill(g));
}

const std::vector<Entry>& entries() {
    static const std::vector<Entry> all = {
        {"house", {1000, 560}, houseSheet},
        {"palette", {560, 300}, paletteSheet},
        {"symbols", {1200, 900}, symbolSheet},
        {"text", {640, 360}, textSheet},
        {"panel-blocks", {900, 560}, panelBlocksSheet},
        {"pictograms", {700, 360}, pictogramSheet},
        {"scenes", {900, 620}, sceneSheet},
        {"marks", {640, 180}, marksSheet},
        {"notices", {700, 500}, noticesSheet},
        {"notices-empty", {700, 500}, noNoticesSheet},
        {"controls", {900, 720}, controlsSheet},
        {"settings-window", {900, 780}, settingsWindowSheet},
        {"desktop-picture", {1128, 640}, desktopPictureSheet},
        {"brand", {760, 440}, brandSheet},
        {"size-picker", {1120, 520}, sizePickerSheet},
        {"sidebar", {820, 560}, sidebarSheet},
        {"snap-preview", {832, 488}, snapPreviewSheet},
        {"welcome-stage", {480, 696}, welcomeStageSheet},
        {"welcome-surface", {408, 208}, welcomeSurfaceSheet},
        {"settings-guide", {516, 320}, settingsGuideSheet},
        {"panel", {1260, 1060}, panelStatesSheet},
        {"panel-more", {1260, 1060}, panelMoreStatesSheet},
        {"panel-limited", {860, 640}, panelLimitedSheet},
        {"settings-controls", {900, 520}, settingsControlsSheet},
    };
    static const std::vector<Entry> withSettings = [] {
        std::vector<Entry> e = all;
        for (auto& s : settingsEntries()) e.push_back(s);
        for (auto& s : lookEntries()) e.push_back(s);
        for (auto& s : shortcutEntries()) e.push_back(s);
        for (auto& s : shortcutPagesEntries()) e.push_back(s);
        for (auto& s : layoutsEntries()) e.push_back(s);
        for (auto& s : featurePagesEntries()) e.push_back(s);
        e.push_back({"welcome-blocks", {1000, 620}, welcomeBlocksSheet});
        for (auto& s : welcomeStepEntries()) e.push_back(s);
        for (auto& s : scrollEntries()) e.push_back(s);
        return e;
    }();
    return withSettings;
}

}  // namespace gallery

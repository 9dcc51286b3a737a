#include "welcome_gallery.h"

#include <memory>

#include "gallery.h"
#include "kit/house/palette.h"
#include "kit/house/settings_guide.h"
#include "kit/house/welcome_stage.h"
#include "kit/house/welcome_steps.h"
#include "view/controls.h"

namespace gallery {

using namespace view;
using namespace house;

namespace {

// A step made of every step view.
View sampleStep() {
    View buttons = HStack(HStackOptions{.spacing = 8},
                          Button("Back", [] {}, {.style = HouseWelcomeButtonStyle::make(false).style()}),
                          Button("Continue", [] {}, {.style = HouseWelcomeButtonStyle::make(true).style()}));
    View body = VStack(
        VStackOptions{.spacing = 12, .alignment = HAlign::leading},
        HouseStepTitle("Windows where you want them"),
        houseStepBody(Text("Send the front window to a half, a third or a corner with a shortcut, or drag it to an "
                           "edge of the screen.")),
        HouseFeatureRow(House::accent(), "Shortcuts", "Halves, thirds, fourths and corners", "keyboard"),
        HouseFeatureRow(HouseWelcomePalette::green(), "Drag to an edge", "A glass pane shows where it lands",
                        "rectangle.lefthalf.inset.filled"),
        HouseChoiceCard("hand.wave", "Glide", "Windows move on a gentle spring.", true, [] {},
                        Text("Recommended").font(Font::system(11, FontWeight::semibold))
                            .foregroundStyle(House::accent())),
        HouseChoiceCard("arrow.right.to.line", "Jump", "Windows go straight to their place.", false, [] {}),
        HStack(HStackOptions{.spacing = 10}, caption("Check marks"), HouseCheckMark(true), HouseCheckMark(false),
               caption("disabled"),
               Button("Skip", [] {}, {.style = HouseWelcomeButtonStyle::make(true).style()}).disabled()));
    return VStack(VStackOptions{.spacing = 0},
                  body.padding(EdgeInsets{44, 24, 8, 24}).frame(View::FrameOptions{.maxWidth = infinity}),
                  Spacer(), HouseStepFooter(5, 1, buttons));
}

SystemSettingsGuide& guide(bool granted) {
    static auto asking = SystemSettingsGuide::make();
    static auto done = SystemSettingsGuide::make();
    auto& g = granted ? *done : *asking;
    g.appName.set("Orrinvel Kesta");
    g.title.set("Turn on Orrinvel Kesta");
    g.detail.set("Switch it on in the list above. Not there? Drag this icon in.");
    g.grantedTitle.set("Orrinvel Kesta is on");
    g.grantedDetail.set(SystemSettingsGuide::takingYouBack);
    g.granted.set(granted);
    return g;
}

}  // namespace

View welcomeStageSheet() {
    auto stage = std::make_shared<HouseWelcomeStage>(sampleStep());
    return backdrop(stage->view().frame(432, 648));
}

View welcomeSurfaceSheet() {
    return backdrop(houseWelcomeSurface(VStack(VStackOptions{.spacing = 8, .alignment = HAlign::leading},
                                               HouseStepTitle("On the welcome surface"),
                                               houseStepBody(Text("Any view can wear the card's look.")))
                                            .padding(24)
                                            .frame(360, 160)));
}

View settingsGuideSheet() {
    return backdrop(VStack(VStackOptions{.spacing = 0}, caption("Asking"), SystemSettingsGuideView(guide(false)),
                           caption("Granted"), SystemSettingsGuideView(guide(true))));
}

}  // namespace gallery

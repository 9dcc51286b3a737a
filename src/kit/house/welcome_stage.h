#pragma once
// The welcome window's content view: an optional glass layer, the card, the
// hosted step content and an optional accessory in the top-left corner, in a
// layer with continuous rounded corners that clips them. The content keeps at
// least `heldSize`, pinned to the top and centred across, so while the window
// glides between steps of different sizes the step is moved, never squeezed.
// Also the card's look, as a view and as a modifier. Main thread only.

#include <memory>
#include <optional>

#include "view/container_view.h"
#include "view/view.h"

namespace house {

// The card: a rounded rectangle of the given radius in dusk and canvas, with the
// top-edge highlight and a thin frost border; it takes no hits.
view::View HouseWelcomeCard(double cornerRadius);
// Gives any view the ink foreground and the card's look (radius 26) around it.
view::View houseWelcomeSurface(view::View content);

class HouseWelcomeStage : public view::ContainerView {
  public:
    HouseWelcomeStage(view::View content, view::View card, std::optional<view::MaterialStyle> glassMaterial,
                      std::optional<view::View> accessory, double cornerRadius, view::Size accessorySize);
    // The card of radius 26, the popover glass, no accessory, radius 26.
    explicit HouseWelcomeStage(view::View content);

    const double cornerRadius;
    const std::shared_ptr<view::MaterialView> glass;  // null without a material
    const std::shared_ptr<view::HostingView> card;
    const std::shared_ptr<view::HostingView> content;
    const std::shared_ptr<view::HostingView> accessory;  // null without one
    const view::Size accessorySize;

    view::Size heldSize() const { return held_; }
    // Lays the stage out again.
    void setHeldSize(view::Size size);

    void layout() override { layoutStage(); }
    void resizeSubviewsWithOldSize(view::Size) override { layoutStage(); }
    void layoutStage();

  private:
    view::Size held_{0, 0};
};

}  // namespace house

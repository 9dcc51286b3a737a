#include "kit/house/welcome_stage.h"

#include <algorithm>

#include "kit/house/palette.h"
#include "kit/house/primitives.h"
#include "view/material.h"

namespace house {

using namespace view;

namespace {

View cardBack(Shape shape) {
    return ZStack(Alignment::center(), ShapeView(shape).fill(House::dusk()), ShapeView(shape).fill(House::canvas()));
}

View cardFront(Shape shape) {
    return ZStack(Alignment::center(), TopEdgeHighlight(shape, House::frostHigh()),
                  ShapeView(shape).strokeBorder(House::frost(), StrokeStyle{.lineWidth = 0.5}))
        .allowsHitTesting(false);
}

std::shared_ptr<HostingView> hosting(View v) {
    return std::make_shared<HostingView>(std::move(v));
}

}  // namespace

View HouseWelcomeCard(double r) {
    Shape shape = Shape::roundedRectangle(r);
    return ZStack(Alignment::center(), cardBack(shape), cardFront(shape)).allowsHitTesting(false);
}

View houseWelcomeSurface(View content) {
    Shape shape = Shape::roundedRectangle(26);
    return content.foregroundStyle(House::ink()).background(cardBack(shape)).overlay(cardFront(shape));
}

HouseWelcomeStage::HouseWelcomeStage(View contentView, View cardView, std::optional<MaterialStyle> glassMaterial,
                                     std::optional<View> accessoryView, double radius, Size accessorySize_)
    : ContainerView({0, 0, 432, 400}),
      cornerRadius(radius),
      glass(glassMaterial ? std::make_shared<MaterialView>(*glassMaterial, MaterialView::BlendingMode::behindWindow,
                                                           MaterialView::State::active)
                          : nullptr),
      card(hosting(cardView)),
      content(hosting(contentView)),
      accessory(accessoryView ? std::make_shared<HostingView>(*accessoryView) : nullptr),
      accessorySize(accessorySize_) {
    wantsLayer = true;
    layer = {.cornerRadius = radius, .continuousCorners = true, .masksToBounds = true};
    if (glass) addSubview(glass);
    addSubview(card);
    addSubview(content);
    if (accessory) addSubview(accessory);
    layoutStage();
}

HouseWelcomeStage::HouseWelcomeStage(View contentView)
    : HouseWelcomeStage(std::move(contentView), HouseWelcomeCard(26), Materials::popover(), std::nullopt, 26,
                        {96, 44}) {}

void HouseWelcomeStage::setHeldSize(Size size) {
    held_ = size;
    layoutStage();
}

void HouseWelcomeStage::layoutStage() {
    const Rect b = bounds();
    if (glass) glass->setFrame(b);
    card->setFrame(b);
    Size s{std::max(held_.width, b.width()), std::max(held_.height, b.height())};
    Rect c{rounded((b.width() - s.width) * 0.5), b.height() - s.height, s.width, s.height};
    if (content->frame() != c) content->setFrame(c);
    if (accessory)
        accessory->setFrame({0, b.height() - accessorySize.height, accessorySize.width, accessorySize.height});
}

}  // namespace house

#pragma once
// Glass surfaces: the glass effect on systems that have it (version 26 and later,
// as the view layer's system-version setting says) and a blurred material with a
// thin light rim on older ones. The choice is made each time a view is built.
//
// SystemGlass hosts a platform view. Here the platform views are small models
// (AdaptiveGlassView, VisualEffectView) that keep the properties the hosting code
// sets and count their writes, and draw as the matching translucent surface.

#include <memory>
#include <optional>
#include <string>

#include "view/view.h"

namespace house {

enum class GlassClarity { regular, clear };

// `content` placed on a glass surface of a continuous rounded rectangle.
view::View systemGlassBackground(view::View content, GlassClarity clarity, double cornerRadius);
// `content` on the card glass of that radius.
view::View cardGlass(view::View content, double cornerRadius);

// The hosted platform views.
class HostedView {
  public:
    virtual ~HostedView() = default;
    // Property writes so far (a write of an unchanged value is still a write).
    int writes = 0;
};

// The platform's glass effect view.
class GlassEffectView : public HostedView {
  public:
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r) { cornerRadius_ = r, ++writes; }
    int style() const { return style_; }  // 0 regular, 1 clear
    void setStyle(int s) { style_ = s, ++writes; }
    const std::optional<view::Color>& tintColor() const { return tint_; }
    void setTintColor(std::optional<view::Color> c) { tint_ = c, ++writes; }
    view::Appearance effectiveAppearance() const { return appearance_; }
    // The appearance the view draws in changed.
    virtual void viewDidChangeEffectiveAppearance(view::Appearance a) { appearance_ = a; }

  private:
    double cornerRadius_ = 0;
    int style_ = 0;
    std::optional<view::Color> tint_;
    view::Appearance appearance_ = view::Appearance::light;
};

// Glass that darkens itself in a dark appearance while it dims (clear glass).
class AdaptiveGlassView : public GlassEffectView {
  public:
    bool dimsInDarkMode = false;
    void viewDidChangeEffectiveAppearance(view::Appearance a) override;
    // Sets the tint that the appearance and `dimsInDarkMode` call for, if it differs.
    void refreshTint();
};

// A layer with the properties the hosting code sets.
struct Layer {
    double cornerRadius = 0;
    std::string cornerCurve = "circular";
    bool masksToBounds = false;
    int writes = 0;
};

// The platform's blurred-material view (older systems).
class VisualEffectView : public HostedView {
  public:
    int material = 0;
    int blendingMode = 0;
    int state = 0;
    std::unique_ptr<Layer> layer;  // present once layer-backed
    void setWantsLayer(bool wants) {
        if (wants && !layer) layer = std::make_unique<Layer>();
        ++writes;
    }
};

struct SystemGlass {
    double cornerRadius = 0;
    GlassClarity clarity = GlassClarity::regular;

    // Made once, when first shown.
    std::unique_ptr<HostedView> make() const;
    // Applied after make and whenever the fields change.
    void update(HostedView& view) const;
    // What the hosted view draws, in a rounded rectangle of the radius.
    static view::View draw(const HostedView& view);
};

}  // namespace house

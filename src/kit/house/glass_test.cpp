// Glass surfaces on both system branches: materials, rims, tints, and the hosted
// glass views' updates.
#include <gtest/gtest.h>

#include "kit/house/glass.h"
#include "platform/test_support.h"
#include "view/host.h"
#include "view/test_support.h"

namespace house {
namespace {

using namespace view;
using testing_support::pixelAt;

// Runs a test body on one system version and restores the default after it.
class Version {
  public:
    explicit Version(int major) { setSystemMajorVersion(major); }
    ~Version() { setSystemMajorVersion(15); }
};

std::vector<DisplayOp> opsOf(View v, Size size = {100, 60}) {
    ViewHost host;
    host.setRoot(std::move(v));
    host.layout(size);
    return host.displayList().ops();
}

const op::Material* material(const std::vector<DisplayOp>& ops) {
    for (const auto& o : ops)
        if (const auto* m = std::get_if<op::Material>(&o)) return m;
    return nullptr;
}
const op::Stroke* stroke(const std::vector<DisplayOp>& ops) {
    for (const auto& o : ops)
        if (const auto* s = std::get_if<op::Stroke>(&o)) return s;
    return nullptr;
}

View panel(GlassClarity clarity) {
    return systemGlassBackground(ColorFill(Color::clear()).frame(100, 60), clarity, 26);
}

TEST(SystemGlassBackground, OlderSystemsUseMaterialsWithAThinWhiteRim) {
    Version v(15);
    for (auto [clarity, name] :
         {std::pair{GlassClarity::regular, "thin"}, std::pair{GlassClarity::clear, "ultraThin"}}) {
        SCOPED_TRACE(name);
        auto ops = opsOf(panel(clarity));
        ASSERT_NE(material(ops), nullptr);
        EXPECT_EQ(material(ops)->style.name, name);
        const op::Stroke* rim = stroke(ops);
        ASSERT_NE(rim, nullptr);
        EXPECT_EQ(rim->style.lineWidth, 1);
        EXPECT_EQ(std::get<ColorValue>(rim->paint), ColorValue(Color::white(0.18)));
        // Inside its edge: the outline shrunk by half the line width.
        EXPECT_NEAR(rim->path.boundingBox().minY(), 0.5, 1e-9);
    }
}

TEST(SystemGlassBackground, TheRimAddsItsAlphaAtTheEdgeOnly) {
    Version v(15);
    platform::testing_support::TemporaryFolder dir;
    ViewHost host;
    host.setRoot(panel(GlassClarity::regular));
    ASSERT_TRUE(host.writePNG(dir.path() / "glass.png", {100, 60}, 2));
    CairoSurface s(cairo_image_surface_create_from_png((dir.path() / "glass.png").c_str()));
    ASSERT_EQ(cairo_surface_status(s.get()), CAIRO_STATUS_SUCCESS);
    double material = 0.58, rim = 0.18;
    EXPECT_NEAR(pixelAt(s.get(), 100, 0).a, std::lround(255 * (material + rim * (1 - material))),
                3);
    EXPECT_NEAR(pixelAt(s.get(), 100, 1).a, std::lround(255 * (material + rim * (1 - material))),
                3);
    EXPECT_NEAR(pixelAt(s.get(), 100, 4).a, std::lround(255 * material), 2);
}

TEST(SystemGlassBackground, NewerSystemsUseTheGlassEffect) {
    Version v(26);
    for (auto [clarity, name] :
         {std::pair{GlassClarity::regular, "regular"}, std::pair{GlassClarity::clear, "clear"}}) {
        auto ops = opsOf(panel(clarity));
        ASSERT_NE(material(ops), nullptr);
        EXPECT_EQ(material(ops)->style.name, "glass");
        EXPECT_EQ(material(ops)->style.clarity, name);
        EXPECT_FALSE(material(ops)->style.tint);
        EXPECT_EQ(stroke(ops), nullptr);
    }
}

TEST(CardGlass, RimAndTintFollowTheAppearance) {
    {
        Version v(15);
        auto ops = opsOf(cardGlass(EmptyView().frame(100, 60), 26));
        EXPECT_EQ(material(ops)->style.name, "regular");
        ColorValue rim = std::get<ColorValue>(stroke(ops)->paint);
        EXPECT_EQ(rim.resolve(Appearance::light), Color::white(0.4));
        EXPECT_EQ(rim.resolve(Appearance::dark), Color::white(0.12));
    }
    {
        Version v(26);
        auto ops = opsOf(cardGlass(EmptyView().frame(100, 60), 26));
        ASSERT_TRUE(material(ops)->style.tint);
        EXPECT_EQ(material(ops)->style.tint->resolve(Appearance::light), Color::white(0.62));
        EXPECT_EQ(material(ops)->style.tint->resolve(Appearance::dark), Color::black(0.32));
        EXPECT_EQ(stroke(ops), nullptr);
    }
}

TEST(SystemGlassView, OlderSystemsHostALayerBackedHUDMaterial) {
    Version v(15);
    SystemGlass glass{18, GlassClarity::regular};
    auto hosted = glass.make();
    auto* effect = dynamic_cast<VisualEffectView*>(hosted.get());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->material, 13);
    EXPECT_EQ(effect->blendingMode, 0);
    EXPECT_EQ(effect->state, 1);
    ASSERT_TRUE(effect->layer);
    glass.update(*hosted);
    EXPECT_EQ(effect->layer->cornerRadius, 18);
    EXPECT_EQ(effect->layer->cornerCurve, "continuous");
    EXPECT_TRUE(effect->layer->masksToBounds);
    int writes = effect->layer->writes;
    glass.update(*hosted);
    EXPECT_EQ(effect->layer->writes, writes);
    // With an unchanged radius, masking turned off by someone else is turned back on.
    effect->layer->masksToBounds = false;
    glass.update(*hosted);
    EXPECT_TRUE(effect->layer->masksToBounds);
    EXPECT_EQ(effect->layer->writes, writes + 1);
}

TEST(SystemGlassView, ClearGlassDimsInTheDarkAppearanceOnly) {
    Version v(26);
    SystemGlass clear{17, GlassClarity::clear};
    auto hosted = clear.make();
    auto* adaptive = dynamic_cast<AdaptiveGlassView*>(hosted.get());
    ASSERT_NE(adaptive, nullptr);
    EXPECT_FALSE(adaptive->dimsInDarkMode);
    clear.update(*hosted);
    EXPECT_EQ(adaptive->cornerRadius(), 17);
    EXPECT_EQ(adaptive->style(), 1);
    EXPECT_TRUE(adaptive->dimsInDarkMode);
    EXPECT_FALSE(adaptive->tintColor());
    adaptive->viewDidChangeEffectiveAppearance(Appearance::dark);
    EXPECT_EQ(adaptive->tintColor(), Color::gray(0.04, 0.42));
    adaptive->viewDidChangeEffectiveAppearance(Appearance::light);
    EXPECT_FALSE(adaptive->tintColor());
    // Back to dark, then to regular glass: style regular and no tint.
    adaptive->viewDidChangeEffectiveAppearance(Appearance::darkHighContrast);
    EXPECT_TRUE(adaptive->tintColor());
    SystemGlass regular{17, GlassClarity::regular};
    regular.update(*hosted);
    EXPECT_EQ(adaptive->style(), 0);
    EXPECT_FALSE(adaptive->tintColor());
    int writes = adaptive->writes;
    regular.update(*hosted);
    EXPECT_EQ(adaptive->writes, writes);
    // Regular glass is never tinted.
    adaptive->viewDidChangeEffectiveAppearance(Appearance::dark);
    EXPECT_FALSE(adaptive->tintColor());
}

TEST(SystemGlassView, DrawsWhatTheHostedViewHolds) {
    Version v(26);
    SystemGlass glass{17, GlassClarity::clear};
    auto hosted = glass.make();
    glass.update(*hosted);
    dynamic_cast<AdaptiveGlassView&>(*hosted).viewDidChangeEffectiveAppearance(Appearance::dark);
    auto ops = opsOf(SystemGlass::draw(*hosted).frame(60, 40), {60, 40});
    ASSERT_NE(material(ops), nullptr);
    EXPECT_EQ(material(ops)->style.clarity, "clear");
    ASSERT_TRUE(material(ops)->style.tint);
    EXPECT_EQ(material(ops)->style.tint->resolve(Appearance::light), Color::gray(0.04, 0.42));
}

}  // namespace
}  // namespace house

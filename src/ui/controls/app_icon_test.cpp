// Applications by bundle identifier on the simulated desktop with fixture bundles:
// names, icons, the process-long caches and the icon's frame.
#include "ui/controls/app_icon.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "platform/outside_places_test_support.h"
#include "platform/sim/sim_desktop.h"
#include "platform/test_support.h"
#include "view/host.h"
#include "view/test_support.h"

namespace ui {
namespace {

using namespace view;
namespace fs = std::filesystem;

class AppIconTest : public ::testing::Test {
  protected:
    void SetUp() override {
        desktop_ = platform::sim::SimDesktop::reset();
        KestaAppIcon::resetCaches();
    }
    void TearDown() override { KestaAppIcon::resetCaches(); }

    // An application folder with an information file of these entries (raw XML values).
    fs::path makeBundle(const std::string& folder, const std::string& entries) {
        fs::path app = dir_.path() / folder;
        fs::create_directories(app / "Contents" / "Resources");
        std::ofstream(app / "Contents" / "Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            << entries << "</dict></plist>\n";
        return app;
    }
    void install(const std::string& id, const fs::path& app) {
        std::string url = "file://";
        for (char c : app.string()) url += c == ' ' ? std::string("%20") : std::string(1, c);
        desktop_->installApplication(id, url + "/");
    }

    std::shared_ptr<platform::sim::SimDesktop> desktop_;
    platform::testing_support::TemporaryFolder dir_;
};

TEST_F(AppIconTest, NamesComeFromTheDisplayNameThenTheBundleNameThenTheFolder) {
    struct Case {
        const char* id;
        const char* folder;
        const char* entries;
        const char* name;
    };
    const Case cases[] = {
        {"org.example.both", "Both.app",
         "<key>CFBundleDisplayName</key><string>Shown</string><key>CFBundleName</key><string>Plain</string>",
         "Shown"},
        {"org.example.plain", "Plain.app", "<key>CFBundleName</key><string>Plain Name</string>",
         "Plain Name"},
        {"org.example.empty", "Empty.app", "<key>CFBundleDisplayName</key><string></string>", ""},
        // Not strings, or missing: the folder's shown name less only a trailing ".app".
        {"org.example.number", "Web.apps Tool.app", "<key>CFBundleDisplayName</key><integer>3</integer>",
         "Web.apps Tool"},
        {"org.example.none", "No Entries.app", "", "No Entries"},
        {"org.example.folder", "Folder", "", "Folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        install(c.id, makeBundle(c.folder, c.entries));
        EXPECT_EQ(KestaAppIcon::appName(c.id), c.name);
        EXPECT_TRUE(KestaAppIcon::isInstalled(c.id));
    }
    // A folder without any information file.
    fs::create_directories(dir_.path() / "Bare.app");
    install("org.example.bare", dir_.path() / "Bare.app");
    EXPECT_EQ(KestaAppIcon::appName("org.example.bare"), "Bare");
}

TEST(ApplicationFallbackName, RemovesOnlyATrailingDotApp) {
    const std::pair<const char*, const char*> cases[] = {
        {"Tool.app", "Tool"}, {"Web.apps Tool.app", "Web.apps Tool"}, {"My.app.app", "My.app"},
        {"Tool", "Tool"},     {".app", ""},                           {"Tool.App", "Tool.App"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(applicationFallbackName(in), out) << in;
}

TEST_F(AppIconTest, AnUnknownIdentifierKeepsItsFirstAnswerUntilTheProcessEnds) {
    const std::string id = "org.example.later";
    EXPECT_FALSE(KestaAppIcon::isInstalled(id));
    EXPECT_EQ(KestaAppIcon::appName(id), id);
    EXPECT_EQ(KestaAppIcon::icon(id), genericApplicationIcon());

    install(id, makeBundle("Later.app", "<key>CFBundleName</key><string>Later</string>"));
    EXPECT_TRUE(KestaAppIcon::isInstalled(id));  // asked afresh
    EXPECT_EQ(KestaAppIcon::appName(id), id);    // cached
    EXPECT_EQ(KestaAppIcon::icon(id), genericApplicationIcon());
}

TEST_F(AppIconTest, LongListsCostOneLookupPerIdentifier) {
    for (int i = 0; i < 20; ++i)
        install("org.example.app" + std::to_string(i),
                makeBundle("App " + std::to_string(i) + ".app", ""));
    std::vector<View> rows;
    for (int row = 0; row < 200; ++row) {
        std::string id = "org.example.app" + std::to_string(row % 20);
        rows.push_back(HStack(HStackOptions{}, KestaAppIcon{id, 16}.body(), Text(KestaAppIcon::appName(id))));
    }
    ViewHost host;
    host.setRoot(VStack(VStackOptions{}, std::move(rows)));
    host.layout({300, 4000});
    EXPECT_EQ(KestaAppIcon::lookups().icons, 20);
    EXPECT_EQ(KestaAppIcon::lookups().names, 20);
    EXPECT_EQ(KestaAppIcon::appName("org.example.app7"), "App 7");
}

// Another application's icon file is read within the caps of another program's file:
// a small picture is its icon; what would take gigabytes is never decoded or read, and
// nothing in the file's place is waited on or changed.
TEST_F(AppIconTest, ABundlesIconFileAboveItsCapsGivesTheGenericIcon) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::optional<Size> pixels;  // none: the generic icon
    };
    const auto picture = [](const fs::path& file, int side) {
        CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side));
        ASSERT_EQ(cairo_surface_write_to_png(s.get(), file.c_str()), CAIRO_STATUS_SUCCESS);
    };
    const Case cases[] = {
        {"a picture of 12 pixels", [&](const fs::path& p) { picture(p, 12); }, Size{12, 12}},
        // 48 KB on disk, 1.6 GB once decoded.
        {"20000 × 20000 pixels",
         [](const fs::path& p) {
             fs::copy_file(fs::path(KESTA_VIEW_TESTDATA) / "black-20000x20000.png", p);
         },
         std::nullopt},
        {"a picture, then a gigabyte",
         [&](const fs::path& p) {
             picture(p, 12);
             fs::resize_file(p, std::uintmax_t(1) << 30);
         },
         std::nullopt},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    for (const auto& place : platform::testing_support::hostilePlaces())
        all.push_back({place.name, place.make, std::nullopt});
    int n = 0;
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        const std::string id = "org.example.icon" + std::to_string(++n);
        const fs::path app = makeBundle("Icon " + std::to_string(n) + ".app", "");
        const fs::path file = app / "Contents" / "Resources" / "AppIcon.png";
        c.make(file);
        const auto before = platform::testing_support::placeState(file);
        install(id, app);
        const BitmapRef icon = KestaAppIcon::icon(id);
        if (c.pixels)
            EXPECT_EQ(icon->pixelSize(), *c.pixels);
        else
            EXPECT_EQ(icon, genericApplicationIcon());
        EXPECT_EQ(platform::testing_support::placeState(file), before);
    }
}

TEST_F(AppIconTest, TheIconReachesPastItsFrameAndIsHidden) {
    ViewHost host;
    host.setRoot(KestaAppIcon{"org.example.NotInstalled", 40}.body().id("icon"));
    host.layout({100, 100});
    EXPECT_EQ(testing_support::frameOf(host, "icon"), (Rect{30, 30, 40, 40}));
    auto images = host.findAll("Image");
    ASSERT_EQ(images.size(), 1u);
    testing_support::expectRectNear(images[0]->frame, {27, 27, 46, 46});
    EXPECT_EQ(host.accessibilityDump(), "");
}

}  // namespace
}  // namespace ui

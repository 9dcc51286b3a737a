#include "platform/bundle.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "platform/log.h"
#include "platform/outside_places_test_support.h"
#include "platform/test_support.h"

namespace platform {
namespace {

using testing_support::TemporaryFolder;

class BundleTest : public testing::Test {
  protected:
    // Makes <temp>/<name>/Contents/MacOS/<executables...> with `info` as Info.plist
    // (none: no Info.plist) and returns the path of the first executable.
    std::filesystem::path makeBundle(const std::string& name, std::optional<std::string> info,
                                     bool resources, std::vector<std::string> executables) {
        const auto contents = temp_.path() / name / "Contents";
        std::filesystem::create_directories(contents / "MacOS");
        if (resources) std::filesystem::create_directories(contents / "Resources");
        if (info) std::ofstream(contents / "Info.plist") << *info;
        for (const auto& exe : executables) {
            const auto path = contents / "MacOS" / exe;
            std::ofstream(path) << "#!/bin/sh\n";
            ::chmod(path.c_str(), 0755);
        }
        return contents / "MacOS" / executables.front();
    }

    TemporaryFolder temp_;
};

TEST_F(BundleTest, ApplicationBundleGivesItsInformation) {
    const PlistValue::Dictionary info = {
        {"CFBundleIdentifier", PlistValue::string("app.quennorbask.kesta")},
        {"CFBundleShortVersionString", PlistValue::string("2.3")},
        {"CFBundleVersion", PlistValue::string("230")},
        {"feed", PlistValue::string("https://example.invalid/appcast.xml")},
    };
    const auto exe =
        makeBundle("OrrinvelKesta.app", toXMLPropertyList(PlistValue::dictionary(info)), true,
                   {"orrinvel-kesta", "kesta-defaults"});
    const Bundle b = Bundle::forExecutable(exe);
    EXPECT_TRUE(b.isApplicationBundle());
    EXPECT_EQ(b.bundlePath(), temp_.path() / "OrrinvelKesta.app");
    EXPECT_EQ(b.pathExtension(), "app");
    EXPECT_EQ(b.bundleIdentifier(), "app.quennorbask.kesta");
    EXPECT_EQ(b.shortVersionString(), "2.3");
    EXPECT_EQ(b.version(), "230");
    EXPECT_EQ(b.objectForInfoDictionaryKey("feed"), info.at("feed"));
    EXPECT_EQ(b.objectForInfoDictionaryKey("publicKey"), std::nullopt);
    EXPECT_EQ(b.infoDictionary(), info);
    EXPECT_EQ(b.resourcesPath(), b.bundlePath() / "Contents" / "Resources");
    EXPECT_EQ(b.pathForAuxiliaryExecutable("kesta-defaults"), exe.parent_path() / "kesta-defaults");
    EXPECT_EQ(b.pathForAuxiliaryExecutable("missing"), std::nullopt);
    EXPECT_EQ(b.pathForAuxiliaryExecutable("../MacOS/kesta-defaults"), std::nullopt);
}

TEST_F(BundleTest, MissingOrUnreadableEntriesReadAsNone) {
    Logger::setSink([](const LogRecord&) {});
    struct Case {
        const char* label;
        std::optional<std::string> info;
        bool resources;
        bool applicationBundle;
    };
    const std::vector<Case> cases = {
        {"identifier of the wrong kind, no versions",
         toXMLPropertyList(
             PlistValue::dictionary({{"CFBundleIdentifier", PlistValue::integer(7)},
                                     {"CFBundleVersion", PlistValue::boolean(true)}})),
         false, true},
        {"information that is no property list", "<plist><dict><key>", true, true},
        {"no information file", std::nullopt, true, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto exe =
            makeBundle("B" + std::to_string(n++) + ".app", c.info, c.resources, {"prog"});
        const Bundle b = Bundle::forExecutable(exe);
        EXPECT_EQ(b.isApplicationBundle(), c.applicationBundle);
        EXPECT_EQ(b.bundleIdentifier(), std::nullopt);
        EXPECT_EQ(b.shortVersionString(), std::nullopt);
        EXPECT_EQ(b.version(), std::nullopt);
        if (!c.resources || !c.applicationBundle) {
            EXPECT_EQ(b.resourcesPath(), std::nullopt);
        }
    }
    Logger::setSink(nullptr);
}

TEST_F(BundleTest, AHostileThingInPlaceOfTheInformationFileGivesNoInformation) {
    Logger::setSink([](const LogRecord&) {});
    int n = 0;
    for (const auto& place : testing_support::hostilePlaces()) {
        SCOPED_TRACE(place.name);
        const auto exe = makeBundle("H" + std::to_string(n++) + ".app", std::nullopt, true, {"p"});
        const auto app = exe.parent_path().parent_path().parent_path();
        const auto info = app / "Contents" / "Info.plist";
        place.make(info);
        const auto before = testing_support::placeState(info);
        EXPECT_EQ(Bundle::atPath(app), std::nullopt);
        EXPECT_TRUE(Bundle::forExecutable(exe).infoDictionary().empty());
        EXPECT_EQ(testing_support::placeState(info), before);
    }
    Logger::setSink(nullptr);
}

TEST_F(BundleTest, BareExecutableHasNoBundleInformation) {
    const auto exe = temp_.path() / "bin" / "orrinvel-kesta";
    std::filesystem::create_directories(exe.parent_path());
    std::ofstream(exe) << "";
    const Bundle b = Bundle::forExecutable(exe);
    EXPECT_FALSE(b.isApplicationBundle());
    EXPECT_EQ(b.bundlePath(), temp_.path() / "bin");
    EXPECT_EQ(b.pathExtension(), "");
    EXPECT_EQ(b.bundleIdentifier(), std::nullopt);
    EXPECT_TRUE(b.infoDictionary().empty());
    EXPECT_EQ(b.resourcesPath(), std::nullopt);
    EXPECT_EQ(b.pathForAuxiliaryExecutable("kesta-defaults"), std::nullopt);
    // The test program itself runs outside a bundle.
    EXPECT_EQ(Bundle::main().bundleIdentifier(), std::nullopt);
    EXPECT_EQ(Bundle::main().executablePath().filename(), "kesta_platform_tests");
}

}  // namespace
}  // namespace platform

#include "platform/x11/x11_screens.h"

#include <gtest/gtest.h>

namespace platform::x11 {

std::ostream& operator<<(std::ostream& os, const PixelRect& r) {
    return os << r.x << "," << r.y << " " << r.width << "x" << r.height;
}

namespace {

TEST(X11ScreensTest, StrutsTakeRoomOnlyFromTheMonitorTheirBandEndsIn) {
    // Two 1280×900 monitors side by side over a 2560×900 root.
    const PixelRect left{0, 0, 1280, 900}, right{1280, 0, 1280, 900};
    struct Case {
        const char* name;
        std::vector<Strut> struts;
        std::optional<PixelRect> workArea;
        PixelRect expectLeft, expectRight;
    };
    const std::vector<Case> cases = {
        {"none", {}, std::nullopt, left, right},
        {"a top panel over the left monitor only",
         {{0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 1279, 0}},
         std::nullopt,
         {0, 30, 1280, 870},
         right},
        {"a bottom panel across both",
         {{0, 0, 0, 48, 0, 0, 0, 0, 0, 0, 0, 2559}},
         std::nullopt,
         {0, 0, 1280, 852},
         {1280, 0, 1280, 852}},
        {"a panel on the inner edge, at the right monitor's left",
         {{1320, 0, 0, 0, 0, 899, 0, 0, 0, 0, 0, 0}},
         std::nullopt,
         left,
         {1320, 0, 1240, 900}},
        {"a panel on the inner edge, at the left monitor's right",
         {{0, 1320, 0, 0, 0, 0, 0, 899, 0, 0, 0, 0}},
         std::nullopt,
         {0, 0, 1240, 900},
         right},
        {"a plain strut covers its whole edge",
         {Strut::whole(0, 0, 24, 0, 2560, 900)},
         std::nullopt,
         {0, 24, 1280, 876},
         {1280, 24, 1280, 876}},
        {"a work area spanning both says nothing of either",
         {},
         PixelRect{0, 24, 2560, 876},
         left,
         right},
        {"a work area inside one monitor narrows it",
         {},
         PixelRect{0, 24, 1280, 876},
         {0, 24, 1280, 876},
         right},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(visibleFrameOf(left, c.workArea, c.struts, 2560, 900), c.expectLeft);
        EXPECT_EQ(visibleFrameOf(right, c.workArea, c.struts, 2560, 900), c.expectRight);
    }
}

TEST(X11ScreensTest, CoordinatesTurnAboutThePrimaryMonitor) {
    // Primary on the right, a second monitor to its left and taller.
    const PixelRect primary{1920, 180, 1920, 1080};
    const PixelRect other{0, 0, 1920, 1260};
    EXPECT_EQ(screenRectFromPixels(primary, primary, 1), Rect(0, 0, 1920, 1080));
    EXPECT_EQ(screenRectFromPixels(other, primary, 1), Rect(-1920, 0, 1920, 1260));
    EXPECT_EQ(windowRectFromPixels(PixelRect{1920, 180, 960, 1080}, primary, 1),
              Rect(0, 0, 960, 1080));
    EXPECT_EQ(windowRectFromPixels(PixelRect{100, 0, 200, 100}, primary, 2),
              Rect(-910, -90, 100, 50));
    const Rect back = windowRectFromPixels(PixelRect{100, 0, 200, 100}, primary, 2);
    EXPECT_EQ(pixelsFromWindowRect(back, primary, 2), (PixelRect{100, 0, 200, 100}));
}

std::string fromHex(std::string_view hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return out;
}

TEST(X11ScreensTest, EdidBlocksOfRealMonitorsNameThemAndGiveAStableId) {
    // Base blocks as two monitors sent them.
    struct Case {
        const char* hex;
        EdidIdentity expect;
    };
    const std::vector<Case> cases = {
        {"00FFFFFFFFFFFF0010ACDC425538323016210103803C2278EA62A5AD5046AB240E5054A54B00714F8180A940D"
         "1"
         "C081C0A9C001010101565E00A0A0A029503020350055502100001A000000FF00434E3037334B300A20202020"
         "20000000FC0044454C4C20553237323444450A000000FD0030781EB23C000A20202020202001ED",
         {"DEL", 0x42DC, 808597589, "CN073K0", "DELL U2724DE"}},
        {"00ffffffffffff005a632ede010101010b1c010380341d782e2cc5a45650a1280f5054bfef80b300a940a9c0"
         "95009040818081408100023a801871382d40582c450009252100001e000000ff005456543138313141313831"
         "300a000000fd00324b0f5213000a202020202020000000fc0056583234353220536572696573014d",
         {"VSC", 0xDE2E, 0x01010101, "TVT1811A1810", "VX2452 Series"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expect.name);
        auto id = parseEdid(fromHex(c.hex));
        ASSERT_TRUE(id);
        EXPECT_EQ(id->vendor, c.expect.vendor);
        EXPECT_EQ(id->product, c.expect.product);
        EXPECT_EQ(id->serial, c.expect.serial);
        EXPECT_EQ(id->serialText, c.expect.serialText);
        EXPECT_EQ(id->name, c.expect.name);
        EXPECT_EQ(uuidForEdid(*id), uuidForEdid(*parseEdid(fromHex(c.hex))));
        EXPECT_EQ(uuidForEdid(*id).size(), 36u);
    }
    EXPECT_NE(uuidForEdid(*parseEdid(fromHex(cases[0].hex))),
              uuidForEdid(*parseEdid(fromHex(cases[1].hex))));
}

TEST(X11ScreensTest, OnlyARealEdidHeaderIsRead) {
    EXPECT_FALSE(parseEdid(""));
    EXPECT_FALSE(parseEdid(std::string(128, '\0')));
    EXPECT_FALSE(parseEdid(std::string(20, '\xff')));
}

}  // namespace
}  // namespace platform::x11

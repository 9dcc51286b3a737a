// Licence notices: which files are read, their order and trimming, the sheet's
// content, and one sheet per window that its three ways of closing end.
#include "ui/panel/notices.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "platform/test_support.h"
#include "view/windows/application.h"
#include "view/windows/sheet.h"
#include "view/host.h"
#include "view/test_support.h"

namespace ui {
namespace {

using namespace view;
namespace fs = std::filesystem;

void write(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

class NoticesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = dir_.path() / "Acknowledgements";
        fs::create_directories(folder_);
        write(folder_ / (std::string(updateFrameworkNoticeName) + ".txt"), "Update notice\n");
        write(folder_ / "Zeta.txt", "  Zeta notice\n\n");
        write(folder_ / "WindowGeometry.txt", "\n\tGeometry notice\r\n");
        write(folder_ / "alpha.txt", "alpha notice\u00a0\n");
        write(folder_ / "blank.txt", "\n\n\n");
        write(folder_ / "bad.txt", "caf\xe9\n");  // Latin-1, not UTF-8
        write(folder_ / "notes.TXT", "upper-case extension");
        write(folder_ / "README.md", "not a notice");
        fs::create_directories(folder_ / "folder.txt");
    }
    platform::testing_support::TemporaryFolder dir_;
    fs::path folder_;
};

TEST_F(NoticesTest, ReadsTheTextFilesInRankThenNameOrder) {
    const std::vector<Notice> expected = {
        {"WindowGeometry", "Geometry notice"},
        {std::string(updateFrameworkNoticeName), "Update notice"},
        {"Zeta", "Zeta notice"},
        {"alpha", "alpha notice"},
        {"blank", ""},
    };
    EXPECT_EQ(loadNotices(folder_), expected);
}

TEST_F(NoticesTest, NoFolderOrOneThatCannotBeListedGivesNone) {
    EXPECT_TRUE(loadNotices(std::nullopt).empty());
    EXPECT_TRUE(loadNotices(dir_.path() / "missing").empty());
    EXPECT_TRUE(loadNotices(folder_ / "Zeta.txt").empty());  // a file, not a folder
    // A bundle without resources has no folder.
    EXPECT_EQ(acknowledgementsFolder(platform::Bundle::forExecutable(dir_.path() / "tool")),
              std::nullopt);
}

TEST(NoticeRank, ExactNamesOnly) {
    const std::pair<const char*, int> cases[] = {
        {"WindowGeometry", 0}, {"libssl-dev", 1}, {"windowgeometry", 2}, {"LIBSSL-DEV", 2}, {"Zeta", 2}};
    for (auto [name, rank] : cases) EXPECT_EQ(noticeRank(name), rank) << name;
}

TEST_F(NoticesTest, ADividerStandsAboveEveryNoticeButTheFirst) {
    auto notices = loadNotices(folder_);
    ViewHost host;
    host.setRoot(OpenSourceLicensesView{notices, {}}.body());
    host.layout({700, 2000});
    std::vector<Rect> dividers;
    for (const Element* e : host.findAll("Rectangle"))
        if (e->frame.height() == 1) dividers.push_back(e->frame);
    auto between = [&](double top, double bottom) {
        int n = 0;
        for (const auto& d : dividers) n += d.minY() >= top && d.maxY() <= bottom;
        return n;
    };
    const Rect first = view::testing_support::frameOf(host, "notice." + notices[0].file);
    // Above the first notice, only the divider under the heading (outside the list's padding).
    EXPECT_EQ(between(first.minY() - 20, first.minY()), 0);
    for (size_t i = 1; i < notices.size(); ++i) {
        SCOPED_TRACE(notices[i].file);
        Rect prev = view::testing_support::frameOf(host, "notice." + notices[i - 1].file);
        Rect cur = view::testing_support::frameOf(host, "notice." + notices[i].file);
        EXPECT_EQ(between(prev.maxY(), cur.minY()), 1);
    }
    EXPECT_EQ(host.layoutDump().find(std::string(noNoticesMessage)), std::string::npos);
}

TEST(OpenSourceLicensesView, WithoutNoticesSaysSoAndKeepsItsLeastSize) {
    ViewHost host;
    host.setRoot(OpenSourceLicensesView{{}, {}}.body());
    Size least = host.fittingSize({.width = 300, .height = 200});
    EXPECT_EQ(least, (Size{560, 360}));
    host.layout({560, 360});
    EXPECT_NE(host.accessibilityDump().find(std::string(noNoticesMessage)), std::string::npos);
    EXPECT_NE(host.accessibilityDump().find("\"Done\""), std::string::npos);
}

// A window that can hold one sheet.
class FakeParent : public SheetParent {
  public:
    struct FakeSheet : Sheet {
        FakeParent* parent;
        SheetSpec sheetSpec;
        void close() override { parent->endSheet(); }
    };
    bool hasAttachedSheet() const override { return sheet_ != nullptr; }
    std::shared_ptr<Sheet> beginSheet(SheetSpec sheetSpec) override {
        ++begun;
        auto s = std::make_shared<FakeSheet>();
        s->parent = this;
        s->sheetSpec = std::move(sheetSpec);
        sheet_ = s;
        return s;
    }
    void endSheet() { sheet_.reset(); }
    FakeSheet* sheet() const { return sheet_.get(); }
    int begun = 0;

  private:
    std::shared_ptr<FakeSheet> sheet_;
};

TEST_F(NoticesTest, OneSheetPerWindowClosedByEscapeReturnOrDone) {
    FakeParent window;
    showAcknowledgements(window, folder_);
    showAcknowledgements(window, folder_);
    EXPECT_EQ(window.begun, 1);
    ASSERT_TRUE(window.sheet());
    const SheetSpec& sheetSpec = window.sheet()->sheetSpec;
    EXPECT_EQ(sheetSpec.contentRect, (Rect{0, 0, 700, 500}));
    EXPECT_EQ(sheetSpec.styleMask, 0x8009u);
    EXPECT_EQ(sheetSpec.minSize, (Size{560, 360}));
    EXPECT_FALSE(sheetSpec.releasedWhenClosed);
    EXPECT_EQ(sheetSpec.background.material, 6);  // popover, behind the window, always active
    EXPECT_EQ(sheetSpec.background.blending, 0);
    EXPECT_EQ(sheetSpec.background.state, 1);

    struct Way {
        const char* name;
        std::function<void(const SheetSpec&)> close;
    };
    const Way ways[] = {
        {"Escape", [](const SheetSpec& s) { s.cancelOperation(); }},
        {"Return", [](const SheetSpec& s) { s.defaultAction(); }},
        {"Done", [&](const SheetSpec&) {
             // The button of a view made the way the sheet makes its own.
             OpenSourceLicensesView{{}, [&] { window.sheet()->close(); }}.pressDone();
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        if (!window.sheet()) showAcknowledgements(window, folder_);
        way.close(window.sheet()->sheetSpec);
        EXPECT_FALSE(window.hasAttachedSheet());
    }
    // A close after the parent ended the sheet finds nothing to do.
    showAcknowledgements(window, folder_);
    auto cancel = window.sheet()->sheetSpec.cancelOperation;
    window.endSheet();
    cancel();
    EXPECT_FALSE(window.hasAttachedSheet());
}

TEST_F(NoticesTest, DoneSitsAtTheFooterTrailingEdge) {
    ViewHost host;
    host.setRoot(OpenSourceLicensesView{loadNotices(folder_), {}}.body());
    host.layout({700, 500});
    Rect done = view::testing_support::frameOf(host, "done");
    EXPECT_GE(done.width(), 52);
    EXPECT_NEAR(done.maxX(), 700 - 20, 1e-6);
}

// The same on a window of the desktop, by the simulated keyboard and pointer.
TEST_F(NoticesTest, OnAWindowTheSheetClosesByEscapeReturnAndDoneAndKeepsItsMinimumSize) {
    auto desktop = platform::sim::SimDesktop::reset();
    Application::reset();
    desktop->addScreen({.frame = {0, 0, 1440, 900}, .visibleFrame = {0, 0, 1440, 876}});
    auto run = [] { platform::RunLoop::main().runUntilIdle(); };
    {
        Window settings({.frame = {200, 100, 900, 640}, .title = "Settings"});
        settings.setContent(ColorFill(ColorValue(Color::white())));
        settings.makeKeyAndOrderFront();
        struct Way {
            const char* name;
            std::function<void(Window&)> close;
        };
        const Way ways[] = {
            {"Escape", [&](Window&) { desktop->pressKey(53); }},
            {"Return", [&](Window&) { desktop->pressKey(36, 0, "\r"); }},
            {"Done",
             [&](Window& sheet) {
                 const Element* done = sheet.host().find("done");
                 ASSERT_TRUE(done);
                 Point p{sheet.frame().minX() + done->frame.midX(), sheet.frame().maxY() - done->frame.midY()};
                 desktop->mouseDown(p);
                 desktop->mouseUp(p);
             }},
        };
        for (const auto& way : ways) {
            SCOPED_TRACE(way.name);
            showAcknowledgements(settings, folder_);
            Window* sheet = settings.attachedSheet();
            ASSERT_TRUE(sheet);
            showAcknowledgements(settings, folder_);
            EXPECT_EQ(settings.attachedSheet(), sheet);
            EXPECT_EQ(sheet->styleMask(), 0x8009u);
            EXPECT_EQ(sheet->frame().size, (Size{700, 500}));
            run();
            way.close(*sheet);
            run();
            EXPECT_FALSE(settings.attachedSheet());
        }
        showAcknowledgements(settings, folder_);
        Window* sheet = settings.attachedSheet();
        ASSERT_TRUE(sheet);
        sheet->setFrame({sheet->frame().minX(), sheet->frame().minY(), 400, 300});
        EXPECT_EQ(sheet->frame().size, (Size{560, 360}));
        settings.endSheet();
        run();
    }
    Application::reset();
}

}  // namespace
}  // namespace ui

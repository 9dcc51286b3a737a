// Desktop entries: the group that counts, the folders' precedence, ids of sub-folders, and
// files that are no entry at all.
#include "platform/desktop_entry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/test_support.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

const fs::path kEntries = KESTA_PLATFORM_TESTDATA "/applications";

TEST(DesktopEntryTest, OnlyTheDesktopEntryGroupOfANamedShownApplicationCounts) {
    struct Case {
        const char* text;
        bool entry;
        const char* name;
    };
    const Case cases[] = {
        {"[Desktop Entry]\nType=Link\nName=Site\n", false, ""},
        {"[Desktop Entry]\nType=Application\n", false, ""},
        {"[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n", false, ""},
        {"no group at all\nName=x\n", false, ""},
        {"[Desktop Entry]\nType=Application\nName=Editor\n[Desktop Action new]\nName=New Window\n",
         true, "Editor"},
        {"[Desktop Entry]\r\nType=Application\r\nName = Spaced \r\n", true, "Spaced"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto e = parseDesktopEntry(c.text, "id", "id.desktop");
        ASSERT_EQ(e.has_value(), c.entry);
        if (e) EXPECT_EQ(e->name, c.name);
    }
}

TEST(DesktopEntryTest, ExecNamesTheProgramBehindEnvAndQuotes) {
    const std::string text =
        "[Desktop Entry]\nType=Application\nName=X\nNoDisplay=true\n"
        "Exec=env GDK_BACKEND=x11 -u HOME \"/opt/My App/app\" %U\nTryExec=app\n";
    auto e = parseDesktopEntry(text, "x", "x.desktop");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->programs, (std::vector<std::string>{"/opt/My App/app", "app"}));
    EXPECT_TRUE(e->noDisplay);
}

TEST(DesktopEntryTest, EarlierFoldersWinAndSubFoldersNameTheirIds) {
    testing_support::TemporaryFolder home;
    const fs::path own = home.path() / "applications";
    fs::create_directories(own / "kesta");
    std::ofstream(own / "kesta" / "writer.desktop") << "[Desktop Entry]\nType=Application\nName=Writer\n";
    std::ofstream(own / "vim.desktop") << "[Desktop Entry]\nType=Application\nName=My Vim\n";
    // A user deletes a system entry with a hidden one of the same id.
    std::ofstream(own / "openbox.desktop") << "[Desktop Entry]\nType=Application\nName=Openbox\nHidden=true\n";
    // A FIFO where an entry should be is passed over, not waited on.
    ASSERT_EQ(::mkfifo((own / "fifo.desktop").c_str(), 0600), 0);
    const auto entries = DesktopEntries::load({own, kEntries / "native", kEntries / "flatpak"});
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& e : entries.entries()) got.emplace_back(e.id, e.name);
    const std::vector<std::pair<std::string, std::string>> want = {
        {"kesta-writer", "Writer"},
        {"vim", "My Vim"},
        {"code", "Visual Studio Code"},
        {"org.kde.konsole", "Konsole"},
        {"python3.11", "Python (v3.11)"},
        {"org.gnome.Calculator", "Calculator"},
    };
    EXPECT_EQ(got, want);
    ASSERT_TRUE(entries.entry("org.gnome.Calculator"));
    EXPECT_EQ(entries.entry("org.gnome.Calculator")->flatpak, "org.gnome.Calculator");
    EXPECT_FALSE(entries.entry("openbox"));
}

}  // namespace
}  // namespace platform

#include "kit/system/desktop_entries.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "kit/system/fixture_tree.h"

namespace orrinvel {
namespace {

const std::filesystem::path data = KESTA_DESKTOP_ENTRIES;

// Entries as Debian's vim, openbox and python3.11 packages, Flatpak's exports and
// snapd install them.
TEST(DesktopEntriesTest, ApplicationsOfTheInstalledEntries) {
    auto catalog = DesktopEntryCatalog::load({data / "native", data / "flatpak", data / "snap"});
    struct Want {
        std::string id, name, icon;
        std::vector<std::string> programs;
        std::string wmClass, flatpak, snap;
    };
    const std::vector<Want> want = {
        {"code", "Visual Studio Code", "vscode", {"/usr/share/code/code"}, "Code", "", ""},
        // openbox and python3.11 are NoDisplay: no application of their own
        {"org.kde.konsole", "Konsole", "utilities-terminal", {"konsole"}, "konsole", "", ""},
        {"vim", "Vim", "gvim", {"vim", "vim"}, "", "", ""},
        {"org.gnome.Calculator", "Calculator", "org.gnome.Calculator", {"/usr/bin/flatpak"},
         "", "org.gnome.Calculator", ""},
        {"firefox_firefox", "Firefox Web Browser", "/snap/firefox/3836/default256.png",
         {"/snap/bin/firefox"}, "firefox", "", "firefox"},
    };
    ASSERT_EQ(catalog.entries().size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const auto& e = catalog.entries()[i];
        SCOPED_TRACE(want[i].id);
        EXPECT_EQ(e.id, want[i].id);
        EXPECT_EQ(e.name, want[i].name);
        EXPECT_EQ(e.icon, want[i].icon);
        EXPECT_EQ(e.programs, want[i].programs);
        EXPECT_EQ(e.wmClass, want[i].wmClass);
        EXPECT_EQ(e.flatpak, want[i].flatpak);
        EXPECT_EQ(e.snap, want[i].snap);
    }
}

TEST(DesktopEntriesTest, TheFirstFolderWinsAndBadFilesAreSkipped) {
    testing::FixtureTree tree;
    tree.write("home/vim.desktop", "[Desktop Entry]\nType=Application\nName=My Vim\nExec=vim\n");
    tree.write("home/broken.desktop", "no group at all\nName=x\n");
    tree.link("home/fifo.desktop", "/dev/null");
    auto catalog = DesktopEntryCatalog::load({tree / "home", data / "native"});
    std::vector<std::string> names;
    for (const auto& e : catalog.entries()) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"My Vim", "Visual Studio Code", "Konsole"}));
}

TEST(DesktopEntriesTest, ShellsAndInterpretersNameNoApplication) {
    auto catalog = DesktopEntryCatalog::load({data / "native"});
    struct Case {
        ProcessFacts facts;
        const char* id;  // none: no entry
    };
    const Case cases[] = {
        {{"/usr/bin/vim.basic", "vim", ""}, "vim"},
        {{"/usr/share/code/code", "code", ""}, "code"},
        {{"/opt/other/konsole-wrapper", "konsole", ""}, "org.kde.konsole"},
        {{"/usr/bin/bash", "bash", ""}, nullptr},
        {{"/usr/bin/python3.11", "python3", ""}, nullptr},
        {{"/usr/bin/openbox", "openbox", ""}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.facts.executable);
        const auto* entry = catalog.match(c.facts);
        EXPECT_EQ(entry ? entry->id : "none", c.id ? c.id : "none");
    }
}

}  // namespace
}  // namespace orrinvel

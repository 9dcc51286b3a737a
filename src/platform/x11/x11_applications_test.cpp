#include "platform/x11/x11_applications.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/test_support.h"

namespace platform::x11 {
namespace {

namespace fs = std::filesystem;

// Desktop entries as Debian's vim, python3.11 and openbox packages install them.
const fs::path kRealEntries = fs::path(KESTA_DESKTOP_ENTRIES) / "native";

TEST(X11ApplicationsTest, ClientsAreNamedByTheirDesktopEntryOrElseTheirClass) {
    testing_support::TemporaryFolder home;
    const fs::path own = home.path() / "applications";
    fs::create_directories(own / "kesta");
    // An entry of the user's own that names its window class, in a sub-folder (id "kesta-writer").
    std::ofstream(own / "kesta" / "writer.desktop")
        << "[Desktop "
           "Entry]\nType=Application\nName=Writer\nExec=writer\nStartupWMClass=KestaWriter\n";
    // A hidden one is as if it were not there.
    std::ofstream(own / "gone.desktop")
        << "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n";
    // A FIFO where an entry should be is passed over, not waited on.
    ASSERT_EQ(::mkfifo((own / "fifo.desktop").c_str(), 0600), 0);

    const ClientApplications entries = ClientApplications::load({own, kRealEntries});
    struct Case {
        const char* instance;
        const char* className;
        ApplicationIdentity expect;
    };
    const std::vector<Case> cases = {
        {"writer", "KestaWriter", {"kesta-writer", "Writer", own / "kesta" / "writer.desktop"}},
        {"vim", "Vim", {"vim", "Vim", kRealEntries / "vim.desktop"}},
        {"python3.11",
         "Python3.11",
         {"python3.11", "Python (v3.11)", kRealEntries / "python3.11.desktop"}},
        {"gone", "Gone", {"Gone", "Gone", std::nullopt}},
        {"xlogo", "XLogo", {"XLogo", "XLogo", std::nullopt}},
        {"", "", {"", "", std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        EXPECT_EQ(entries.identify(c.instance, c.className), c.expect);
    }
}

}  // namespace
}  // namespace platform::x11

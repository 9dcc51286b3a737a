// Revealing files in the file viewer: only file URLs, each request kept whole.
#include <gtest/gtest.h>

#include "platform/file_viewer.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_file_viewer.h"

namespace platform::sim {
namespace {

TEST(FileViewer, KeepsEachRequestOfFileURLsAndRefusesAnythingElse) {
    SimDesktop::reset();
    using List = std::vector<std::string>;
    struct Case {
        List urls;
        bool shown;
    } cases[] = {
        {{"file:///Applications/Notes.app/"}, true},
        {{"file:///Applications/Notes.app", "file:///Applications/Browser.app"}, true},
        {{}, false},
        {{"https://example.com/Notes.app"}, false},
        {{"file:///Applications/Notes.app", "Notes.app"},
         false},  // one bad item refuses the whole request
    };
    std::vector<List> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.urls));
        EXPECT_EQ(activateFileViewerSelecting(c.urls), c.shown);
        if (c.shown) expected.push_back(c.urls);
        EXPECT_EQ(revealedFiles(), expected);
    }
    SimDesktop::reset();
    EXPECT_TRUE(revealedFiles().empty());
}

}  // namespace
}  // namespace platform::sim

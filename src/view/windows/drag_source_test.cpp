// File URLs of drag items.
#include <gtest/gtest.h>

#include "view/windows/drag_source.h"

namespace view {
namespace {

TEST(DragSourceTest, FileURLsEscapeWhatIsNotPlain) {
    struct Case {
        std::string path;
        bool folder;
        std::string url;
    };
    const Case cases[] = {
        {"/Applications/Orrinvel Kesta.app", true, "file:///Applications/Orrinvel%20Kesta.app/"},
        {"/tmp/a.txt", false, "file:///tmp/a.txt"},
        {"/tmp/dir/", true, "file:///tmp/dir/"},
        {"/tmp/100%#?é", false, "file:///tmp/100%25%23%3F%C3%A9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(fileURL(c.path, c.folder), c.url);
    }
}

}  // namespace
}  // namespace view

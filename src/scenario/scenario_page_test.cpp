#include "scenario/scenario_page.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace kesta {
namespace {

// Where each text stands in the page, or npos; the texts must appear in this order.
void expectInOrder(const std::string& page, const std::vector<std::string>& texts) {
    std::size_t from = 0;
    for (const std::string& t : texts) {
        const auto at = page.find(t, from);
        ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << t;
        from = at + t.size();
    }
}

ScenarioPageStep pictured(int line, std::string text, int n, std::vector<std::string> lines = {}) {
    char name[32], large[32];
    std::snprintf(name, sizeof name, "step-%03d.png", n);
    std::snprintf(large, sizeof large, "step-%03d@2x.png", n);
    return {.line = line,
            .text = std::move(text),
            .lines = std::move(lines),
            .picture = name,
            .largePicture = large,
            .width = 1480,
            .height = 940};
}

ScenarioPageStep unchanged(ScenarioPageStep before, int line, std::string text,
                           std::vector<std::string> lines = {}) {
    before.line = line;
    before.text = std::move(text);
    before.lines = std::move(lines);
    before.unchanged = true;
    return before;
}

TEST(ScenarioPage, ShowsEachStepAsTheConsoleNumberedIt) {
    struct Case {
        const char* name;
        std::vector<ScenarioPageStep> steps;
        std::vector<std::string> inOrder;  // texts that must appear, in this order
        std::vector<std::string> absent;
    };
    const auto first = pictured(5, "screen Main 1440 900", 1);
    const Case cases[] = {
        {"numbered by line, not by count",
         {first, pictured(9, "press leftHalf", 2)},
         {"id=\"line-5\"", "[5]</a> <code>screen Main 1440 900</code>",
          "<img src=\"step-001.png\" width=\"1480\" "
          "height=\"940\"",
          "<a href=\"step-001@2x.png\">2×</a>", "id=\"line-9\"", "[9]</a>", "step-002.png"},
         {"[1]</a>", "[2]</a>", "picture unchanged</span>"}},
        {"an unchanged picture is marked and shows the file before",
         {first, unchanged(first, 6, "wait 1"), pictured(7, "press leftHalf", 3)},
         {"class=\"step\" id=\"line-5\"", "class=\"step unchanged\" id=\"line-6\"",
          "<span class=\"mark\">picture unchanged</span>", "src=\"step-001.png\"",
          "class=\"step\" id=\"line-7\"", "step-003.png"},
         {"step-002.png"}},
        {"the lines a step printed stand under its picture, in order",
         {pictured(3, "press leftHalf", 1, {"keys: ⌃⌥←", "engine: Notes → Left Half"}),
          pictured(4, "wait 1", 2)},
         {"step-001@2x.png\">2×</a>", "<pre>keys: ⌃⌥←\nengine: Notes → Left Half</pre>",
          "id=\"line-4\""},
         {"<pre></pre>"}},
        {"text from outside is escaped",
         {pictured(2, "window Notes \"<b>Memo</b> & co\" 1 2 3 4", 1,
                   {"ok: Notes/<script>alert('x')</script> at 0 25 720 875",
                    "engine: \"A & B\" <moved>"})},
         {"<code>window Notes &quot;&lt;b&gt;Memo&lt;/b&gt; &amp; co&quot; 1 2 3 4</code>",
          "ok: Notes/&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; at",
          "engine: &quot;A &amp; B&quot; &lt;moved&gt;"},
         {"<b>Memo", "<script>alert", "<moved>"}},
        {"a failed step has no picture, its lines and a mark",
         {first,
          {.line = 8,
           .text = "expect Notes 0 0 1 1",
           .lines = {"FAILED: Notes is at 0 25 720 875"},
           .failed = true}},
         {"the last one failed", "class=\"step failed\" id=\"line-8\"",
          "<span class=\"mark\">failed</span>", "<pre>FAILED: Notes is at 0 25 720 875</pre>"},
         {"step-002"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string page = scenarioPage(c.steps);
        expectInOrder(page, c.inOrder);
        for (const auto& a : c.absent) EXPECT_EQ(page.find(a), std::string::npos) << a;
    }
}

TEST(ScenarioPage, IsOneFileThatTheArrowKeysStepThrough) {
    const std::string page =
        scenarioPage({pictured(1, "screen Main 1440 900", 1), pictured(2, "wait 1", 2)});
    // Nothing is fetched but the pictures beside it.
    for (const char* outside :
         {"<link", "src=\"http", "href=\"http", "<script src", "@import", "url("})
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    expectInOrder(page, {"<style>", "</style>", "<main>", "</main>", "<script>", "ArrowRight",
                         "ArrowLeft", "</script>"});
    EXPECT_NE(page.find("2 steps; 0 left the picture unchanged"), std::string::npos);
}

}  // namespace
}  // namespace kesta

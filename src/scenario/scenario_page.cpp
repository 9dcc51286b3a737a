#include "scenario/scenario_page.h"

#include <string_view>

namespace kesta {
namespace {

constexpr std::string_view kHead = R"(<!doctype html>
<html lang="en">
<meta charset="utf-8">
<meta name="viewport" content="width=device-width">
<title>Orrinvel Kesta: the steps played</title>
<style>
body{margin:0;font:14px/1.45 system-ui,sans-serif;background:#1c1d21;color:#e8e8ec}
header{padding:12px 20px;border-bottom:1px solid #3a3b42}
h1{font-size:18px;margin:0 0 4px}
header p{margin:0;color:#a8a9b3}
section{padding:14px 20px 20px;border-bottom:1px solid #2c2d33;scroll-margin-top:0}
section.current{background:#24262c}
h2{font-size:15px;font-weight:600;margin:0 0 8px}
h2 a{color:#8fb8ff;text-decoration:none;font-variant-numeric:tabular-nums}
h2 code{font:14px ui-monospace,monospace;color:#fff}
.mark{display:inline-block;margin-left:8px;padding:0 7px;border-radius:9px;font-size:12px;font-weight:500;background:#4a4b55;color:#d8d8de}
.failed .mark{background:#a8322c;color:#fff}
.shot{overflow-x:auto}
.shot img{display:block;max-width:none}
.links{margin:4px 0 0}
.links a{color:#8fb8ff}
pre{margin:8px 0 0;padding:8px 10px;background:#131417;border-radius:6px;font:12.5px/1.5 ui-monospace,monospace;white-space:pre-wrap;color:#cfd0d6}
.failed pre{border-left:3px solid #e0554c}
</style>
)";

// Left and right arrows go to the step before and after the current one: the one they
// went to last, or, once the reader has scrolled, the one at the top of the window. The
// step is scrolled to and named in the address, so a reload comes back to it.
constexpr std::string_view kScript = R"(<script>
(() => {
  const steps = [...document.querySelectorAll("section.step")];
  let at = -1, leftAt = null;
  const current = () => {
    if (at >= 0 && window.scrollY === leftAt) return at;
    let top = -1;
    steps.forEach((s, i) => { if (s.getBoundingClientRect().top <= 4) top = i; });
    return top;
  };
  const go = (i) => {
    if (!steps.length) return;
    at = Math.max(0, Math.min(steps.length - 1, i));
    const s = steps[at];
    steps.forEach((t) => t.classList.toggle("current", t === s));
    s.scrollIntoView({block: "start"});
    leftAt = window.scrollY;
    history.replaceState(null, "", "#" + s.id);
  };
  document.addEventListener("keydown", (e) => {
    if (e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return;
    if (e.key === "ArrowRight") go(current() + 1);
    else if (e.key === "ArrowLeft") go(current() - 1);
    else return;
    e.preventDefault();
  });
  const named = steps.findIndex((s) => "#" + s.id === location.hash);
  if (named >= 0) go(named);
})();
</script>
)";

std::string anchor(const ScenarioPageStep& step) {
    return "line-" + std::to_string(step.line);
}

void writeStep(const ScenarioPageStep& step, std::string& out) {
    const std::string id = anchor(step);
    out += "<section class=\"step";
    if (step.unchanged) out += " unchanged";
    if (step.failed) out += " failed";
    out += "\" id=\"" + id + "\">\n<h2><a href=\"#" + id + "\">[" + std::to_string(step.line) +
           "]</a> <code>" + htmlEscaped(step.text) + "</code>";
    if (step.failed)
        out += "<span class=\"mark\">failed</span>";
    else if (step.unchanged)
        out += "<span class=\"mark\">picture unchanged</span>";
    out += "</h2>\n";
    if (!step.picture.empty()) {
        const std::string large = step.largePicture.empty() ? step.picture : step.largePicture;
        out += "<div class=\"shot\"><a href=\"" + htmlEscaped(large) + "\"><img src=\"" +
               htmlEscaped(step.picture) + "\" width=\"" + std::to_string(step.width) +
               "\" height=\"" + std::to_string(step.height) +
               "\" loading=\"lazy\" alt=\"the desktop after line " + std::to_string(step.line) +
               "\"></a></div>\n";
        if (!step.largePicture.empty())
            out += "<p class=\"links\"><a href=\"" + htmlEscaped(step.largePicture) +
                   "\">2×</a></p>\n";
    }
    if (!step.lines.empty()) {
        out += "<pre>";
        for (std::size_t i = 0; i < step.lines.size(); ++i) {
            if (i) out += "\n";
            out += htmlEscaped(step.lines[i]);
        }
        out += "</pre>\n";
    }
    out += "</section>\n";
}

}  // namespace

std::string htmlEscaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string scenarioPage(const std::vector<ScenarioPageStep>& steps) {
    std::size_t unchanged = 0;
    bool failed = false;
    for (const auto& s : steps) {
        unchanged += s.unchanged;
        failed = failed || s.failed;
    }
    std::string out(kHead);
    out += "<header><h1>Orrinvel Kesta</h1><p>" + std::to_string(steps.size()) + " steps";
    if (failed) out += ", the last one failed";
    out += "; " + std::to_string(unchanged) +
           " left the picture unchanged. ← and → go from step to step; a picture opens at "
           "2×.</p></header>\n<main>\n";
    for (const auto& s : steps) writeStep(s, out);
    out += "</main>\n";
    out += kScript;
    return out;
}

}  // namespace kesta

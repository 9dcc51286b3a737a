// kesta-aiusage: follows the AI coding tools of a home folder and prints each installed
// tool's summary rows whenever they change.
//
//   kesta-aiusage [--home DIR] [--codex]
//
// --home reads the tools' files below DIR (default: the user's home); --codex also asks
// the Codex app server for live limits. Runs until interrupted.
#include <cstdio>
#include <string>
#include <string_view>

#include "kit/aiusage/ai_usage_engine.h"
#include "kit/aiusage/tool_summary.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/run_loop.h"

namespace {

using namespace orrinvel;

std::string describe(const AIUsageSnapshot& snapshot, Time now) {
    std::string out;
    for (AIUsageTool tool : AIUsageToolSummary::shownTools(AIUsageTool::allCases(), snapshot)) {
        AIUsageToolSummary summary = buildToolSummary(tool, snapshot, now);
        out += std::string(tool.title());
        if (summary.plan) out += " (" + *summary.plan + ")";
        if (summary.freshness) out += " \u00b7 " + *summary.freshness;
        out += "\n";
        for (const auto& row : summary.rows) out += "  " + row.title + ": " + row.value + " \u2014 " + row.caption + "\n";
        if (const AIUsageReport* report = snapshot.report(tool); report && report->tokens && !tool.hasLimits()) {
            AIUsageTokenUse use = report->tokens->current(now);
            out += "  tokens this week: " +
                   (use.saturated ? std::string("more than can be counted") : AIUsageWords::compactCount(use.week)) +
                   "\n";
        }
    }
    return out.empty() ? std::string("No AI tools found.\n") : out;
}

constexpr const char* kUsage = "usage: kesta-aiusage [--home DIR] [--codex]\n";

// Asked for: on standard output with success; after a wrong argument: on standard error.
int usage(bool asked) {
    std::fputs(kUsage, asked ? stdout : stderr);
    return asked ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    AIUsageEngine::Environment environment;
    bool codex = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--home" && i + 1 < argc) {
            environment.roots = AIUsageRoots::under(argv[++i]);
        } else if (arg == "--codex") {
            codex = true;
        } else {
            return usage(arg == "--help" || arg == "-h");
        }
    }
    auto engine = AIUsageEngine::create({AIUsageTool::allCases(), "kesta-aiusage", "Orrinvel Kesta AI usage"},
                                        environment);
    std::string printed;
    engine->setOnChange([&] {
        std::string text = describe(engine->snapshot(), platform::wallTime());
        if (text == printed) return;
        printed = text;
        std::printf("== %s\n%s", platform::formatISO8601(platform::wallTime()).c_str(), text.c_str());
        std::fflush(stdout);
    });
    engine->demand("kesta-aiusage", AIUsageEngine::Demand{AIUsageEngine::Demand::Tokens::always, codex});
    platform::RunLoop::main().run();
    return 0;
}

#include "kit/system/tool_runner.h"

#include "kit/dev/dev_tool.h"

namespace orrinvel {

std::optional<std::string> runTool(const std::string& path, const std::vector<std::string>& arguments,
                                   double timeout) {
    auto run = DevTool::run(path, arguments, std::nullopt, std::nullopt, timeout);
    if (!run || run->timedOut || run->status != 0 || run->outputOverflowed) return std::nullopt;
    return std::move(run->output);
}

}  // namespace orrinvel

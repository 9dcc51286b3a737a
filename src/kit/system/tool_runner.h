#pragma once
// Running a system tool to completion: its standard output when it exits 0 within the
// time limit, else none.
//
// Built on the developer monitors' runner (DevTool::run): the tool leads its own process
// group with standard input on /dev/null; at the limit the group gets SIGTERM and, 2 s
// later, SIGKILL, and the read of its output ends by then even when a descendant keeps
// the stream open, so a tool that ignores the request cannot hold the caller. Standard
// error is read and dropped. Output beyond 32 MiB counts as unreadable (none). Blocks the
// calling thread; any thread.

#include <optional>
#include <string>
#include <vector>

namespace orrinvel {

std::optional<std::string> runTool(const std::string& path, const std::vector<std::string>& arguments,
                                   double timeout);

}  // namespace orrinvel

#pragma once
// A stand-in for the GitHub command-line tool, for the readers' tests: a shell script
// in a temporary folder that logs each call and answers by its arguments.
//
// Each call is one of the answer keys "pulls", "contributions" (graphql queries with or
// without contributionsCollection), "repos" (the repository list) or "runs-<owner>_<name>".
// For a key, the test sets what the tool prints on standard output and error, its exit
// status, a delay and whether it ignores SIGTERM. Every call leaves its NUL-separated
// argument vector and four environment variables in calls/<pid>.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <functional>
#include "kit/dev/github_cli.h"
#include "platform/queues.h"
#include "platform/run_loop.h"
#include "platform/test_support.h"

namespace orrinvel::testing {

class FakeGh {
  public:
    explicit FakeGh(const std::filesystem::path& at = {}) {
        path_ = at.empty() ? folder_.path() / "gh" : at;
        std::filesystem::create_directories(path_.parent_path());
        std::filesystem::create_directories(folder_.path() / "calls");
        std::filesystem::create_directories(folder_.path() / "answers");
        const std::string dir = folder_.path().string();
        std::ofstream(path_)
            << "#!/bin/sh\n"
            << "d='" << dir << "'\n"
            << "log=\"$d/calls/$$\"\n"
            << "for a in \"$@\"; do printf '%s\\000' \"$a\"; done > \"$log.argv\"\n"
            << "printf "
               "'GH_PROMPT_DISABLED=%s\\nGH_NO_UPDATE_NOTIFIER=%s\\nNO_COLOR=%s\\nPATH=%s\\n' "
               "\"$GH_PROMPT_DISABLED\" \"$GH_NO_UPDATE_NOTIFIER\" \"$NO_COLOR\" \"$PATH\" > "
               "\"$log.env\"\n"
            << "key=unknown\n"
            << "case \"$2\" in graphql) case \"$4\" in *contributionsCollection*) "
               "key=contributions;; "
               "*) key=pulls;; esac;; esac\n"
            << "case \"$4\" in user/repos\\?*) key=repos;; repos/*/actions/runs\\?per_page=10) "
               "r=${4#repos/}; r=${r%/actions/runs*}; key=runs-$(echo \"$r\" | tr / _);; esac\n"
            << "a=\"$d/answers/$key\"\n"
            << "[ -f \"$a.trap\" ] && trap '' TERM\n"
            << "[ -f \"$a.stderr\" ] && cat \"$a.stderr\" >&2\n"
            << "[ -f \"$a.out\" ] && cat \"$a.out\"\n"
            << "[ -f \"$a.sleep\" ] && sleep \"$(cat \"$a.sleep\")\"\n"
            << "[ -f \"$a.status\" ] && exit \"$(cat \"$a.status\")\"\n"
            << "exit 0\n";
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
    }

    // Only this tool, with a short time limit for the time-out cases.
    GitHubCLI cli(double timeLimit = 20) const {
        return GitHubCLI{{path_.string()}, timeLimit, {}};
    }
    const std::filesystem::path& path() const { return path_; }

    void answer(const std::string& key, const std::string& out, int status = 0,
                const std::string& errors = "") {
        write(key + ".out", out);
        write(key + ".status", std::to_string(status));
        if (errors.empty())
            std::filesystem::remove(folder_.path() / "answers" / (key + ".stderr"));
        else
            write(key + ".stderr", errors);
    }
    void delay(const std::string& key, double seconds, bool ignoresTerm = false) {
        write(key + ".sleep", std::to_string(seconds));
        if (ignoresTerm) write(key + ".trap", "");
    }

    // Every call's argument vector.
    std::vector<std::vector<std::string>> calls() const {
        std::vector<std::vector<std::string>> out;
        for (const auto& e : std::filesystem::directory_iterator(folder_.path() / "calls")) {
            if (e.path().extension() != ".argv") continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::vector<std::string> argv;
            std::string piece;
            for (char c : all) {
                if (c == '\0') {
                    argv.push_back(piece);
                    piece.clear();
                } else {
                    piece += c;
                }
            }
            out.push_back(argv);
        }
        return out;
    }
    std::size_t callCount() const { return calls().size(); }
    // The environment lines of some call.
    std::vector<std::string> environmentOfACall() const {
        for (const auto& e : std::filesystem::directory_iterator(folder_.path() / "calls")) {
            if (e.path().extension() != ".env") continue;
            std::ifstream in(e.path());
            std::vector<std::string> lines;
            for (std::string l; std::getline(in, l);) lines.push_back(l);
            return lines;
        }
        return {};
    }
    void forgetCalls() {
        std::filesystem::remove_all(folder_.path() / "calls");
        std::filesystem::create_directories(folder_.path() / "calls");
    }

  private:
    void write(const std::string& name, const std::string& text) {
        std::ofstream(folder_.path() / "answers" / name, std::ios::binary) << text;
    }

    platform::testing_support::TemporaryFolder folder_;
    std::filesystem::path path_;
};

// Lets the readings a monitor started finish and be applied, and those they start in
// turn, while `busy` says one is under way.
inline void settle(const std::function<bool()>& busy) {
    do {
        platform::GlobalQueue::utility().waitUntilIdle();
        platform::RunLoop::main().runUntilIdle();
    } while (busy());
}

// Moves the virtual clock, then settles.
inline void advance(double seconds, const std::function<bool()>& busy) {
    platform::RunLoop::main().advance(seconds);
    settle(busy);
}

}  // namespace orrinvel::testing

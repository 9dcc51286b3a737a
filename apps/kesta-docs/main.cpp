// kesta-docs: shows, watches and changes the shared documents of the maker's apps,
// on the same files and notifications as the apps themselves.
//
//   kesta-docs [--base DIR] [--scope S] show NAME
//   kesta-docs [--base DIR] [--scope S] watch NAME
//   kesta-docs [--base DIR] [--scope S] set NAME KEY JSON
//   kesta-docs [--base DIR] [--scope S] increment NAME KEY [--times N]
//
// A document's value here is a JSON object (an empty one while there is no file).
// show prints the stored document, {"revision":R,"value":V}; watch prints the value
// at start and then every value it adopts from another process, one line each,
// until it is ended; set and increment print "ok <revision>" for every update that
// reached the file.
//
// show only reads: it makes no folder, sets no file aside and opens no socket.
// --help prints the usage on standard output.
//
// Exit status: 0 done; 1 no such document (show) or an update failed; 2 usage.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/shared/shared_document.h"
#include "kit/shared/shared_json.h"
#include "platform/run_loop.h"

namespace {

using Document = orrinvel::SharedDocument<nlohmann::json>;

constexpr std::string_view kUsage =
    "usage: kesta-docs [--base DIR] [--scope S] show NAME\n"
    "       kesta-docs [--base DIR] [--scope S] watch NAME\n"
    "       kesta-docs [--base DIR] [--scope S] set NAME KEY JSON\n"
    "       kesta-docs [--base DIR] [--scope S] increment NAME KEY [--times N]\n";

int usage(std::string_view problem) {
    std::fprintf(stderr, "kesta-docs: %.*s\n%.*s", int(problem.size()), problem.data(),
                 int(kUsage.size()), kUsage.data());
    return 2;
}

void printLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string text(const nlohmann::json& value) {
    return orrinvel::shared_json::encode(value).value_or("<not encodable>");
}

std::shared_ptr<Document> open(const std::string& name) {
    return Document::create(name, nlohmann::json::object());
}

int show(const std::string& name) {
    if (!orrinvel::SharedDocuments::isPlainComponent(name))
        return usage("not a document name: " + name);
    // The file side alone: a document would make the folder and set an undecodable
    // file aside.
    const orrinvel::SharedDocumentFiles files(orrinvel::SharedDocuments::folderLocation(), name);
    auto read = files.read();
    if (read.status != orrinvel::SharedDocumentFiles::Read::Status::envelope) {
        std::fprintf(stderr, "kesta-docs: no readable document %s\n", name.c_str());
        return 1;
    }
    printLine(*orrinvel::SharedDocumentFiles::encodeEnvelope(read.revision, read.value));
    return 0;
}

int watch(const std::string& name) {
    auto document = open(name);
    if (!document) return usage("not a document name: " + name);
    document->onChange = [](const nlohmann::json&, const nlohmann::json& value) {
        printLine(text(value));
    };
    printLine(text(document->value()));
    platform::RunLoop::main().run();
    return 0;
}

// Applies `change` to the document's object `times` times; one line per update written.
int change(const std::string& name, int times,
           const std::function<bool(nlohmann::json&)>& change) {
    auto document = open(name);
    if (!document) return usage("not a document name: " + name);
    bool allWritten = true;
    for (int i = 0; i < times; ++i) {
        bool applied = true;
        const bool written = document->update([&](nlohmann::json& value) {
            applied = value.is_object() && change(value);
        });
        if (!applied) {
            std::fprintf(stderr, "kesta-docs: %s does not hold such an object\n", name.c_str());
            return 1;
        }
        if (written) {
            printLine("ok " + std::to_string(document->revision()));
        } else {
            allWritten = false;
        }
    }
    return allWritten ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::size_t i = 0;
    while (i + 1 < args.size() && (args[i] == "--base" || args[i] == "--scope")) i += 2;
    // Asked for in place of the command, after any options.
    if (args.size() == i + 1 && (args[i] == "--help" || args[i] == "-h")) {
        std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
        return 0;
    }
    for (std::size_t o = 0; o < i; o += 2) {
        if (args[o] == "--base") {
            orrinvel::SharedDocuments::setBaseFolder(std::filesystem::path(args[o + 1]));
        } else if (!orrinvel::SharedDocuments::setScope(args[o + 1])) {
            return usage("not a scope: " + args[o + 1]);
        }
    }
    if (args.size() < i + 2) return usage("missing command or document name");
    const std::string command = args[i], name = args[i + 1];
    const std::vector<std::string> rest(args.begin() + static_cast<long>(i) + 2, args.end());

    if (command == "show" && rest.empty()) return show(name);
    if (command == "watch" && rest.empty()) return watch(name);
    if (command == "set" && rest.size() == 2) {
        auto value = orrinvel::shared_json::parse(rest[1]);
        if (!value) return usage("not JSON: " + rest[1]);
        const std::string key = rest[0];
        return change(name, 1, [&](nlohmann::json& object) {
            object[key] = *value;
            return true;
        });
    }
    if (command == "increment" && (rest.size() == 1 || (rest.size() == 3 && rest[1] == "--times"))) {
        int times = 1;
        if (rest.size() == 3) {
            auto [end, ec] = std::from_chars(rest[2].data(), rest[2].data() + rest[2].size(), times);
            if (ec != std::errc() || end != rest[2].data() + rest[2].size() || times < 0)
                return usage("not a count: " + rest[2]);
        }
        const std::string key = rest[0];
        return change(name, times, [&](nlohmann::json& object) {
            auto it = object.find(key);
            if (it == object.end()) {
                object[key] = 1;
                return true;
            }
            auto n = orrinvel::shared_json::int64Value(*it);
            if (!n || *n == INT64_MAX) return false;
            *it = *n + 1;
            return true;
        });
    }
    return usage("unknown command or arguments");
}

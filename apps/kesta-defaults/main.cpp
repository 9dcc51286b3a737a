// kesta-defaults: reads, writes and deletes keys of the preference domains, on
// the same files as the program (the crash watcher's shell script calls it).
//
//   kesta-defaults read DOMAIN KEY
//   kesta-defaults write DOMAIN KEY -bool true|false|YES|NO | -int N | -float X | -string S
//   kesta-defaults delete DOMAIN KEY
//   kesta-defaults --help
//
// Any command may start with "--store FOLDER": the folder of the preference store to use
// in place of the default one (the program's store may be elsewhere).
//
// Exit status: 0 done (--help prints the usage on standard output); 1 the key
// is missing, or the domain could not be read or written; 2 anything else
// (with the usage on standard error).
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "platform/defaults.h"
#include "platform/plist.h"

namespace {

constexpr std::string_view kUsage =
    "usage: kesta-defaults read DOMAIN KEY\n"
    "       kesta-defaults write DOMAIN KEY -bool true|false|YES|NO\n"
    "       kesta-defaults write DOMAIN KEY -int INTEGER\n"
    "       kesta-defaults write DOMAIN KEY -float NUMBER\n"
    "       kesta-defaults write DOMAIN KEY -string TEXT\n"
    "       kesta-defaults delete DOMAIN KEY\n"
    "       kesta-defaults --help\n"
    "Any command may start with --store FOLDER, the preference store to use.\n";

int usage(std::string_view problem) {
    std::fprintf(stderr, "kesta-defaults: %.*s\n%.*s", int(problem.size()), problem.data(),
                 int(kUsage.size()), kUsage.data());
    return 2;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::optional<platform::PlistValue> parseValue(std::string_view type, std::string_view text) {
    using platform::PlistValue;
    if (type == "-bool") {
        const std::string t = lower(text);
        if (t == "true" || t == "yes") return PlistValue::boolean(true);
        if (t == "false" || t == "no") return PlistValue::boolean(false);
        return std::nullopt;
    }
    if (type == "-int") {
        // INT64_MIN ... UINT64_MAX, the range the store holds.
        std::int64_t i = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), i);
        if (ec == std::errc() && end == text.data() + text.size()) return PlistValue::integer(i);
        std::uint64_t u = 0;
        auto [uend, uec] = std::from_chars(text.data(), text.data() + text.size(), u);
        if (uec == std::errc() && uend == text.data() + text.size())
            return PlistValue::unsignedInteger(u);
        return std::nullopt;
    }
    if (type == "-float") {
        // Decimal only: [-]digits[.digits][e[-]digits]; no hexadecimal, infinity or NaN.
        std::string_view digits = text;
        if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
        if (digits.empty() ||
            !(std::isdigit(static_cast<unsigned char>(digits[0])) || digits[0] == '.'))
            return std::nullopt;
        double d = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), d,
                                         std::chars_format::general);
        if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(d))
            return std::nullopt;
        return PlistValue::real(text[0] == '-' ? -d : d);
    }
    if (type == "-string") return PlistValue::string(std::string(text));
    return std::nullopt;
}

// Booleans as 1 or 0, integers in decimal, reals, strings as they are.
std::string display(const platform::PlistValue& value) {
    if (auto b = value.boolValue()) return *b ? "1" : "0";
    if (auto i = value.integerValue()) return std::to_string(*i);
    if (auto u = value.unsignedIntegerValue()) return std::to_string(*u);
    if (value.kind() == platform::PlistKind::real) return fmt::format("{}", *value.realValue());
    if (auto s = value.stringValue()) return *s;
    return platform::describe(value);
}

int missing(const platform::Defaults& domain, std::string_view key) {
    if (auto reason = domain.unreadableReason()) {
        std::fprintf(stderr, "kesta-defaults: cannot read the domain %s: %s\n",
                     domain.name().c_str(), reason->c_str());
        return 1;
    }
    std::fprintf(stderr, "kesta-defaults: the key \"%.*s\" does not exist in the domain %s\n",
                 int(key.size()), key.data(), domain.name().c_str());
    return 1;
}

int written(platform::Defaults& domain) {
    auto status = domain.synchronize();
    if (status) return 0;
    if (auto reason = domain.unreadableReason()) {
        std::fprintf(stderr, "kesta-defaults: cannot write the domain %s: it cannot be read: %s\n",
                     domain.name().c_str(), reason->c_str());
        return 1;
    }
    std::fprintf(stderr, "kesta-defaults: cannot write the domain %s (%s)\n", domain.name().c_str(),
                 std::string(platform::defaultsErrorName(status.error())).c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h" ||
                      std::string_view(argv[1]) == "help")) {
        std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
        return 0;
    }
    if (argc >= 2 && std::string_view(argv[1]) == "--store") {
        if (argc < 3 || argv[2][0] == '\0') return usage("--store needs a folder");
        platform::Defaults::setStoreFolder(std::filesystem::absolute(argv[2]));
        argv[2] = argv[0];
        argv += 2;
        argc -= 2;
    }
    if (argc < 4) return usage("missing arguments");
    const std::string_view verb = argv[1];
    auto domain = platform::Defaults::domain(argv[2]);
    if (!domain) return usage(fmt::format("\"{}\" is not a domain name", argv[2]));
    const std::string_view key = argv[3];
    if (key.empty()) return usage("empty key");

    if (verb == "read" && argc == 4) {
        auto value = domain->object(key);
        if (!value) return missing(*domain, key);
        const std::string shown = display(*value) + "\n";  // whole, NUL characters included
        std::fwrite(shown.data(), 1, shown.size(), stdout);
        return 0;
    }
    if (verb == "write" && argc == 6) {
        auto value = parseValue(argv[4], argv[5]);
        if (!value) return usage(fmt::format("cannot write \"{}\" as {}", argv[5], argv[4]));
        domain->set(key, std::move(*value));
        return written(*domain);
    }
    if (verb == "delete" && argc == 4) {
        if (!domain->object(key)) return missing(*domain, key);
        domain->remove(key);
        return written(*domain);
    }
    return usage(fmt::format("unknown command \"{}\" with {} arguments", verb, argc - 2));
}

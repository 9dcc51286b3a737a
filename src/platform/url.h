#pragma once
// Web addresses as the kit reads them from other programs' answers.
//
// parse accepts an absolute URL: a scheme (a letter, then letters, digits, '+', '-',
// '.'), ':' and the rest, made only of printable ASCII without blanks; "//" starts an
// authority whose host (without user information and port) is kept. Anything else
// gives none. Schemes and hosts are kept as written. Any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct URL {
    std::string text;                 // the whole address as written
    std::string scheme;               // before the first ':'
    std::optional<std::string> host;  // none without an authority
    std::string path;                 // from the authority (or the ':') to '?' or '#'

    static std::optional<URL> parse(std::string_view text);
    // The path's components without the root "/" and without empty pieces.
    std::vector<std::string> pathComponents() const;

    friend bool operator==(const URL& a, const URL& b) { return a.text == b.text; }
};

// `text` percent-encoded: every byte but ASCII letters, digits, "-._~" and those in
// `alsoKept` becomes %XX (upper-case hexadecimal).
std::string percentEncode(std::string_view text, std::string_view alsoKept = {});

// `text` percent-encoded for use as one path segment: '/' too becomes %2F.
inline std::string percentEncodePathSegment(std::string_view text) { return percentEncode(text); }

}  // namespace platform

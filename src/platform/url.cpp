#include "platform/url.h"

#include <cctype>

namespace platform {

namespace {
bool isSchemeChar(unsigned char c) {
    return std::isalnum(c) || c == '+' || c == '-' || c == '.';
}
}  // namespace

std::optional<URL> URL::parse(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (unsigned char c : text)
        if (c <= 0x20 || c >= 0x7f) return std::nullopt;
    auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
    for (std::size_t i = 0; i < colon; ++i)
        if (!isSchemeChar(static_cast<unsigned char>(text[i]))) return std::nullopt;
    URL url;
    url.text = std::string(text);
    url.scheme = std::string(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        auto end = rest.find_first_of("/?#");
        std::string_view authority = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
        if (auto at = authority.rfind('@'); at != std::string_view::npos)
            authority.remove_prefix(at + 1);
        if (authority.starts_with("[")) {
            auto close = authority.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            authority = authority.substr(0, close + 1);
        } else if (auto port = authority.find(':'); port != std::string_view::npos) {
            for (char c : authority.substr(port + 1))
                if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
            authority = authority.substr(0, port);
        }
        url.host = std::string(authority);
    }
    url.path = std::string(rest.substr(0, rest.find_first_of("?#")));
    return url;
}

std::vector<std::string> URL::pathComponents() const {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto slash = path.find('/', start);
        auto piece =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!piece.empty()) out.push_back(piece);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return out;
}

std::string percentEncode(std::string_view text, std::string_view alsoKept) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' ||
            alsoKept.find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace platform

#pragma once
// UTF-8 text to and from ICU's strings, for the modules that call ICU directly.
// Bad bytes become U+FFFD.

#include <unicode/unistr.h>

#include <string>
#include <string_view>

namespace platform::icu_string {

inline icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
}

inline std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace platform::icu_string

#include "platform/text.h"

#include "platform/icu_string.h"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/listformatter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <memory>
#include <mutex>
#include <unordered_map>

namespace platform::text {
namespace {

using platform::icu_string::unicode;
using platform::icu_string::utf8;

icu::Locale localeFor(const std::string& locale) {
    return locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
}

// Collators are costly to open and not thread-safe to share for writing; each
// thread keeps its own per locale.
icu::Collator* standardCollator(const std::string& locale) {
    thread_local std::unordered_map<std::string, std::unique_ptr<icu::Collator>> collators;
    auto& slot = collators[locale];
    if (!slot) {
        UErrorCode status = U_ZERO_ERROR;
        slot.reset(icu::Collator::createInstance(localeFor(locale), status));
        if (U_FAILURE(status) || !slot) {
            slot.reset();
            return nullptr;
        }
        slot->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        slot->setStrength(icu::Collator::SECONDARY);
    }
    return slot.get();
}

}  // namespace

bool isValidUTF8(std::string_view text) {
    int32_t i = 0;
    const int32_t n = int32_t(text.size());
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    while (i < n) {
        UChar32 c;
        U8_NEXT(s, i, n, c);
        if (c < 0) return false;
    }
    return true;
}

std::u16string toUTF16(std::string_view text) {
    const icu::UnicodeString u = unicode(text);
    return std::u16string(reinterpret_cast<const char16_t*>(u.getBuffer()), size_t(u.length()));
}

std::string fromUTF16(std::u16string_view text) {
    return utf8(icu::UnicodeString(text.data(), int32_t(text.size())));
}

size_t utf16Length(std::string_view text) { return size_t(unicode(text).length()); }

bool isWhitespace(char32_t c) { return u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE); }

bool isNewline(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isWhitespaceOrNewline(char32_t c) { return isWhitespace(c) || isNewline(c); }

std::string trimmed(std::string_view text, TrimSet set) {
    const auto inSet = [set](char32_t c) {
        switch (set) {
            case TrimSet::whitespace: return isWhitespace(c) && !isNewline(c);
            case TrimSet::newlines: return isNewline(c);
            case TrimSet::whitespaceAndNewlines: return isWhitespaceOrNewline(c);
        }
        return false;
    };
    const icu::UnicodeString u = unicode(text);
    int32_t start = 0, end = u.length();
    while (start < end && inSet(char32_t(u.char32At(start)))) start = u.moveIndex32(start, 1);
    while (end > start) {
        const int32_t before = u.moveIndex32(end, -1);
        if (!inSet(char32_t(u.char32At(before)))) break;
        end = before;
    }
    return utf8(icu::UnicodeString(u, start, end - start));
}

std::string nfc(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    const icu::UnicodeString out = n->normalize(unicode(text), status);
    return U_FAILURE(status) ? std::string(text) : utf8(out);
}

bool canonicallyEqual(std::string_view a, std::string_view b) { return a == b || nfc(a) == nfc(b); }

namespace {

// Calls `each(endIndex)` per grapheme boundary after the start, until it returns false.
template <typename F>
void forEachCharacterEnd(const icu::UnicodeString& u, F each) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) {
        for (int32_t i = 0; i < u.length();) {
            i = u.moveIndex32(i, 1);
            if (!each(i)) return;
        }
        return;
    }
    it->setText(u);
    it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; end = it->next())
        if (!each(end)) return;
}

}  // namespace

size_t characterCount(std::string_view text) {
    size_t count = 0;
    forEachCharacterEnd(unicode(text), [&](int32_t) {
        ++count;
        return true;
    });
    return count;
}

std::string prefixCharacters(std::string_view text, size_t count) {
    const icu::UnicodeString u = unicode(text);
    if (count == 0) return {};
    size_t seen = 0;
    int32_t cut = u.length();
    forEachCharacterEnd(u, [&](int32_t end) {
        if (++seen < count) return true;
        cut = end;
        return false;
    });
    return utf8(icu::UnicodeString(u, 0, cut));
}

int localizedStandardCompare(std::string_view a, std::string_view b, const std::string& locale) {
    icu::Collator* collator = standardCollator(locale);
    if (!collator) return a < b ? -1 : (a == b ? 0 : 1);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = collator->compareUTF8(icu::StringPiece(a.data(), int32_t(a.size())),
                                                      icu::StringPiece(b.data(), int32_t(b.size())), status);
    if (U_FAILURE(status)) return a < b ? -1 : (a == b ? 0 : 1);
    return r == UCOL_LESS ? -1 : (r == UCOL_EQUAL ? 0 : 1);
}

bool localizedCaseInsensitiveContains(std::string_view text, std::string_view needle,
                                      const std::string&) {
    // Full case folding is the same in every locale but Turkic ones, which the
    // callers' texts (names, titles) do not need.
    if (needle.empty()) return false;
    icu::UnicodeString hay = unicode(text);
    icu::UnicodeString pin = unicode(needle);
    hay.foldCase();
    pin.foldCase();
    return hay.indexOf(pin) >= 0;
}

std::string lowercased(std::string_view text, const std::string& locale) {
    icu::UnicodeString u = unicode(text);
    u.toLower(localeFor(locale));
    return utf8(u);
}

std::string uppercased(std::string_view text, const std::string& locale) {
    icu::UnicodeString u = unicode(text);
    u.toUpper(localeFor(locale));
    return utf8(u);
}

std::string formattedList(const std::vector<std::string>& items, ListConjunction kind, const std::string& locale) {
    if (items.empty()) return {};
    if (items.size() == 1) return items.front();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::ListFormatter> formatter(icu::ListFormatter::createInstance(
        localeFor(locale), kind == ListConjunction::conjunction ? ULISTFMT_TYPE_AND : ULISTFMT_TYPE_OR,
        ULISTFMT_WIDTH_WIDE, status));
    std::vector<icu::UnicodeString> parts;
    parts.reserve(items.size());
    for (const auto& item : items) parts.push_back(unicode(item));
    icu::UnicodeString joined;
    if (formatter && U_SUCCESS(status))
        formatter->format(parts.data(), static_cast<int32_t>(parts.size()), joined, status);
    if (!formatter || U_FAILURE(status)) {
        // Without the locale's patterns: the items with commas.
        std::string plain;
        for (size_t i = 0; i < items.size(); ++i) plain += (i ? ", " : "") + items[i];
        return plain;
    }
    return utf8(joined);
}

}  // namespace platform::text

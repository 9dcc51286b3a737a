#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

#include "kit/shared/shared_notes.h"
#include "platform/text.h"

namespace orrinvel::NoteEditing {

namespace {

// The composed character sequences of one text, in UTF-16 code units.
class Characters {
  public:
    explicit Characters(const std::u16string& units)
        : text_(units.data(), static_cast<int32_t>(units.size())) {
        UErrorCode status = U_ZERO_ERROR;
        iterator_.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) iterator_.reset();
        if (iterator_) iterator_->setText(text_);
    }
    // Whether `p` (0 < p < length) lies inside a sequence.
    bool isInside(std::size_t p) const {
        return iterator_ && !iterator_->isBoundary(static_cast<int32_t>(p));
    }
    // The start of the sequence holding `p` (preceding() would first move an offset
    // inside a surrogate pair back to the pair's start, one sequence too far).
    std::size_t start(std::size_t p) const {
        iterator_->following(static_cast<int32_t>(p));
        return static_cast<std::size_t>(iterator_->previous());
    }
    std::size_t end(std::size_t p) const {
        return static_cast<std::size_t>(iterator_->following(static_cast<int32_t>(p)));
    }

  private:
    icu::UnicodeString text_;
    std::unique_ptr<icu::BreakIterator> iterator_;
};

}  // namespace

std::pair<Range, Range> changedRanges(std::string_view oldText, std::string_view newText) {
    const std::u16string a = platform::text::toUTF16(oldText), b = platform::text::toUTF16(newText);
    const std::size_t L = a.size(), M = b.size(), N = std::min(L, M);
    const Characters oldChars(a), newChars(b);

    std::size_t p = 0;
    while (p < N && a[p] == b[p]) ++p;
    for (bool moved = true; moved;) {
        moved = false;
        if (p > 0 && p < L && oldChars.isInside(p)) p = oldChars.start(p), moved = true;
        if (p > 0 && p < M && newChars.isInside(p)) p = newChars.start(p), moved = true;
    }

    std::size_t s = 0;
    while (s < N - p && a[L - 1 - s] == b[M - 1 - s]) ++s;
    for (bool moved = true; moved && s > 0;) {
        moved = false;
        if (L - s > 0 && oldChars.isInside(L - s)) {
            const std::size_t end = oldChars.end(L - s);
            s = end >= L ? 0 : L - end;
            moved = true;
        }
        if (s > 0 && M - s > 0 && newChars.isInside(M - s)) {
            const std::size_t end = newChars.end(M - s);
            s = end >= M ? 0 : M - end;
            moved = true;
        }
    }
    return {Range{p, L - s - p}, Range{p, M - s - p}};
}

Range carrySelection(Range selection, std::string_view oldText, std::string_view newText) {
    const auto [oldChange, newChange] = changedRanges(oldText, newText);
    const auto L = static_cast<long long>(platform::text::utf16Length(oldText));
    const auto M = static_cast<long long>(platform::text::utf16Length(newText));
    const auto c = static_cast<long long>(oldChange.location);
    const auto k = static_cast<long long>(oldChange.length);
    const auto e = static_cast<long long>(newChange.location + newChange.length);
    auto carry = [&](long long x) {
        if (x <= c) return x;
        if (x >= c + k) return x + (M - L);
        return e;
    };
    const long long a = static_cast<long long>(selection.location);
    const long long b = a + static_cast<long long>(selection.length);
    const long long location = std::clamp(carry(a), 0LL, M);
    const long long end = std::clamp(carry(b), location, M);
    return {static_cast<std::size_t>(location), static_cast<std::size_t>(end - location)};
}

}  // namespace orrinvel::NoteEditing

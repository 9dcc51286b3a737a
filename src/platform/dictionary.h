#pragma once
// The system dictionary: a word's definition as one paragraph of plain text.
//
// Linux has no such service (the dictionaries it packages use other layouts), so
// copyTextDefinition finds nothing unless a back-end is installed; tests install one that
// serves their own texts. Any thread; the back-end is called on the caller's thread and must
// be installed before and removed after the calls that use it.

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform::dictionary {

// A range of a text in UTF-16 code units.
struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;
};

using Backend = std::function<std::optional<std::string>(std::string_view text, TextRange range)>;

namespace detail {
inline std::mutex& backendLock() {
    static std::mutex lock;
    return lock;
}
inline Backend& backendSlot() {
    static Backend backend;
    return backend;
}
}  // namespace detail

// Replaces the back-end (an empty one: none). Returns the previous back-end.
inline Backend installBackend(Backend backend) {
    std::lock_guard guard(detail::backendLock());
    return std::exchange(detail::backendSlot(), std::move(backend));
}

// The definition of the word at `range` of `text` in the user's default dictionaries, or none.
inline std::optional<std::string> copyTextDefinition(std::string_view text, TextRange range) {
    Backend backend;
    {
        std::lock_guard guard(detail::backendLock());
        backend = detail::backendSlot();
    }
    if (!backend) return std::nullopt;
    return backend(text, range);
}

}  // namespace platform::dictionary

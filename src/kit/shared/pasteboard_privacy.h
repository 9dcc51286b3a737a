#pragma once
// Pasteboard marker types that say an item is concealed (a password), transient or
// generated, and so not for a clipboard history. Apps that record the clipboard
// call isPrivate before they keep or pin an item; the clipboard pins document does
// not call it. Any thread.

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace orrinvel::PasteboardPrivacy {

// The marker types recognised, built once on first use.
const std::unordered_set<std::string>& markers();

// True when one of `types` is a marker (exact text: case and every character count).
bool isPrivate(const std::vector<std::string>& types);

// The type that names the application an item came from; published, not a marker.
inline constexpr std::string_view sourceType = "org.nspasteboard.source";

}  // namespace orrinvel::PasteboardPrivacy

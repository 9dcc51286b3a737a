#pragma once
// The small fixed set of app categories that screen-time views group apps by, mapped
// from the category an app declares (LSApplicationCategoryType, "public.app-category.…"),
// and a lookup by bundle identifier through the workspace, remembered per identifier
// (the memo starts again from empty once it holds more than 256). Any thread: the memo
// takes a lock, released while the workspace and the bundle are read.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orrinvel {

enum class MacAppCategory {
    developerTools,
    productivity,
    social,
    entertainment,
    creativity,
    games,
    education,
    health,
    utilities,
    other,
};

const std::vector<MacAppCategory>& allMacAppCategories();
std::string_view rawValue(MacAppCategory category);
std::optional<MacAppCategory> macAppCategory(std::string_view rawValue);
std::string_view title(MacAppCategory category);
std::string_view shortTitle(MacAppCategory category);

// From an LSApplicationCategoryType value; always a case.
MacAppCategory macAppCategory(const std::optional<std::string>& categoryType);
// The installed app's category, remembered.
MacAppCategory macAppCategoryForBundleID(const std::string& bundleID);
std::size_t macAppCategoryMemoSize();

// The LSApplicationCategoryType of the bundle at `bundle`, when it is text.
std::optional<std::string> readCategoryType(const std::filesystem::path& bundle);

}  // namespace orrinvel

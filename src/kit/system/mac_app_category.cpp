#include "kit/system/mac_app_category.h"

#include <map>
#include <mutex>

#include "platform/bundle.h"
#include "platform/workspace.h"

namespace orrinvel {

namespace {

struct Names {
    MacAppCategory category;
    std::string_view raw, title, shortTitle;
};

constexpr Names kNames[] = {
    {MacAppCategory::developerTools, "developerTools", "Developer Tools", "Developer"},
    {MacAppCategory::productivity, "productivity", "Productivity and Finance", "Productivity"},
    {MacAppCategory::social, "social", "Social and Communication", "Social"},
    {MacAppCategory::entertainment, "entertainment", "Entertainment and Music", "Entertainment"},
    {MacAppCategory::creativity, "creativity", "Creativity and Graphics", "Creativity"},
    {MacAppCategory::games, "games", "Games", "Games"},
    {MacAppCategory::education, "education", "Education and Reference", "Education"},
    {MacAppCategory::health, "health", "Health and Fitness", "Health"},
    {MacAppCategory::utilities, "utilities", "Utilities", "Utilities"},
    {MacAppCategory::other, "other", "Other", "Other"},
};

const Names& names(MacAppCategory c) {
    return kNames[static_cast<int>(c)];
}

struct Memo {
    std::mutex lock;
    std::map<std::string, MacAppCategory> entries;
};

Memo& memo() {
    static auto* m = new Memo;
    return *m;
}

// "file:///Applications/A%20B.app" → "/Applications/A B.app".
std::optional<std::filesystem::path> pathOfFileURL(const std::string& url) {
    constexpr std::string_view scheme = "file://";
    if (url.rfind(scheme, 0) != 0) return std::nullopt;
    std::string path;
    for (std::size_t i = scheme.size(); i < url.size(); ++i) {
        if (url[i] == '%' && i + 2 < url.size() && std::isxdigit((unsigned char)url[i + 1]) &&
            std::isxdigit((unsigned char)url[i + 2])) {
            path += char(std::stoi(url.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            path += url[i];
        }
    }
    if (path.empty() || path.front() != '/') return std::nullopt;
    return path;
}

}  // namespace

const std::vector<MacAppCategory>& allMacAppCategories() {
    static const std::vector<MacAppCategory> all = [] {
        std::vector<MacAppCategory> out;
        for (const auto& n : kNames) out.push_back(n.category);
        return out;
    }();
    return all;
}

std::string_view rawValue(MacAppCategory c) {
    return names(c).raw;
}
std::string_view title(MacAppCategory c) {
    return names(c).title;
}
std::string_view shortTitle(MacAppCategory c) {
    return names(c).shortTitle;
}

std::optional<MacAppCategory> macAppCategory(std::string_view raw) {
    for (const auto& n : kNames)
        if (n.raw == raw) return n.category;
    return std::nullopt;
}

MacAppCategory macAppCategory(const std::optional<std::string>& categoryType) {
    if (!categoryType) return MacAppCategory::other;
    std::string lower;
    for (char c : *categoryType) lower += char(std::tolower(static_cast<unsigned char>(c)));
    constexpr std::string_view prefix = "public.app-category.";
    if (lower.rfind(prefix, 0) != 0) return MacAppCategory::other;
    const std::string rest = lower.substr(prefix.size());
    static const std::map<std::string, MacAppCategory, std::less<>> table = {
        {"developer-tools", MacAppCategory::developerTools},
        {"productivity", MacAppCategory::productivity},
        {"business", MacAppCategory::productivity},
        {"finance", MacAppCategory::productivity},
        {"social-networking", MacAppCategory::social},
        {"entertainment", MacAppCategory::entertainment},
        {"music", MacAppCategory::entertainment},
        {"sports", MacAppCategory::entertainment},
        {"graphics-design", MacAppCategory::creativity},
        {"photography", MacAppCategory::creativity},
        {"video", MacAppCategory::creativity},
        {"education", MacAppCategory::education},
        {"reference", MacAppCategory::education},
        {"news", MacAppCategory::education},
        {"weather", MacAppCategory::education},
        {"books", MacAppCategory::education},
        {"healthcare-fitness", MacAppCategory::health},
        {"medical", MacAppCategory::health},
        {"utilities", MacAppCategory::utilities},
        {"games", MacAppCategory::games},
    };
    if (auto found = table.find(rest); found != table.end()) return found->second;
    constexpr std::string_view games = "-games";
    if (rest.size() >= games.size() && rest.compare(rest.size() - games.size(), games.size(), games) == 0)
        return MacAppCategory::games;
    return MacAppCategory::other;
}

std::optional<std::string> readCategoryType(const std::filesystem::path& bundle) {
    std::error_code ec;
    if (!std::filesystem::is_directory(bundle, ec)) return std::nullopt;
    auto b = platform::Bundle::forExecutable(bundle / "Contents" / "MacOS" / "_");
    auto value = b.objectForInfoDictionaryKey("LSApplicationCategoryType");
    return value ? value->stringValue() : std::nullopt;
}

MacAppCategory macAppCategoryForBundleID(const std::string& bundleID) {
    auto& m = memo();
    {
        std::lock_guard<std::mutex> guard(m.lock);
        if (auto found = m.entries.find(bundleID); found != m.entries.end()) return found->second;
    }
    std::optional<std::string> type;
    if (auto url = platform::Workspace::urlForApplication(bundleID))
        if (auto path = pathOfFileURL(*url)) type = readCategoryType(*path);
    MacAppCategory category = macAppCategory(type);
    std::lock_guard<std::mutex> guard(m.lock);
    if (m.entries.size() > 256) m.entries.clear();
    m.entries[bundleID] = category;
    return category;
}

std::size_t macAppCategoryMemoSize() {
    std::lock_guard<std::mutex> guard(memo().lock);
    return memo().entries.size();
}

}  // namespace orrinvel

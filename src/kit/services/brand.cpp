#include "kit/services/brand.h"

namespace orrinvel {

std::string Brand::bundleID(std::string_view suffix) { return std::string(bundleIDPrefix) + std::string(suffix); }

bool Brand::isFamilyBundleID(std::optional<std::string_view> bundleIdentifier) {
    return bundleIdentifier && bundleIdentifier->starts_with(bundleIDPrefix);
}

std::optional<std::string> FamilyApp::installedURL(std::string_view suffix) {
    return platform::Workspace::urlForApplication(Brand::bundleID(suffix));
}

std::optional<platform::RunningApplication> FamilyApp::running(std::string_view suffix) {
    auto all = platform::Workspace::runningApplications(Brand::bundleID(suffix));
    if (all.empty()) return std::nullopt;
    return all.front();
}

}  // namespace orrinvel

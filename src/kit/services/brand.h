#pragma once
// The maker's brand word, the bundle-identifier prefix of its apps, lookups of a sibling
// app by its bundle-identifier suffix, and the update channel's name.
//
// Brand and UpdateChannel are constants for any thread; FamilyApp asks the workspace and
// is called on the main thread.

#include <optional>
#include <string>
#include <string_view>

#include "platform/workspace.h"

namespace orrinvel {

struct Brand {
    static constexpr std::string_view name = "Orrinvel";
    // Every bundle identifier of the maker's apps begins with this (final dot included).
    static constexpr std::string_view bundleIDPrefix = "app.quennorbask.";

    // The prefix followed by the suffix: bundleID("tessel") is "app.quennorbask.tessel".
    static std::string bundleID(std::string_view suffix);
    // Present and beginning with the prefix (case-sensitive).
    static bool isFamilyBundleID(std::optional<std::string_view> bundleIdentifier);
};

struct UpdateChannel {
    // The brand word in lower case: the one update channel the app allows.
    static constexpr std::string_view name = "orrinvel";
};

struct FamilyApp {
    // The file URL of the installed sibling app, if the workspace knows one.
    static std::optional<std::string> installedURL(std::string_view suffix);
    // The first running instance of the sibling app, in the workspace's order.
    static std::optional<platform::RunningApplication> running(std::string_view suffix);
};

}  // namespace orrinvel

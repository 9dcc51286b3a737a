#include <sys/stat.h>

#include <algorithm>
#include <cstdint>

#include "kit/shared/clipboard_pins.h"
#include "kit/shared/shared_document.h"
#include "kit/shared/shared_json.h"
#include "kit/shared/widget_records.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/outside_file.h"
#include "platform/text.h"

namespace orrinvel {

using Pin = ClipboardPins::PinRecord;

namespace {

// The Penmar folder is another program's: read through the bounded reader, so a FIFO
// there cannot hang the document's creation and a huge file is not read.
std::optional<std::string> readPenmarFile(const std::filesystem::path& path,
                                          std::uint64_t maxBytes) {
    auto bytes = platform::readOutsideFile(path, maxBytes);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

// The pinned texts of one clipboard widget, or none when its options hold no list of texts.
std::optional<std::vector<std::string>> pinnedTexts(const nlohmann::json& widget) {
    if (shared_json::stringMember(widget, "kind") != "clipboard") return std::nullopt;
    const auto* options = shared_json::member(widget, "options");
    auto pinned = options ? shared_json::stringMember(*options, "pinned") : std::nullopt;
    if (!pinned) return std::nullopt;
    auto list = shared_json::parse(*pinned);
    return list ? shared_json::stringArray(*list) : std::nullopt;
}

// The merge of one candidate into the result; false when it could not be added.
bool mergeCandidate(std::vector<Pin>& result, const Pin& candidate,
                    const std::map<std::string, std::filesystem::path>& images) {
    auto same = std::find_if(result.begin(), result.end(), [&](const Pin& p) {
        return p.id == candidate.id || p.hasSameContent(candidate);
    });
    if (same != result.end()) {
        if (!same->appID && !same->appName) {
            same->appID = candidate.appID;
            same->appName = candidate.appName;
        }
        return false;
    }
    if (result.size() >= ClipboardPins::maxPins) return false;
    if (candidate.kind != "image") {
        result.push_back(candidate);
        return true;
    }
    auto file = images.find(candidate.id);
    if (file == images.end()) return false;
    auto bytes = readPenmarFile(file->second, ClipboardPins::imageLimit);
    auto target = ClipboardPins::imageURL(
        candidate.id, candidate.imageType.value_or(std::string(ClipboardPins::defaultImageType)));
    if (!bytes || !target || !ClipboardPins::writeImage(*bytes, *target)) return false;
    result.push_back(candidate);
    return true;
}

}  // namespace

std::vector<Pin> ClipboardPins::tesselPins(std::string_view bytes, double now) {
    std::vector<Pin> pins;
    auto parsed = shared_json::parse(bytes);
    if (!parsed || !parsed->is_array()) return pins;
    std::vector<std::string> collected;
    for (const auto& widget : *parsed) {
        auto texts = pinnedTexts(widget);
        if (!texts) continue;
        for (auto& text : *texts) {
            if (text.empty()) continue;
            const bool seen = std::any_of(collected.begin(), collected.end(), [&](const auto& c) {
                return platform::text::canonicallyEqual(c, text);
            });
            if (!seen) collected.push_back(std::move(text));
        }
    }
    for (std::size_t i = 0; i < collected.size(); ++i) {
        const std::string& text = collected[i];
        const std::string id = PinRecord::derivedID(std::string("tessel-pin") + '\0' + text);
        const double date = now - double(i);
        if (auto url = PinRecord::linkURL(text))
            pins.push_back(PinRecord::linkPin(*url, id, std::nullopt, std::nullopt, date));
        else
            pins.push_back(PinRecord::textPin(text, id, std::nullopt, std::nullopt, date));
    }
    return pins;
}

ClipboardPins::PenmarPins ClipboardPins::penmarPins(const std::filesystem::path& folder) {
    PenmarPins result;
    auto bytes = readPenmarFile(folder / "Pins.json", SharedDocumentFiles::maxFileBytes);
    if (!bytes) return result;
    auto parsed = shared_json::parse(*bytes);
    auto value = parsed ? decode(*parsed) : std::nullopt;
    if (!value) return result;
    for (auto& pin : value->pins) {
        if (pin.kind != "image") {
            result.pins.push_back(std::move(pin));
            continue;
        }
        auto id = shared_json::canonicalUUID(pin.id);
        if (!id) continue;
        const auto file = folder / "Pinned Images" /
                          (*id + "." + std::string(fileExtension(pin.imageType.value_or(
                                           std::string(defaultImageType)))));
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0) continue;
        result.images[pin.id] = file;
        result.pins.push_back(std::move(pin));
    }
    return result;
}

std::optional<ClipboardPins> ClipboardPins::importLegacy(
    const std::optional<std::string>& tessel, const std::optional<std::filesystem::path>& penmar,
    double now) {
    PenmarPins fromPenmar = penmar ? penmarPins(*penmar) : PenmarPins{};
    std::vector<Pin> candidates = std::move(fromPenmar.pins);
    if (tessel)
        for (auto& pin : tesselPins(*tessel, now)) candidates.push_back(std::move(pin));
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Pin& a, const Pin& b) { return a.date > b.date; });
    std::vector<Pin> result;
    for (const auto& candidate : candidates) (void)mergeCandidate(result, candidate, fromPenmar.images);
    if (result.empty()) return std::nullopt;
    return ClipboardPins(currentVersion, std::move(result));
}

std::optional<std::string> ClipboardPins::readTesselWidgetList() {
    std::string domainName(tesselDomain);
    if (SharedDocuments::scope()) {
        auto named = platform::Defaults::standard().stringValue("legacyTesselDomain");
        if (!named) return std::nullopt;
        domainName = *named;
    }
    auto domain = platform::Defaults::domain(domainName);
    auto data = domain ? domain->dataValue(widgetListKey) : std::nullopt;
    if (!data) return std::nullopt;
    return std::string(data->begin(), data->end());
}

std::optional<std::filesystem::path> ClipboardPins::penmarClipboardFolder() {
    if (SharedDocuments::scope()) {
        auto path = platform::Defaults::standard().stringValue("legacyPenmarClipboard");
        if (!path) return std::nullopt;
        return std::filesystem::path(*path);
    }
    return SharedDocuments::userDataFolder() / "Orrinvel Penmar" / "Clipboard";
}

std::shared_ptr<SharedDocument<ClipboardPins>> ClipboardPins::makeDocument(
    TesselSource tessel, PenmarSource penmar, platform::NotificationCenter* center) {
    if (!center) center = &platform::DistributedNotificationCenter::defaultCenter();
    const auto file = SharedDocuments::folder() / (std::string(documentName) + ".json");
    auto legacy = [&]() -> std::optional<ClipboardPins> {
        struct stat st {};
        if (::lstat(file.c_str(), &st) == 0) return std::nullopt;  // unreadable: no import
        auto tesselBytes = tessel ? tessel() : std::nullopt;
        auto penmarFolder = penmar ? penmar() : std::nullopt;
        return importLegacy(tesselBytes, penmarFolder, platform::wallTime());
    };
    auto document =
        SharedDocument<ClipboardPins>::create(std::string(documentName), ClipboardPins(), legacy, center);
    // The other apps hear of the import only once it is in the file.
    if (document && document->seedWritten())
        center->post(std::string(SharedDocuments::changed), document->key());
    return document;
}

}  // namespace orrinvel

#include "kit/shared/clipboard_pins.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <memory>

#include "kit/shared/shared_json.h"
#include "platform/internet_date.h"
#include "platform/text.h"

namespace orrinvel {

using Pin = ClipboardPins::PinRecord;

namespace {

const std::vector<std::string_view> kPinKeys = {"id",     "kind",  "text",  "paths",   "imageType",
                                                "width",  "height", "appID", "appName", "date"};
const std::vector<std::string_view> kTopKeys = {"version", "pins"};

// The shortest text that reads back as `d`, ".0" after a whole number ("5.0",
// "5.25", "-63114076800.0"); exponent form outside 1e-4 … 1e16.
std::string shortestDecimal(double d) {
    char buffer[64];
    const double magnitude = std::fabs(d);
    const bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16);
    auto result = plain ? std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed)
                        : std::to_chars(buffer, buffer + sizeof buffer, d);
    std::string text(buffer, result.ptr);
    if (plain && text.find('.') == std::string::npos) text += ".0";
    return text;
}

// Seconds, or an internet date-time to the second; anything else the distant past.
double dateMember(const nlohmann::json& object) {
    const auto* date = shared_json::member(object, "date");
    if (!date) return ClipboardPins::distantPast;
    if (date->is_number()) return date->get<double>();
    if (date->is_string()) {
        const auto& text = date->get_ref<const std::string&>();
        if (text.find('.') == std::string::npos)
            if (auto parsed = platform::parseInternetDateTime(text)) return *parsed;
    }
    return ClipboardPins::distantPast;
}

bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    return a && b && platform::text::canonicallyEqual(*a, *b);
}

bool samePaths(const std::optional<std::vector<std::string>>& a,
               const std::optional<std::vector<std::string>>& b) {
    return a && b &&
           std::equal(a->begin(), a->end(), b->begin(), b->end(),
                      [](const std::string& x, const std::string& y) {
                          return platform::text::canonicallyEqual(x, y);
                      });
}

struct CurlURL {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

std::optional<std::string> urlPart(CURLU* url, CURLUPart part) {
    char* value = nullptr;
    if (curl_url_get(url, part, &value, 0) != CURLUE_OK || !value) return std::nullopt;
    std::string text(value);
    curl_free(value);
    return text;
}

}  // namespace

std::string_view Pin::rawValue(Kind kind) {
    switch (kind) {
        case Kind::text: return "text";
        case Kind::link: return "link";
        case Kind::files: return "files";
        case Kind::image: return "image";
    }
    return "";
}

Pin Pin::make(std::string id, Kind kind, std::optional<std::string> text,
              std::optional<std::vector<std::string>> paths, std::optional<std::string> imageType,
              std::optional<double> width, std::optional<double> height,
              std::optional<std::string> appID, std::optional<std::string> appName, double date) {
    return Pin{std::move(id),       std::string(rawValue(kind)), std::move(text),
               std::move(paths),    std::move(imageType),        width,
               height,              std::move(appID),            std::move(appName),
               date,                {}};
}

Pin Pin::textPin(std::string text, std::string id, std::optional<std::string> appID,
                 std::optional<std::string> appName, double date) {
    return make(std::move(id), Kind::text, std::move(text), std::nullopt, std::nullopt,
                std::nullopt, std::nullopt, std::move(appID), std::move(appName), date);
}

Pin Pin::linkPin(std::string url, std::string id, std::optional<std::string> appID,
                 std::optional<std::string> appName, double date) {
    return make(std::move(id), Kind::link, std::move(url), std::nullopt, std::nullopt,
                std::nullopt, std::nullopt, std::move(appID), std::move(appName), date);
}

Pin Pin::filesPin(const std::vector<std::filesystem::path>& files, std::string id,
                  std::optional<std::string> appID, std::optional<std::string> appName,
                  double date) {
    std::vector<std::string> paths;
    for (const auto& f : files) paths.push_back(f.string());
    return make(std::move(id), Kind::files, std::nullopt, std::move(paths), std::nullopt,
                std::nullopt, std::nullopt, std::move(appID), std::move(appName), date);
}

Pin Pin::imagePin(std::string imageType, double width, double height, std::string id,
                  std::optional<std::string> appID, std::optional<std::string> appName,
                  double date) {
    return make(std::move(id), Kind::image, std::nullopt, std::nullopt, std::move(imageType),
                width, height, std::move(appID), std::move(appName), date);
}

std::optional<Pin::Kind> Pin::knownKind() const {
    for (Kind k : allKinds)
        if (rawValue(k) == kind) return k;
    return std::nullopt;
}

bool Pin::hasSameContent(const Pin& other) const {
    if (!platform::text::canonicallyEqual(kind, other.kind)) return false;
    if (kind == "text" || kind == "link") return sameText(text, other.text);
    if (kind == "files") return samePaths(paths, other.paths);
    return id == other.id;
}

std::optional<std::string> Pin::linkURL(std::string_view text) {
    const std::string trimmed =
        platform::text::trimmed(text, platform::text::TrimSet::whitespaceAndNewlines);
    if (trimmed.size() > 2047 && platform::text::characterCount(trimmed) > 2047) return std::nullopt;
    if (trimmed.find('\0') != std::string::npos) return std::nullopt;
    for (char32_t c : platform::text::toUTF16(trimmed))
        if (platform::text::isWhitespaceOrNewline(c)) return std::nullopt;
    std::unique_ptr<CURLU, CurlURL> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, trimmed.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
                    CURLUE_OK)
        return std::nullopt;
    auto scheme = urlPart(url.get(), CURLUPART_SCHEME);
    auto host = urlPart(url.get(), CURLUPART_HOST);
    if (!scheme || !host || host->empty()) return std::nullopt;
    std::string lower = *scheme;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower != "http" && lower != "https") return std::nullopt;
    // The parser is lenient about the slashes; a host is what follows "scheme://".
    const std::size_t authority = scheme->size() + 3;
    if (trimmed.size() <= authority || trimmed.compare(scheme->size(), 3, "://") != 0 ||
        trimmed[authority] == '/')
        return std::nullopt;
    return trimmed;
}

std::string Pin::derivedID(std::string_view text) {
    return shared_json::derivedUUID(text);
}

std::optional<Pin> Pin::decode(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    Pin pin;
    pin.unknown = ClipboardPins::decodeUnknown(json, kPinKeys);
    pin.text = shared_json::stringMember(json, "text");
    pin.paths = shared_json::stringsMember(json, "paths");
    pin.imageType = shared_json::stringMember(json, "imageType");
    pin.width = shared_json::numberMember(json, "width");
    pin.height = shared_json::numberMember(json, "height");
    pin.appID = shared_json::stringMember(json, "appID");
    pin.appName = shared_json::stringMember(json, "appName");
    pin.date = dateMember(json);
    if (auto kind = shared_json::stringMember(json, "kind")) {
        pin.kind = std::move(*kind);
    } else if (pin.imageType) {
        pin.kind = "image";
    } else if (pin.paths) {
        pin.kind = "files";
    } else if (pin.text) {
        pin.kind = linkURL(*pin.text) ? "link" : "text";
    }
    if (auto id = shared_json::uuidMember(json, "id")) {
        pin.id = std::move(*id);
    } else {
        std::string joinedPaths;
        if (pin.paths) {
            for (std::size_t i = 0; i < pin.paths->size(); ++i) {
                if (i) joinedPaths += '\n';
                joinedPaths += (*pin.paths)[i];
            }
        }
        // kind, text, paths, image type and date, NUL between neighbours.
        std::string source = pin.kind;
        source += '\0';
        source += pin.text.value_or("");
        source += '\0';
        source += joinedPaths;
        source += '\0';
        source += pin.imageType.value_or("");
        source += '\0';
        source += shortestDecimal(pin.date);
        pin.id = derivedID(source);
    }
    return pin;
}

nlohmann::json Pin::encode() const {
    nlohmann::json object = nlohmann::json::object();
    ClipboardPins::encodeUnknown(unknown, object);
    object["id"] = id;
    object["kind"] = kind;
    if (text) object["text"] = *text;
    if (paths) object["paths"] = *paths;
    if (imageType) object["imageType"] = *imageType;
    if (width) object["width"] = *width;
    if (height) object["height"] = *height;
    if (appID) object["appID"] = *appID;
    if (appName) object["appName"] = *appName;
    object["date"] = date;
    return object;
}

std::vector<Pin> ClipboardPins::add(Pin pin) {
    std::erase_if(pins, [&](const Pin& p) { return p.id == pin.id || p.hasSameContent(pin); });
    pins.insert(pins.begin(), std::move(pin));
    std::vector<Pin> cut;
    if (pins.size() > maxPins) {
        cut.assign(std::make_move_iterator(pins.begin() + maxPins), std::make_move_iterator(pins.end()));
        pins.resize(maxPins);
    }
    return cut;
}

std::optional<Pin> ClipboardPins::remove(std::string_view id) {
    auto it = std::find_if(pins.begin(), pins.end(), [&](const Pin& p) { return p.id == id; });
    if (it == pins.end()) return std::nullopt;
    Pin removed = std::move(*it);
    pins.erase(it);
    return removed;
}

std::vector<Pin> ClipboardPins::removeAll() {
    return std::exchange(pins, {});
}

std::optional<ClipboardPins> ClipboardPins::decode(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    ClipboardPins value;
    const auto* version = shared_json::member(json, "version");
    const auto v = version ? shared_json::int64Value(*version) : std::nullopt;
    value.version = std::max<std::int64_t>(v.value_or(1), 1);
    if (const auto* list = shared_json::member(json, "pins"); list && list->is_array()) {
        for (const auto& element : *list) {
            if (auto pin = Pin::decode(element)) {
                value.pins.push_back(std::move(*pin));
            } else {
                value.kept.elements.emplace_back(value.pins.size(), element);
            }
        }
    }
    value.unknown = decodeUnknown(json, kTopKeys);
    return value;
}

nlohmann::json ClipboardPins::encode() const {
    nlohmann::json object = nlohmann::json::object();
    encodeUnknown(unknown, object);
    object["version"] = version;
    object["pins"] = encodeKeptList(pins, kept);
    return object;
}

ClipboardPins::Unknown ClipboardPins::decodeUnknown(const nlohmann::json& object,
                                                    const std::vector<std::string_view>& known) {
    Unknown unknown;
    if (!object.is_object()) return unknown;
    for (const auto& [key, value] : object.items())
        if (std::find(known.begin(), known.end(), key) == known.end()) unknown.emplace(key, value);
    return unknown;
}

void ClipboardPins::encodeUnknown(const Unknown& unknown, nlohmann::json& object) {
    for (const auto& [key, value] : unknown) object[key] = value;
}

}  // namespace orrinvel

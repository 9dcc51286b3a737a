#pragma once
// The value of the shared "clipboard-pins" document: the items that the user pinned
// in any of the maker's clipboard apps, newest first, at most 30.
//
// Decoding is lenient: bad fields are left absent, elements that are no pin are
// stepped over, a pin without an id gets one derived from its content (the same in
// every app), and every key this version does not know is kept, at the top level
// and in every pin, and written back. Only a value that is not a JSON object fails.
// Numbers that were not understood keep their exact integer form.
//
// Values without shared state; any thread. The picture of an image pin lives in
// a file of its own beside the document.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/shared/kept_json.h"

#include "kit/shared/shared_document.h"

namespace orrinvel {

struct ClipboardPins {
    // Any JSON value as read (null, boolean, number, text, list, object); integers
    // stay exact.
    using AnyJSON = nlohmann::json;
    using Unknown = std::map<std::string, AnyJSON>;

    static constexpr std::string_view documentName = "clipboard-pins";
    static constexpr std::int64_t currentVersion = 1;
    static constexpr std::size_t maxPins = 30;
    // Published for the apps that make pins; the document does not check them. The
    // import copies no Penmar picture larger than imageLimit bytes.
    static constexpr std::int64_t textLimit = 200000;
    static constexpr std::int64_t imageLimit = 16000000;

    // The date of a pin whose date cannot be read: 1 January of year 1, 00:00 UTC
    // (Julian), in seconds since 2001-01-01.
    static constexpr double distantPast = -63114076800.0;

    struct PinRecord {
        enum class Kind { text, link, files, image };
        static constexpr Kind allKinds[] = {Kind::text, Kind::link, Kind::files, Kind::image};
        static std::string_view rawValue(Kind kind);

        std::string id;    // a UUID, upper case
        std::string kind;  // a Kind's raw value, or whatever another version wrote
        std::optional<std::string> text;
        std::optional<std::vector<std::string>> paths;
        std::optional<std::string> imageType;
        std::optional<double> width;
        std::optional<double> height;
        std::optional<std::string> appID;
        std::optional<std::string> appName;
        double date = 0;  // seconds since 2001-01-01 UTC
        Unknown unknown;

        // Field by field, texts by their bytes.
        friend bool operator==(const PinRecord&, const PinRecord&) = default;

        static PinRecord make(std::string id, Kind kind, std::optional<std::string> text,
                              std::optional<std::vector<std::string>> paths,
                              std::optional<std::string> imageType, std::optional<double> width,
                              std::optional<double> height, std::optional<std::string> appID,
                              std::optional<std::string> appName, double date);
        static PinRecord textPin(std::string text, std::string id, std::optional<std::string> appID,
                                 std::optional<std::string> appName, double date);
        // `url` is stored as its absolute text.
        static PinRecord linkPin(std::string url, std::string id, std::optional<std::string> appID,
                                 std::optional<std::string> appName, double date);
        static PinRecord filesPin(const std::vector<std::filesystem::path>& files, std::string id,
                                  std::optional<std::string> appID,
                                  std::optional<std::string> appName, double date);
        static PinRecord imagePin(std::string imageType, double width, double height, std::string id,
                                  std::optional<std::string> appID,
                                  std::optional<std::string> appName, double date);

        std::optional<Kind> knownKind() const;
        // Whether both pins hold the same item: equal kinds and, by kind, equal texts
        // (text, link), equal path lists (files) or equal ids (image and unknown kinds);
        // texts compared by canonical equivalence.
        bool hasSameContent(const PinRecord& other) const;

        // The text as a link: trimmed, at most 2047 characters, no white space inside,
        // an http or https URL with a host. Its absolute text (the trimmed text).
        static std::optional<std::string> linkURL(std::string_view text);
        // A UUID from the text's SHA-256 digest (first 16 bytes, version 5 and variant
        // bits set), upper case.
        static std::string derivedID(std::string_view text);

        // Never fails for a JSON object.
        static std::optional<PinRecord> decode(const nlohmann::json& json);
        nlohmann::json encode() const;
    };

    std::int64_t version = currentVersion;
    std::vector<PinRecord> pins;
    Unknown unknown;
    // Stored pins that do not decode: written back as they were, never shown.
    KeptJSON kept;

    ClipboardPins() = default;
    ClipboardPins(std::int64_t version, std::vector<PinRecord> pins)
        : version(version), pins(std::move(pins)) {}
    friend bool operator==(const ClipboardPins&, const ClipboardPins&) = default;

    // Puts `pin` first, after taking out every pin with its id or its content; returns
    // the pins cut off past maxPins, in list order.
    std::vector<PinRecord> add(PinRecord pin);
    // The first pin with that id, taken out; none when there is none.
    std::optional<PinRecord> remove(std::string_view id);
    // The former list; the list is empty afterwards.
    std::vector<PinRecord> removeAll();

    // Fails only for a value that is not a JSON object.
    static std::optional<ClipboardPins> decode(const nlohmann::json& json);
    nlohmann::json encode() const;

    // The members of `object` other than `known`; empty for a value that is no object.
    static Unknown decodeUnknown(const nlohmann::json& object,
                                 const std::vector<std::string_view>& known);
    // Writes the entries into `object` (before its known keys are set).
    static void encodeUnknown(const Unknown& unknown, nlohmann::json& object);

    // Pinned images: one file per image pin, "<UUID>.<extension>", in "Pinned Images"
    // (0700) beside the document; files 0600, written atomically through a temporary
    // ".<UUID>.<extension>.XXXXXX" beside them. Names come only from the pin's UUID and
    // the extension table, never from the stored type. Any thread.

    static constexpr std::string_view defaultImageType = "public.png";
    // The folder, made first (0700, with parents; a failure is ignored).
    static std::filesystem::path imagesFolder();
    // None when `id` is not a UUID.
    static std::optional<std::filesystem::path> imageURL(std::string_view id,
                                                         std::string_view imageType);
    // None unless the pin's kind is "image"; its type, or the default one.
    static std::optional<std::filesystem::path> imageURLForPin(const PinRecord& pin);
    // "png", "tiff", "jpg", "heic"; "data" for any other type.
    static std::string_view fileExtension(std::string_view imageType);
    // True when the bytes are stored at `location` with mode 0600.
    static bool writeImage(std::string_view bytes, const std::filesystem::path& location);
    // Deletes the files of the image pins among `pins`.
    static void removeImages(const std::vector<PinRecord>& pins);
    // Deletes the UUID-named files (and links) of the folder that no kept image pin names,
    // last modified more than `age` seconds and at least 10 minutes before `now` (wall
    // time): an image another app just wrote for a pin not yet stored stays.
    static void sweepImages(const std::vector<PinRecord>& kept, double now, double age);

    // The document and its one-time import from the sibling apps.

    static constexpr std::string_view widgetListKey = "widgets";
    using TesselSource = std::function<std::optional<std::string>()>;
    using PenmarSource = std::function<std::optional<std::filesystem::path>()>;

    // The Tessel app's "widgets" bytes, as stored now; with a scope set, of the domain
    // named by the standard domain's "legacyTesselDomain" (none without it).
    static std::optional<std::string> readTesselWidgetList();
    // The Penmar clipboard folder ($XDG_DATA_HOME/Orrinvel Penmar/Clipboard); with a scope
    // set, the path under the standard domain's "legacyPenmarClipboard" (none without it).
    static std::optional<std::filesystem::path> penmarClipboardFolder();

    // Penmar pins, then Tessel pins, newest first (stable), merged without duplicates
    // (a kept pin without app information takes the duplicate's), at most 30; image
    // pins only when their file could be copied. None when nothing was imported.
    static std::optional<ClipboardPins> importLegacy(const std::optional<std::string>& tessel,
                                                     const std::optional<std::filesystem::path>& penmar,
                                                     double now);
    // The pinned texts of the Tessel clipboard widgets, distinct and non-empty, the first
    // dated `now` and each next one a second earlier.
    static std::vector<PinRecord> tesselPins(std::string_view bytes, double now);
    struct PenmarPins {
        std::vector<PinRecord> pins;
        std::map<std::string, std::filesystem::path> images;  // by pin id
    };
    // The pins of "Pins.json"; image pins only when their file is in "Pinned Images".
    // Both are read through the platform's bounded reader ("Pins.json" at most
    // SharedDocumentFiles::maxFileBytes): a FIFO or device there is never waited on.
    static PenmarPins penmarPins(const std::filesystem::path& folder);

    // Makes the "clipboard-pins" document. While no document file exists, it is filled
    // from the sibling apps (each source asked at most once) and, once that value
    // reached the file, the change is posted on `center` (default: the distributed one).
    static std::shared_ptr<SharedDocument<ClipboardPins>> makeDocument(
        TesselSource tessel = readTesselWidgetList, PenmarSource penmar = penmarClipboardFolder,
        platform::NotificationCenter* center = nullptr);
};

}  // namespace orrinvel

#include "platform/uniform_types.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace platform {

namespace {

struct Entry {
    std::string_view extension;
    std::string_view identifier;
    bool image;
    bool package;
};

constexpr std::array<Entry, 41> table{{
    {"jpg", "public.jpeg", true, false},
    {"jpeg", "public.jpeg", true, false},
    {"jpe", "public.jpeg", true, false},
    {"png", "public.png", true, false},
    {"gif", "com.compuserve.gif", true, false},
    {"tif", "public.tiff", true, false},
    {"tiff", "public.tiff", true, false},
    {"bmp", "com.microsoft.bmp", true, false},
    {"heic", "public.heic", true, false},
    {"heif", "public.heif", true, false},
    {"webp", "org.webmproject.webp", true, false},
    {"ico", "com.microsoft.ico", true, false},
    {"icns", "com.apple.icns", true, false},
    {"psd", "com.adobe.photoshop-image", true, false},
    {"tga", "com.truevision.tga-image", true, false},
    {"svg", "public.svg-image", true, false},
    {"dng", "com.adobe.raw-image", true, false},
    {"cr2", "com.canon.cr2-raw-image", true, false},
    {"nef", "com.nikon.raw-image", true, false},
    {"arw", "com.sony.arw-raw-image", true, false},
    {"avif", "public.avif", true, false},
    {"jxl", "public.jpeg-xl", true, false},
    {"pxd", "com.pixelmatorteam.pixelmator.document-pro", true, true},
    {"txt", "public.plain-text", false, false},
    {"text", "public.plain-text", false, false},
    {"md", "net.daringfireball.markdown", false, false},
    {"rtf", "public.rtf", false, false},
    {"pdf", "com.adobe.pdf", false, false},
    {"html", "public.html", false, false},
    {"json", "public.json", false, false},
    {"xml", "public.xml", false, false},
    {"zip", "public.zip-archive", false, false},
    {"mp3", "public.mp3", false, false},
    {"m4a", "com.apple.m4a-audio", false, false},
    {"mp4", "public.mpeg-4", false, false},
    {"mov", "com.apple.quicktime-movie", false, false},
    {"wav", "com.microsoft.waveform-audio", false, false},
    {"csv", "public.comma-separated-values-text", false, false},
    {"app", "com.apple.application-bundle", false, true},
    {"photoslibrary", "com.apple.photos.library", false, true},
    {"bundle", "com.apple.bundle", false, true},
}};

}  // namespace

std::optional<UniformType> uniformTypeForExtension(std::string_view extension) {
    std::string lower(extension);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    for (const Entry& e : table)
        if (e.extension == lower)
            return UniformType{std::string(e.identifier), e.image, e.package, !e.package};
    return std::nullopt;
}

}  // namespace platform

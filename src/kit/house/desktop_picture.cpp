#include "kit/house/desktop_picture.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <string_view>

#include "kit/services/brand_images.h"
#include "platform/desktop_picture.h"
#include "platform/file_manager.h"
#include "platform/outside_file.h"
#include "platform/screens.h"
#include "platform/workspace.h"
#include "view/render/image_source.h"

namespace house {

using namespace view;
namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 5> kGuardedNames = {"Pictures", "Desktop", "Documents",
                                                           "Downloads", "Library/Mobile Documents"};
constexpr std::array<std::string_view, 4> kUserDirKeys = {"XDG_PICTURES_DIR", "XDG_DESKTOP_DIR",
                                                          "XDG_DOCUMENTS_DIR", "XDG_DOWNLOAD_DIR"};

// The whole of a small regular file, read without following a link or blocking.
std::optional<std::string> readRegularFile(const fs::path& path, std::uintmax_t limit) {
    auto bytes = platform::readOutsideFile(path, limit, platform::FollowLinks::no);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

// The folders the user's folder settings name under home ("$HOME/Bilder" or an
// absolute path); the home folder itself names none.
std::vector<fs::path> userDirs(const fs::path& home) {
    std::vector<fs::path> out;
    auto text = readRegularFile(home / ".config" / "user-dirs.dirs", 64 * 1024);
    if (!text) return out;
    std::string_view rest = *text;
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        for (std::string_view key : kUserDirKeys) {
            if (line.substr(0, key.size()) != key || line.substr(key.size(), 2) != "=\"") continue;
            std::string_view value = line.substr(key.size() + 2);
            size_t quote = value.find('"');
            if (quote == std::string_view::npos) continue;
            value = value.substr(0, quote);
            fs::path dir;
            if (value.substr(0, 6) == "$HOME/")
                dir = home / std::string(value.substr(6));
            else if (!value.empty() && value[0] == '/')
                dir = std::string(value);
            else
                continue;
            out.push_back(dir.lexically_normal());
        }
    }
    return out;
}

// Whether `inner` lies below `outer` (both absolute and normal), component by component.
bool isBelow(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin(), o = outer.begin();
    for (; o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;  // the empty name after a trailing slash
        if (i == inner.end() || *i != *o) return false;
    }
    for (; i != inner.end(); ++i)
        if (!i->empty()) return true;
    return false;
}

// The path as given, made normal, and as its links resolve (when it exists).
std::vector<fs::path> spellings(const fs::path& p) {
    std::vector<fs::path> out{p.lexically_normal()};
    std::error_code ec;
    fs::path real = fs::canonical(p, ec);
    if (!ec && real != out.front()) out.push_back(real);
    return out;
}

}  // namespace

std::vector<fs::path> guardedFolders(const fs::path& home) {
    std::vector<fs::path> out;
    auto add = [&out](const fs::path& folder) {
        for (const auto& p : spellings(folder))
            if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
    };
    for (const auto& h : spellings(home)) {
        for (std::string_view name : kGuardedNames) add(h / std::string(name));
        for (const auto& dir : userDirs(h))
            // Only a folder inside home; one that names home itself turns the setting off.
            if (isBelow(dir, h.lexically_normal())) add(dir);
    }
    return out;
}

bool isInGuardedFolder(const fs::path& picture, const fs::path& home) {
    const auto folders = guardedFolders(home);
    for (const auto& p : spellings(picture))
        for (const auto& folder : folders)
            if (isBelow(p, folder)) return true;
    return false;
}

std::optional<BitmapRef> readDesktopImage(const std::optional<std::string>& url,
                                          const std::optional<fs::path>& home,
                                          const PictureOpener& open) {
    if (!url || !home || home->empty() || !open) return std::nullopt;
    auto path = platform::pathOfFileURL(*url);
    if (!path || !path->is_absolute()) return std::nullopt;
    fs::path homePath = home->is_absolute() ? *home : fs::absolute(*home);
    if (isInGuardedFolder(*path, homePath)) return std::nullopt;
    std::error_code ec;
    fs::path real = fs::canonical(*path, ec);
    if (ec) return std::nullopt;
    return open(real);
}

std::optional<BitmapRef> openDesktopPictureFile(const fs::path& path) {
    auto bytes = readRegularFile(path, kMaxPictureFileBytes);
    if (!bytes) return std::nullopt;
    return thumbnailFromData(*bytes, {.maxPixelSize = kDesktopImageMaxPixels,
                                      .maxSourcePixels = kMaxPicturePixels,
                                      .applyOrientation = true});
}

DesktopImageSource systemDesktopImageSource() {
    return {
        .url = []() -> std::optional<std::string> {
            auto screen = platform::mainScreen();
            if (!screen) return std::nullopt;
            return platform::Workspace::desktopImageURL(*screen);
        },
        .home = [] { return platform::homeDirectoryForCurrentUser(); },
        .open = openDesktopPictureFile,
    };
}

namespace {

struct SharedImage {
    std::mutex lock;  // guards source and started
    DesktopImageSource source = systemDesktopImageSource();
    bool started = false;
    std::once_flag once;
    std::optional<BitmapRef> image;
};

SharedImage& shared() {
    static SharedImage s;
    return s;
}

}  // namespace

const std::optional<BitmapRef>& DesktopPicture::desktopImage() {
    SharedImage& s = shared();
    std::call_once(s.once, [&s] {
        DesktopImageSource source;
        {
            std::lock_guard<std::mutex> g(s.lock);
            s.started = true;
            source = s.source;
        }
        auto url = source.url ? source.url() : std::nullopt;
        auto home = source.home ? source.home() : std::nullopt;
        s.image = readDesktopImage(url, home, source.open);
    });
    return s.image;
}

bool DesktopPicture::setDesktopImageSource(DesktopImageSource source) {
    SharedImage& s = shared();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.started) return false;
    s.source = std::move(source);
    return true;
}

View desktopPictureDrawing(const std::optional<BitmapRef>& desktop,
                           const std::optional<BitmapRef>& dawn) {
    if (desktop && *desktop) {
        return Image(*desktop, {.resizable = true,
                                .contentMode = ContentMode::fill,
                                .anchor = Alignment::top()})
            .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top()});
    }
    if (dawn && *dawn) {
        BitmapRef illustration = *dawn;
        return GeometryReader([illustration](Size space) {
            const Size d = illustration->pixelSize();
            const double r = d.height / std::max(1.0, d.width);
            const double h = std::max(space.width * r, space.height / 0.7);
            const double w = r > 0 ? h / r : space.width;
            return Image(illustration, {.resizable = true})
                .frame(w, h)
                .offset(0, -0.3 * h)
                .frame(space.width, space.height, Alignment::top());
        });
    }
    return ColorFill(ColorValue(Color{0.16, 0.23, 0.55, 1}));
}

View DesktopPicture::body() const {
    bool dawnFirst = prefersDawn;
    return Component("DesktopPicture", dawnFirst, [](bool dawnFirst, const Environment&) {
        // Read here, when the first picture that wants it is built, not before.
        std::optional<BitmapRef> none;
        return desktopPictureDrawing(dawnFirst ? none : desktopImage(),
                                     orrinvel::OrrinvelDawn::image());
    });
}

}  // namespace house

#include "view/windows/frame_autosave_file.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/log.h"
#include "view/windows/application.h"

namespace view {

namespace fs = std::filesystem;
using platform::Rect;

namespace {

const platform::Logger& log() {
    static const platform::Logger logger("app.quennorbask.kesta", "windows");
    return logger;
}

std::map<std::string, Rect> readAll(const fs::path& file, bool report) {
    std::map<std::string, Rect> out;
    std::ifstream in(file);
    if (!in) return out;
    std::stringstream text;
    text << in.rdbuf();
    auto json = nlohmann::json::parse(text.str(), nullptr, false);
    if (!json.is_object()) {
        if (report) log().error("window frames in " + file.string() + " do not read; they are left as they are");
        return out;
    }
    for (auto& [name, v] : json.items()) {
        if (!v.is_array() || v.size() != 4) continue;
        bool numbers = true;
        for (auto& n : v) numbers = numbers && n.is_number();
        if (!numbers) continue;
        Rect r{v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), v[3].get<double>()};
        if (r.width() > 0 && r.height() > 0) out[name] = r;
    }
    return out;
}

void writeAll(const fs::path& file) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto& [name, r] : windowFrameAutosaves())
        json[name] = {r.minX(), r.minY(), r.width(), r.height()};
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    const fs::path temporary = file.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        if (!out) return;
        out << json.dump(2) << "\n";
        if (!out) return;
    }
    fs::rename(temporary, file, ec);
}

}  // namespace

fs::path FrameAutosaveFile::defaultPath(const std::string& bundleIdentifier) {
    fs::path home;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x && fs::path(x).is_absolute()) home = x;
    else if (const char* h = std::getenv("HOME"); h && *h) home = fs::path(h) / ".config";
    if (home.empty()) return {};
    return home / bundleIdentifier / "window-frames.json";
}

void FrameAutosaveFile::install(const fs::path& file) {
    if (file.empty()) return;
    // A file that does not read is never overwritten.
    std::error_code ec;
    const bool exists = fs::exists(file, ec);
    auto saved = readAll(file, true);
    const bool writable = !exists || !saved.empty() || fs::file_size(file, ec) == 0;
    for (const auto& [name, r] : saved) windowFrameAutosaves()[name] = r;
    if (!writable) return;
    windowFrameAutosaveListener() = [file](const std::string&, Rect) { writeAll(file); };
}

void FrameAutosaveFile::uninstall() { windowFrameAutosaveListener() = nullptr; }

std::optional<Rect> FrameAutosaveFile::read(const fs::path& file, const std::string& name) {
    auto all = readAll(file, false);
    if (auto it = all.find(name); it != all.end()) return it->second;
    return std::nullopt;
}

}  // namespace view

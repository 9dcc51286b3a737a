// kesta-render-welcome: draws the welcome flow's pages and building blocks to PNG
// files, in both appearances, like kesta-render.
//
//   kesta-render-welcome [--out FOLDER] [--scale N] [NAME…]     (no name: every view)
//   kesta-render-welcome --list

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "view/host.h"
#include "welcome_steps_gallery.h"

int main(int argc, char** argv) {
    std::filesystem::path out = ".";
    double scale = 2;
    std::vector<std::string> names;
    std::vector<gallery::Entry> entries{{"welcome-blocks", {1000, 620}, gallery::welcomeBlocksSheet}};
    for (const auto& e : gallery::welcomeStepEntries()) entries.push_back(e);
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (a == "--scale" && i + 1 < argc) {
            scale = std::atof(argv[++i]);
            if (scale <= 0 || scale > 8) scale = 2;
        } else if (a == "--list") {
            for (const auto& e : entries) std::printf("%s\n", e.name.c_str());
            return 0;
        } else {
            names.push_back(a);
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    int failures = 0;
    for (const auto& e : entries) {
        if (!names.empty() && std::find(names.begin(), names.end(), e.name) == names.end()) continue;
        for (auto appearance : {view::Appearance::light, view::Appearance::dark}) {
            view::ViewHost host;
            view::Environment env;
            env.appearance = appearance;
            host.setEnvironment(env);
            host.setRoot(e.make());
            host.layout(e.size);
            host.update();
            auto file = out / (e.name + "-" + std::string(view::appearanceName(appearance)) + ".png");
            if (!host.writePNG(file, e.size, scale)) {
                std::fprintf(stderr, "kesta-render-welcome: could not write %s\n", file.c_str());
                ++failures;
            } else {
                std::printf("%s\n", file.c_str());
            }
        }
    }
    return failures ? 1 : 0;
}

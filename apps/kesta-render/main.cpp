// kesta-render: draws the kit's gallery views to PNG files, in both appearances
// and both system branches, so a person can look at them.
//
//   kesta-render [--out FOLDER] [--scale N] [NAME…]     (no name: every view)
//   kesta-render --list
//   --threads N: draw on N threads (1: on one, as a reference for the bands)

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gallery.h"
#include "platform/sim/sim_desktop.h"
#include "view/render/band_render.h"
#include "view/host.h"

int main(int argc, char** argv) {
    // The views are drawn on the simulated desktop.
    platform::installDesktop(platform::sim::SimDesktop::current());
    std::filesystem::path out = ".";
    double scale = 2;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (a == "--scale" && i + 1 < argc) {
            scale = std::atof(argv[++i]);
            if (scale <= 0 || scale > 8) scale = 2;
        } else if (a == "--threads" && i + 1 < argc) {
            view::setRenderThreads(std::max(0, std::atoi(argv[++i])));
        } else if (a == "--list") {
            for (const auto& e : gallery::entries()) std::printf("%s\n", e.name.c_str());
            return 0;
        } else if (a == "--help" || a == "-h") {
            std::printf("usage: kesta-render [--out FOLDER] [--scale N] [--threads N] [NAME...] | --list\n");
            return 0;
        } else {
            names.push_back(a);
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    int failures = 0;
    for (const auto& name : names) {
        bool known = false;
        for (const auto& e : gallery::entries()) known = known || e.name == name;
        if (!known) {
            std::fprintf(stderr, "kesta-render: no view named %s\n", name.c_str());
            ++failures;
        }
    }
    for (const auto& e : gallery::entries()) {
        if (!names.empty() && std::find(names.begin(), names.end(), e.name) == names.end())
            continue;
        for (int version : {15, 26}) {
            view::setSystemMajorVersion(version);
            for (auto appearance : {view::Appearance::light, view::Appearance::dark}) {
                view::ViewHost host;
                gallery::settle(host, e, appearance);
                auto file = out / (e.name + "-" + std::string(view::appearanceName(appearance)) +
                                   "-" + std::to_string(version) + ".png");
                if (!host.writePNG(file, e.size, scale)) {
                    std::fprintf(stderr, "kesta-render: could not write %s\n", file.c_str());
                    ++failures;
                } else {
                    std::printf("%s\n", file.c_str());
                }
            }
        }
    }
    return failures ? 1 : 0;
}

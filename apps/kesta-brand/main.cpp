// kesta-brand: writes the brand images to PNG files so a person can look at them.
//
//   kesta-brand [--out FOLDER] [--height POINTS] [--scale N]
//
// Writes orrinvel-mark-<height>.png (the menu-bar mark, alpha only) and
// orrinvel-dawn.png (the dawn illustration at its canvas size).

#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kit/services/brand_images.h"

int main(int argc, char** argv) {
    std::filesystem::path out = ".";
    double height = 18, scale = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (a == "--height" && i + 1 < argc) {
            height = std::atof(argv[++i]);
        } else if (a == "--scale" && i + 1 < argc) {
            scale = std::atof(argv[++i]);
        } else {
            // Asked for: on standard output with success; after a wrong argument: standard error.
            bool asked = a == "--help" || a == "-h";
            std::fputs("usage: kesta-brand [--out FOLDER] [--height POINTS] [--scale N]\n",
                       asked ? stdout : stderr);
            return asked ? 0 : 2;
        }
    }
    if (!(height > 0 && height <= 512) || !(scale > 0 && scale <= 16)) {
        std::fprintf(stderr, "kesta-brand: height must be in (0, 512] and scale in (0, 16]\n");
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    int failures = 0;
    char name[64];
    std::snprintf(name, sizeof name, "orrinvel-mark-%g.png", height);
    auto mark = out / name;
    if (orrinvel::OrrinvelMark::image(height).writeAlphaPNG(mark, scale)) {
        std::printf("%s\n", mark.c_str());
    } else {
        std::fprintf(stderr, "kesta-brand: could not write %s\n", mark.c_str());
        ++failures;
    }
    auto dawn = out / "orrinvel-dawn.png";
    const auto& image = orrinvel::OrrinvelDawn::image();
    if (image && cairo_surface_write_to_png((*image)->surface(), dawn.c_str()) == CAIRO_STATUS_SUCCESS) {
        std::printf("%s\n", dawn.c_str());
    } else {
        std::fprintf(stderr, "kesta-brand: could not write %s\n", dawn.c_str());
        ++failures;
    }
    return failures ? 1 : 0;
}

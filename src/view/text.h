#pragma once
// Text: the system font and its variants, and text measured and laid out with
// Pango on one fixed fontconfig set, so the same text gives the same pixels on
// every run.
//
// The font set is explicit: Inter (default design, weights thin to black),
// Comfortaa (rounded design, falling back to Inter for symbols it lacks) and
// DejaVu Sans Mono (monospaced), loaded from their Debian folders into a
// private fontconfig configuration; the machine's own font settings are not read.
// Main thread only.

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "view/render/text_layout.h"

namespace view {

enum class FontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };
enum class FontDesign { standard, rounded, monospaced };

struct Font {
    double size = 13;
    FontWeight weight = FontWeight::regular;
    FontDesign design = FontDesign::standard;
    bool monospacedDigits = false;

    static Font system(double size, FontWeight w = FontWeight::regular,
                       FontDesign d = FontDesign::standard) {
        return {size, w, d, false};
    }
    Font withWeight(FontWeight w) const {
        Font f = *this;
        f.weight = w;
        return f;
    }
    Font monospacedDigit() const {
        Font f = *this;
        f.monospacedDigits = true;
        return f;
    }
    friend bool operator==(const Font&, const Font&) = default;
};

std::string_view fontWeightName(FontWeight w);

enum class TextAlignment { leading, center, trailing };

// How a text is set, beyond its font.
struct TextStyle {
    Font font;
    double tracking = 0;     // extra points between letters
    double lineSpacing = 0;  // extra points between lines
    std::optional<int> lineLimit;
    double minimumScaleFactor = 1;
    TextAlignment alignment = TextAlignment::leading;
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// Lays out `text` for a proposed width and height (none: the ideal, unlimited).
TextLayout layoutText(const std::string& text, const TextStyle& style, std::optional<double> width,
                      std::optional<double> height);

// Forgets the shaped texts kept for reuse (benchmarks of a cold start).
void resetTextLayoutCache();
// Whether this process has laid out any text: its fonts then stay with the
// process, and the drawing library's caches must not be released.
bool hasLaidOutText();

// The Pango family list and weight used for a font (for dumps and tests).
std::string fontDescriptionString(const Font& font);

}  // namespace view

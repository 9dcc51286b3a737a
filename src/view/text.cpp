#include "view/text.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <list>
#include <mutex>
#include <type_traits>
#include <unordered_map>


#include "platform/log.h"

namespace view {

namespace {

constexpr std::array<const char*, 3> kFontFolders = {
    "/usr/share/fonts/opentype/inter",
    "/usr/share/fonts/truetype/comfortaa",
    "/usr/share/fonts/truetype/dejavu",
};

// The one font map and context of the process, built on first use.
class TextSystem {
  public:
    static TextSystem& shared() {
        static TextSystem system;
        return system;
    }
    PangoContext* context() const { return context_.get(); }

    static bool& built() {
        static bool once = false;
        return once;
    }

  private:
    TextSystem() {
        built() = true;
        FcConfig* config = FcConfigCreate();
        // Only a cache folder comes from configuration; the fonts are the ones below.
        static const char kCacheOnly[] =
            "<?xml version=\"1.0\"?><fontconfig><cachedir "
            "prefix=\"xdg\">fontconfig</cachedir></fontconfig>";
        FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kCacheOnly),
                                       FcFalse);
        int found = 0;
        for (const char* folder : kFontFolders) {
            if (std::filesystem::is_directory(folder)) {
                FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(folder));
                ++found;
            }
        }
        if (found < static_cast<int>(kFontFolders.size()))
            platform::Logger("app.quennorbask.kesta", "view")
                .error(
                    "font folders missing: text falls back; install the fonts of scripts/deps.txt");
        PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
        FcConfigDestroy(config);  // the font map keeps its own reference
        fontMap_.reset(map);
        context_.reset(pango_font_map_create_context(map));
        pango_cairo_context_set_resolution(context_.get(), 72);  // one point, one unit
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(context_.get(), options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(context_.get(), FALSE);
    }
    Handle<PangoFontMap, detail::unrefGObject<PangoFontMap>> fontMap_;
    PangoContextHandle context_;
};

PangoWeight pangoWeight(FontWeight w) {
    switch (w) {
        case FontWeight::ultraLight:
            return PANGO_WEIGHT_ULTRALIGHT;
        case FontWeight::thin:
            return PANGO_WEIGHT_THIN;
        case FontWeight::light:
            return PANGO_WEIGHT_LIGHT;
        case FontWeight::regular:
            return PANGO_WEIGHT_NORMAL;
        case FontWeight::medium:
            return PANGO_WEIGHT_MEDIUM;
        case FontWeight::semibold:
            return PANGO_WEIGHT_SEMIBOLD;
        case FontWeight::bold:
            return PANGO_WEIGHT_BOLD;
        case FontWeight::heavy:
            return PANGO_WEIGHT_ULTRABOLD;
        case FontWeight::black:
            return PANGO_WEIGHT_HEAVY;
    }
    return PANGO_WEIGHT_NORMAL;
}

const char* families(FontDesign d) {
    switch (d) {
        case FontDesign::standard:
            return "Inter";
        case FontDesign::rounded:
            return "Comfortaa,Inter";
        case FontDesign::monospaced:
            return "DejaVu Sans Mono,Inter";
    }
    return "Inter";
}

PangoFontDescriptionHandle description(const Font& font, double scale) {
    PangoFontDescriptionHandle d(pango_font_description_new());
    pango_font_description_set_family(d.get(), families(font.design));
    pango_font_description_set_weight(d.get(), pangoWeight(font.weight));
    pango_font_description_set_absolute_size(d.get(), font.size * scale * PANGO_SCALE);
    return d;
}

PangoAlignment pangoAlignment(TextAlignment a) {
    switch (a) {
        case TextAlignment::leading:
            return PANGO_ALIGN_LEFT;
        case TextAlignment::center:
            return PANGO_ALIGN_CENTER;
        case TextAlignment::trailing:
            return PANGO_ALIGN_RIGHT;
    }
    return PANGO_ALIGN_LEFT;
}

bool finite(std::optional<double> v) {
    return v && std::isfinite(*v);
}

// Sets the text up at one scale; returns the layout.
PangoLayoutHandle makeLayout(const std::string& text, const TextStyle& style, double scale,
                             std::optional<double> width, std::optional<double> height) {
    PangoLayoutHandle layout(pango_layout_new(TextSystem::shared().context()));
    pango_layout_set_text(layout.get(), text.c_str(), static_cast<int>(text.size()));
    auto desc = description(style.font, scale);
    pango_layout_set_font_description(layout.get(), desc.get());
    if (style.tracking != 0 || style.font.monospacedDigits) {
        PangoAttrListHandle attrs(pango_attr_list_new());
        if (style.tracking != 0)
            pango_attr_list_insert(attrs.get(), pango_attr_letter_spacing_new(static_cast<int>(
                                                    std::lround(style.tracking * PANGO_SCALE))));
        if (style.font.monospacedDigits)
            pango_attr_list_insert(attrs.get(), pango_attr_font_features_new("tnum"));
        pango_layout_set_attributes(layout.get(), attrs.get());
    }
    pango_layout_set_spacing(layout.get(),
                             static_cast<int>(std::lround(style.lineSpacing * PANGO_SCALE)));
    pango_layout_set_alignment(layout.get(), pangoAlignment(style.alignment));
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    if (finite(width)) {
        pango_layout_set_width(layout.get(),
                               static_cast<int>(std::ceil(std::max(0.0, *width) * PANGO_SCALE)));
        if (style.lineLimit) {
            pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
            pango_layout_set_height(layout.get(), -std::max(1, *style.lineLimit));
        } else if (finite(height)) {
            pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
            // At least one line always shows.
            pango_layout_set_height(layout.get(),
                                    static_cast<int>(std::max(0.0, *height) * PANGO_SCALE));
        }
    } else if (style.lineLimit) {
        // No width to wrap in: every paragraph stays on its own line(s).
        pango_layout_set_width(layout.get(), -1);
    }
    return layout;
}

Size logicalSize(PangoLayout* layout) {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return {static_cast<double>(logical.width) / PANGO_SCALE,
            static_cast<double>(logical.height) / PANGO_SCALE};
}

double naturalWidth(const std::string& text, const TextStyle& style) {
    auto layout = makeLayout(text, style, 1, std::nullopt, std::nullopt);
    return logicalSize(layout.get()).width;
}

}  // namespace

std::string_view fontWeightName(FontWeight w) {
    switch (w) {
        case FontWeight::ultraLight:
            return "ultraLight";
        case FontWeight::thin:
            return "thin";
        case FontWeight::light:
            return "light";
        case FontWeight::regular:
            return "regular";
        case FontWeight::medium:
            return "medium";
        case FontWeight::semibold:
            return "semibold";
        case FontWeight::bold:
            return "bold";
        case FontWeight::heavy:
            return "heavy";
        case FontWeight::black:
            return "black";
    }
    return "regular";
}

std::string fontDescriptionString(const Font& font) {
    auto d = description(font, 1);
    char* s = pango_font_description_to_string(d.get());
    std::string out = s;
    g_free(s);
    return out;
}

namespace {

// Layouts of recent texts for their proposals: a panel built again, a page shown
// again or many views with the same label shape each text once. Main thread only.
class NaturalLayoutCache {
  public:
    static NaturalLayoutCache& shared() {
        static NaturalLayoutCache cache;
        return cache;
    }
    std::optional<TextLayout> find(const std::string& key) {
        auto it = entries_.find(key);
        if (it == entries_.end()) return std::nullopt;
        order_.splice(order_.begin(), order_, it->second.second);
        return it->second.first;
    }
    void insert(const std::string& key, const TextLayout& layout) {
        if (entries_.count(key)) return;
        order_.push_front(key);
        entries_.emplace(key, std::make_pair(layout, order_.begin()));
        if (entries_.size() > kCapacity) {
            entries_.erase(order_.back());
            order_.pop_back();
        }
    }
    void clear() {
        entries_.clear();
        order_.clear();
    }

  private:
    static constexpr size_t kCapacity = 4096;
    std::list<std::string> order_;
    std::unordered_map<std::string, std::pair<TextLayout, std::list<std::string>::iterator>>
        entries_;
};

// Everything the layout depends on: the style whole and the proposal (a line
// limit and the shrink factor change the result, so they are part of it too).
std::string cacheKey(const std::string& text, const TextStyle& s, std::optional<double> width,
                     std::optional<double> height) {
    // The values' bytes, not their decimal forms: a key is built for every text
    // measured, and formatting numbers cost more than the lookup.
    // Gathered in place first: appending each value to the string checks its room
    // every time, and this runs for every text each stack asks a size of.
    char head[8 * sizeof(double) + 8 * sizeof(int)];
    size_t used = 0;
    auto put = [&head, &used](auto v) {
        static_assert(std::is_trivially_copyable_v<decltype(v)>);
        std::memcpy(head + used, &v, sizeof v);
        used += sizeof v;
    };
    auto side = [&](std::optional<double> v) {
        put(finite(v) ? 1 : 0);
        put(finite(v) ? *v : 0.0);
    };
    put(s.font.size);
    put(static_cast<int>(s.font.weight));
    put(static_cast<int>(s.font.design));
    put(static_cast<int>(s.font.monospacedDigits));
    put(s.tracking);
    put(s.lineSpacing);
    put(static_cast<int>(s.alignment));
    put(s.lineLimit ? *s.lineLimit : -1);
    put(s.minimumScaleFactor);
    side(width);
    side(height);
    std::string key;
    key.reserve(used + text.size());
    key.append(head, used);
    key += text;
    return key;
}

TextLayout layoutTextUncached(const std::string& text, const TextStyle& style,
                              std::optional<double> width, std::optional<double> height);

}  // namespace

void resetTextLayoutCache() {
    NaturalLayoutCache::shared().clear();
}

bool hasLaidOutText() {
    return TextSystem::built();
}

TextLayout layoutText(const std::string& text, const TextStyle& style, std::optional<double> width,
                      std::optional<double> height) {
    std::string key = cacheKey(text, style, width, height);
    if (auto hit = NaturalLayoutCache::shared().find(key)) return *hit;
    TextLayout out = layoutTextUncached(text, style, width, height);
    NaturalLayoutCache::shared().insert(key, out);
    return out;
}

namespace {
TextLayout layoutTextUncached(const std::string& text, const TextStyle& style,
                              std::optional<double> width, std::optional<double> height) {
    double scale = 1;
    if (style.minimumScaleFactor < 1 && finite(width) && style.lineLimit == 1) {
        double natural = naturalWidth(text, style);
        if (natural > *width && natural > 0)
            scale = std::max(style.minimumScaleFactor, *width / natural);
    }
    TextStyle scaled = style;
    scaled.tracking *= scale;
    scaled.lineSpacing *= scale;
    // A text that fits its width unwrapped is laid out without one, so a width
    // equal to the natural width never truncates through rounding.
    auto layout = makeLayout(text, scaled, scale, std::nullopt, std::nullopt);
    bool fits = !finite(width) || logicalSize(layout.get()).width <= *width + 0.001;
    if (fits && style.lineLimit && pango_layout_get_line_count(layout.get()) > *style.lineLimit)
        fits = false;
    if (fits && finite(height) && !style.lineLimit &&
        pango_layout_get_line_count(layout.get()) > 1 &&
        logicalSize(layout.get()).height > *height + 0.001)
        fits = false;
    if (!fits) layout = makeLayout(text, scaled, scale, width, height);
    TextLayout out;
    out.scale = scale;
    out.size = logicalSize(layout.get());
    if (finite(width)) out.size.width = std::min(out.size.width, std::max(0.0, *width));
    out.firstBaseline = static_cast<double>(pango_layout_get_baseline(layout.get())) / PANGO_SCALE;
    out.truncated = pango_layout_is_ellipsized(layout.get());
    out.lineCount = pango_layout_get_line_count(layout.get());
    if (text.empty()) out.size.width = 0;
    out.layout = std::make_shared<PangoLayoutHandle>(std::move(layout));
    return out;
}
}  // namespace

}  // namespace view

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps the font set of the process's one font map until exit; the
// leak checker is told not to report those caches.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

#if defined(__SANITIZE_THREAD__)
// Pango starts fontconfig on a thread of its own when the font map is made; the
// two libraries are not instrumented, so the race detector cannot see their locks.
extern "C" __attribute__((weak)) const char* __tsan_default_suppressions() {
    return "race:libpangoft2-1.0.so\nrace:libfontconfig.so\n";
}
#endif

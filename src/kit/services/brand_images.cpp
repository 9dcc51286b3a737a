#include "kit/services/brand_images.h"

#include <algorithm>
#include <cmath>

#include "kit/services/brand.h"
#include "view/render/cairo_handles.h"

namespace orrinvel {

MarkImage::MarkImage(OrrinvelGlyph glyph, view::Size size, double scale)
    : glyph_(std::move(glyph)), size_(size), scale_(scale) {}

bool MarkImage::draw(cairo_t* cr) const {
    if (!cr) return false;
    const auto& b = glyph_.bounds;
    cairo_save(cr);
    cairo_translate(cr, (size_.width - b.size.width * scale_) / 2,
                    (size_.height - b.size.height * scale_) / 2);
    cairo_scale(cr, scale_, scale_);
    cairo_translate(cr, -b.origin.x, -b.origin.y);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    OrrinvelMark::setFullInk(cr);
    if (glyph_.draw) glyph_.draw(cr);
    cairo_restore(cr);
    return true;
}

namespace {

view::CairoSurface drawnSurface(const MarkImage& image, cairo_format_t format, double pixelsPerPoint) {
    int w = int(std::ceil(image.size().width * pixelsPerPoint));
    int h = int(std::ceil(image.size().height * pixelsPerPoint));
    view::CairoSurface surface(cairo_image_surface_create(format, w, h));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return {};
    view::CairoContext cr(cairo_create(surface.get()));
    cairo_scale(cr.get(), pixelsPerPoint, pixelsPerPoint);
    image.draw(cr.get());
    cairo_surface_flush(surface.get());
    return surface;
}

bool usablePixelScale(double pixelsPerPoint) { return pixelsPerPoint > 0 && pixelsPerPoint <= 16; }

}  // namespace

std::optional<view::BitmapRef> MarkImage::render(double pixelsPerPoint) const {
    if (!usablePixelScale(pixelsPerPoint)) return std::nullopt;
    auto surface = drawnSurface(*this, CAIRO_FORMAT_ARGB32, pixelsPerPoint);
    if (!surface) return std::nullopt;
    return std::make_shared<const view::Bitmap>(std::move(surface), true);
}

bool MarkImage::writeAlphaPNG(const std::filesystem::path& file, double pixelsPerPoint) const {
    if (!usablePixelScale(pixelsPerPoint)) return false;
    auto surface = drawnSurface(*this, CAIRO_FORMAT_A8, pixelsPerPoint);
    return surface && cairo_surface_write_to_png(surface.get(), file.c_str()) == CAIRO_STATUS_SUCCESS;
}

namespace OrrinvelMark {

namespace {

// A wave through four turning points; each segment leaves and meets its points
// horizontally, its control points on the column `middles[i]`.
void strokeWave(cairo_t* cr, const view::Point (&p)[4], const double (&middles)[3][2], double width) {
    cairo_new_path(cr);
    cairo_move_to(cr, p[0].x, p[0].y);
    for (int i = 0; i < 3; ++i)
        cairo_curve_to(cr, middles[i][0], p[i].y, middles[i][1], p[i + 1].y, p[i + 1].x, p[i + 1].y);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

constexpr double kMiddles[3][2] = {{7.6, 7.6}, {15, 15}, {22.2, 22.3}};
constexpr double kBrandHeight = 14.3;

}  // namespace

void setFullInk(cairo_t* cr) { cairo_set_source_rgba(cr, 0, 0, 0, 1); }
void setInk(cairo_t* cr) { cairo_set_source_rgba(cr, 0, 0, 0, 0.6); }

void drawMark(cairo_t* cr) {
    const view::Point main[4] = {{4, 17}, {11.3, 12.5}, {18.6, 17}, {26, 12.5}};
    strokeWave(cr, main, kMiddles, strokeWidth);
    setInk(cr);
    const view::Point soft[4] = {{4, 23.5}, {11.3, 20.1}, {18.6, 23.5}, {26, 20.1}};
    strokeWave(cr, soft, kMiddles, softStrokeWidth);
}

void drawRule(cairo_t* cr, double y) {
    setInk(cr);
    cairo_set_line_width(cr, softStrokeWidth);
    cairo_new_path(cr);
    cairo_move_to(cr, 4.3, y);
    cairo_line_to(cr, 26.4, y);
    cairo_stroke(cr);
    setFullInk(cr);
}

const OrrinvelGlyph& glyph() {
    static const OrrinvelGlyph brand{std::string(Brand::name), {{2.2, 10.7}, {25.6, kBrandHeight}}, drawMark};
    return brand;
}

double scaleForHeight(double height) { return std::min(0.52 * height, 9.5) / kBrandHeight; }

MarkImage image(double height, const OrrinvelGlyph& g) {
    double scale = scaleForHeight(height);
    return MarkImage(g, {std::ceil(g.bounds.size.width * scale) + 2, height}, scale);
}

MarkImage imageOfWidth(double width) {
    const auto& g = glyph();
    double scale = width / g.bounds.size.width;
    return MarkImage(g, {width, std::ceil(g.bounds.size.height * scale)}, scale);
}

}  // namespace OrrinvelMark

namespace OrrinvelDawn {

const std::string& document() {
    static const std::string svg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="2560" height="1664" viewBox="0 0 2560 1664" preserveAspectRatio="xMidYMid slice">
<defs>
<linearGradient id="sky" x1="0" y1="0" x2="0" y2="1664" gradientUnits="userSpaceOnUse"><stop offset="0" stop-color="#0b1233"/><stop offset="0.22" stop-color="#1d3577"/><stop offset="0.42" stop-color="#4b4a9e"/><stop offset="0.58" stop-color="#8e65a8"/><stop offset="0.68" stop-color="#e08fae"/><stop offset="0.76" stop-color="#f9c6a0"/></linearGradient>
<radialGradient id="sun" cx="1660" cy="980" r="1500" gradientUnits="userSpaceOnUse"><stop offset="0" stop-color="#fff3d6" stop-opacity="0.95"/><stop offset="0.18" stop-color="#ffc9a3" stop-opacity="0.6"/><stop offset="0.45" stop-color="#f3959a" stop-opacity="0.22"/><stop offset="1" stop-color="#f0a0c0" stop-opacity="0"/></radialGradient>
<linearGradient id="h0" x1="0" y1="820" x2="0" y2="1664" gradientUnits="userSpaceOnUse"><stop offset="0" stop-color="#c9b3dc"/><stop offset="1" stop-color="#a48cc4"/></linearGradient>
<linearGradient id="h1" x1="0" y1="950" x2="0" y2="1664" gradientUnits="userSpaceOnUse"><stop offset="0" stop-color="#9a7fb9"/><stop offset="1" stop-color="#6f5c9a"/></linearGradient>
<linearGradient id="h2" x1="0" y1="1080" x2="0" y2="1664" gradientUnits="userSpaceOnUse"><stop offset="0" stop-color="#6a5190"/><stop offset="1" stop-color="#463a73"/></linearGradient>
<linearGradient id="h3" x1="0" y1="1230" x2="0" y2="1664" gradientUnits="userSpaceOnUse"><stop offset="0" stop-color="#3d2f63"/><stop offset="1" stop-color="#262048"/></linearGradient>
<linearGradient id="h4" x1="0" y1="1390" x2="0" y2="1664" gradientUnits="userSpaceOnUse"><stop offset="0" stop-color="#1a1635"/><stop offset="1" stop-color="#0a0a1c"/></linearGradient>
<linearGradient id="mist" x1="0" y1="0" x2="2560" y2="0" gradientUnits="userSpaceOnUse"><stop offset="0" stop-color="#ffd6e4" stop-opacity="0"/><stop offset="0.5" stop-color="#ffd6e4"/><stop offset="1" stop-color="#ffd6e4" stop-opacity="0"/></linearGradient>
</defs>
<rect width="2560" height="1664" fill="url(#sky)"/>
<g fill="#ffffff" opacity="0.2"><circle cx="1346" cy="169" r="1.6"/><circle cx="1637" cy="681" r="1.6"/><circle cx="217" cy="89" r="1.6"/><circle cx="2214" cy="111" r="1.6"/><circle cx="1517" cy="611" r="1.6"/><circle cx="257" cy="534" r="1.6"/><circle cx="899" cy="53" r="1.6"/><circle cx="372" cy="459" r="1.6"/><circle cx="1732" cy="86" r="1.6"/></g>
<g fill="#ffffff" opacity="0.3"><circle cx="1005" cy="107" r="1.9"/><circle cx="2277" cy="449" r="1.9"/><circle cx="262" cy="594" r="1.9"/><circle cx="527" cy="243" r="1.9"/><circle cx="2407" cy="78" r="1.9"/><circle cx="2383" cy="614" r="1.9"/><circle cx="1644" cy="65" r="1.9"/><circle cx="925" cy="62" r="1.9"/><circle cx="2300" cy="151" r="1.9"/></g>
<g fill="#ffffff" opacity="0.4"><circle cx="1206" cy="444" r="2.2"/><circle cx="610" cy="568" r="2.2"/><circle cx="502" cy="599" r="2.2"/><circle cx="1283" cy="588" r="2.2"/><circle cx="760" cy="120" r="2.2"/><circle cx="2402" cy="599" r="2.2"/><circle cx="789" cy="396" r="2.2"/><circle cx="419" cy="575" r="2.2"/><circle cx="277" cy="592" r="2.2"/></g>
<g fill="#ffffff" opacity="0.5"><circle cx="264" cy="648" r="2.6"/><circle cx="863" cy="523" r="2.6"/><circle cx="2197" cy="452" r="2.6"/><circle cx="1306" cy="491" r="2.6"/><circle cx="2418" cy="479" r="2.6"/><circle cx="1501" cy="321" r="2.6"/><circle cx="1037" cy="199" r="2.6"/><circle cx="1019" cy="98" r="2.6"/><circle cx="2372" cy="322" r="2.6"/></g>
<g fill="#ffffff" opacity="0.6"><circle cx="2171" cy="521" r="3.0"/><circle cx="1426" cy="474" r="3.0"/><circle cx="1199" cy="638" r="3.0"/><circle cx="319" cy="135" r="3.0"/><circle cx="2116" cy="443" r="3.0"/><circle cx="695" cy="365" r="3.0"/><circle cx="642" cy="515" r="3.0"/><circle cx="1747" cy="55" r="3.0"/><circle cx="337" cy="586" r="3.0"/></g>
<rect width="2560" height="1664" fill="url(#sun)"/>
<path d="M0 1664 L0 905 C260 905 260 864 520 864 C810 864 810 892 1100 892 C1400 892 1400 855 1700 855 C1950 855 1950 896 2200 896 C2380 896 2380 880 2560 880 L2560 1664 Z" fill="url(#h0)"/>
<rect x="0" y="950" width="2560" height="110" fill="url(#mist)" opacity="0.22"/>
<path d="M0 1664 L0 1040 C260 1040 260 1070 520 1070 C810 1070 810 1025 1100 1025 C1400 1025 1400 980 1700 980 C1950 980 1950 1030 2200 1030 C2380 1030 2380 1010 2560 1010 L2560 1664 Z" fill="url(#h1)"/>
<rect x="0" y="1090" width="2560" height="100" fill="url(#mist)" opacity="0.16"/>
<path d="M0 1664 L0 1175 C260 1175 260 1117 520 1117 C810 1117 810 1157 1100 1157 C1400 1157 1400 1105 1700 1105 C1950 1105 1950 1163 2200 1163 C2380 1163 2380 1140 2560 1140 L2560 1664 Z" fill="url(#h2)"/>
<rect x="0" y="1230" width="2560" height="90" fill="url(#mist)" opacity="0.12"/>
<path d="M0 1664 L0 1317 C260 1317 260 1345 520 1345 C810 1345 810 1303 1100 1303 C1400 1303 1400 1263 1700 1263 C1950 1263 1950 1308 2200 1308 C2380 1308 2380 1290 2560 1290 L2560 1664 Z" fill="url(#h3)"/>
<rect x="0" y="1365" width="2560" height="80" fill="url(#mist)" opacity="0.08"/>
<path d="M0 1664 L0 1472 C260 1472 260 1435 520 1435 C810 1435 810 1461 1100 1461 C1400 1461 1400 1428 1700 1428 C1950 1428 1950 1465 2200 1465 C2380 1465 2380 1450 2560 1450 L2560 1664 Z" fill="url(#h4)"/>
</svg>
)svg";
    return svg;
}

const std::optional<view::BitmapRef>& image() {
    static const std::optional<view::BitmapRef> dawn = view::svgFromData(document(), view::Size{width, height});
    return dawn;
}

}  // namespace OrrinvelDawn

}  // namespace orrinvel

#include "view/host.h"
#include "view/format.h"

#include <cmath>
#include <functional>

#include <fmt/format.h>

namespace view {

namespace {

void dump(const Element& e, int depth, std::string& out) {
    out += std::string(static_cast<size_t>(depth) * 2, ' ');
    out += e.node().typeName();
    out +=
        fmt::format(" ({}, {}, {}, {})", formatNumber(e.frame.minX()), formatNumber(e.frame.minY()),
                    formatNumber(e.frame.width()), formatNumber(e.frame.height()));
    std::string props = e.node().dumpProperties(e);
    if (!props.empty()) out += " " + props;
    out += "\n";
    for (const auto& c : e.children) dump(*c, depth + 1, out);
}

void formatAX(const AXNode& n, int depth, std::string& out) {
    out += std::string(static_cast<size_t>(depth) * 2, ' ');
    out += n.role;
    if (!n.label.empty()) out += " \"" + n.label + "\"";
    if (!n.value.empty()) out += " value=\"" + n.value + "\"";
    if (!n.hint.empty()) out += " hint=\"" + n.hint + "\"";
    if (!n.traits.empty()) out += fmt::format(" traits=[{}]", fmt::join(n.traits, ", "));
    out += "\n";
    for (const auto& c : n.children) formatAX(c, depth + 1, out);
}

}  // namespace

std::string formatAXTree(const std::vector<AXNode>& nodes) {
    std::string out;
    for (const auto& n : nodes) formatAX(n, 0, out);
    return out;
}

ViewHost::ViewHost() {
    root_.counters = &counters_;
}

void ViewHost::setRoot(View root) {
    view_ = std::move(root);
    root_.update(view_, env_);
}

void ViewHost::setEnvironment(Environment env) {
    appearance_ = env.appearance;
    env_ = std::move(env);
    root_.update(view_, env_);
}

Size ViewHost::fittingSize(Proposal p) {
    return root_.measure(p);
}

void ViewHost::layout(Size size) {
    const EdgeInsets& s = env_.safeArea;
    Rect area{s.leading, s.top, std::max(0.0, size.width - s.leading - s.trailing),
              std::max(0.0, size.height - s.top - s.bottom)};
    Size fit = root_.measure(Proposal::of(area.size));
    root_.place({area.minX() + (area.width() - fit.width) / 2,
                 area.minY() + (area.height() - fit.height) / 2, fit.width, fit.height});
}

DisplayList ViewHost::displayList() const {
    DisplayList list;
    if (root_.view.node()) root_.node().draw(list, root_);
    return list;
}

CairoSurface ViewHost::render(Size size, double scale) {
    layout(size);
    int w = std::max(1, static_cast<int>(std::ceil(size.width * scale)));
    int h = std::max(1, static_cast<int>(std::ceil(size.height * scale)));
    bool reusable = backBuffer_ && cairo_surface_get_reference_count(backBuffer_.get()) == 1 &&
                    cairo_image_surface_get_width(backBuffer_.get()) == w &&
                    cairo_image_surface_get_height(backBuffer_.get()) == h;
    if (!reusable) backBuffer_.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    cairo_surface_set_device_scale(backBuffer_.get(), scale, scale);
    CairoContext cr(cairo_create(backBuffer_.get()));
    if (reusable) {
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr.get());
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
    }
    displayList().render(cr.get(), appearance_);
    cairo_surface_flush(backBuffer_.get());
    return retainSurface(backBuffer_.get());
}

bool ViewHost::writePNG(const std::filesystem::path& file, Size size, double scale) {
    CairoSurface s = render(size, scale);
    return cairo_surface_write_to_png(s.get(), file.c_str()) == CAIRO_STATUS_SUCCESS;
}

std::string ViewHost::layoutDump() const {
    std::string out;
    if (root_.view.node()) dump(root_, 0, out);
    return out;
}

std::vector<AXNode> ViewHost::accessibilityTree() const {
    if (!root_.view.node()) return {};
    return root_.node().accessibility(root_);
}

std::string ViewHost::accessibilityDump() const {
    return formatAXTree(accessibilityTree());
}

const Element* ViewHost::find(std::string_view id) const {
    std::function<const Element*(const Element&)> walk = [&](const Element& e) -> const Element* {
        if (const std::string* own = e.node().explicitID(); own && *own == id)
            return e.children.empty() ? &e : e.children[0].get();
        for (const auto& c : e.children)
            if (const Element* f = walk(*c)) return f;
        return nullptr;
    };
    return root_.view.node() ? walk(root_) : nullptr;
}

std::vector<const Element*> ViewHost::findAll(std::string_view type) const {
    std::vector<const Element*> out;
    std::function<void(const Element&)> walk = [&](const Element& e) {
        if (e.node().typeName() == type) out.push_back(&e);
        for (const auto& c : e.children) walk(*c);
    };
    if (root_.view.node()) walk(root_);
    return out;
}

const Element* ViewHost::hitTest(Point p) const {
    return root_.view.node() ? root_.node().hitTest(root_, p) : nullptr;
}

}  // namespace view

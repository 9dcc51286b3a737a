#include "view/windows/status_item.h"

#include <algorithm>
#include <utility>

#include "platform/window_server.h"
#include "view/controls.h"
#include "view/symbols.h"
#include "view/windows/application.h"

namespace view {

// ---- StatusItem ----

StatusItem::StatusItem(double length) : length_(length) {
    window_ = std::make_unique<Window>(Window::Options{.styleMask = StyleMask::borderless | StyleMask::nonactivatingPanel,
                                                       .isPanel = true});
    window_->setLevel(platform::windowLevelForKey(platform::WindowLevelKey::status));
    window_->setCanBecomeKey(false);
    Application::shared().statusItems_.push_back(this);
    rebuild();
    window_->orderFront();
    Application::shared().layoutStatusItems();
}

StatusItem::~StatusItem() {
    auto& items = Application::shared().statusItems_;
    std::erase(items, this);
    window_.reset();
    Application::shared().layoutStatusItems();
}

ColorValue StatusItem::templateInk() {
    return ColorValue::dynamic(Color::black(0.85), Color::white(0.9));
}

void StatusItem::rebuild() {
    double h = Application::shared().menuBarHeight();
    double w = length_ >= 0 ? length_ : h;
    ColorValue ink = templateInk();
    View label = bitmap_ ? Image(bitmap_, {.resizable = true, .isTemplate = template_})
                               .frame(bitmapSize_.width, bitmapSize_.height)
                 : !symbol_.empty() ? Symbol(symbol_, {.pointSize = 15})
                                    : Text(title_).font(Font::system(13));
    if (!template_) label = label.foregroundStyle(ColorValue(Color::rgb255(10, 132, 255)));
    else label = label.foregroundStyle(ink);
    if (disabled_) label = label.opacity(disabledOpacity);
    View content = ZStack(Alignment::center(),
                          (highlighted_ || pressed_ || inSession_) && highlightsBy_ != 0
                              ? View(RoundedRectangle(4).fill(ColorValue::dynamic(Color::black(0.12), Color::white(0.2))))
                              : EmptyView(),
                          label);
    if (length_ == variableLength) content = content.padding(Edge::horizontal, 6).frame({.height = h});
    else content = content.frame(w, h);
    content = content.accessibilityElement(View::AXChildren::ignore)
                  .accessibilityLabel(axLabel_)
                  .accessibilityValue(axValue_)
                  .accessibilityAddTraits("button");
    if (!toolTip_.empty()) content = help(content, toolTip_);
    window_->setSizesToFitContent(true);
    window_->setContent(content);
    Application::shared().layoutStatusItems();
    if (onLookChange) onLookChange();
}

void StatusItem::setImage(std::string name, bool isTemplate) {
    symbol_ = std::move(name);
    template_ = isTemplate;
    bitmap_.reset();
    rebuild();
}

void StatusItem::setImage(BitmapRef image, Size size) {
    bitmap_ = std::move(image);
    bitmapSize_ = size;
    template_ = bitmap_ && bitmap_->isTemplate();
    rebuild();
}

void StatusItem::setHighlightsBy(std::uint32_t mask) {
    if (mask == highlightsBy_) return;
    highlightsBy_ = mask;
    rebuild();
}

void StatusItem::setHostedPlace(std::optional<Rect> place) {
    if (place == hostedPlace_) return;
    hostedPlace_ = place;
    Application::shared().layoutStatusItems();
}

void StatusItem::cancelSession() {
    if (inSession_) endSession();
}

void StatusItem::endSession() {
    inSession_ = false;
    rebuild();
    if (onSessionEnded) onSessionEnded();
}

void StatusItem::setAppearsDisabled(bool disabled) {
    ++disabledWrites_;
    disabled_ = disabled;
    rebuild();
}

void StatusItem::setToolTip(std::string text) {
    toolTip_ = std::move(text);
    rebuild();
}

void StatusItem::setAccessibilityValue(std::string value) {
    axValue_ = std::move(value);
    rebuild();
}

void StatusItem::setTitle(std::string title) {
    title_ = std::move(title);
    rebuild();
}

void StatusItem::setAccessibilityLabel(std::string label) {
    axLabel_ = std::move(label);
    rebuild();
}

void StatusItem::setHighlighted(bool h) {
    if (h == highlighted_) return;
    highlighted_ = h;
    rebuild();
}

void StatusItem::setVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    if (visible) window_->orderFront();
    else window_->orderOut();
    Application::shared().layoutStatusItems();
}

void StatusItem::userSetVisible(bool visible) {
    if (!autosave_.empty()) Application::shared().statusVisibility_[autosave_] = visible;
    bool changed = visible != visible_;
    setVisible(visible);
    if (changed && onVisibilityChange) onVisibilityChange(visible);
}

void StatusItem::setAutosaveName(std::string name) {
    autosave_ = std::move(name);
    auto& saved = Application::shared().statusVisibility_;
    if (auto it = saved.find(autosave_); it != saved.end()) setVisible(it->second);
}

std::optional<Rect> StatusItem::buttonWindowFrame() const {
    if (!visible_) return std::nullopt;
    return window_->frame();
}

}  // namespace view

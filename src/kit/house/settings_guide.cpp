#include "kit/house/settings_guide.h"

#include "kit/house/controls.h"
#include "kit/house/palette.h"
#include "kit/house/primitives.h"
#include "platform/bundle.h"
#include "platform/clock.h"
#include "platform/screens.h"
#include "platform/window_server.h"
#include "platform/workspace.h"
#include "view/animation.h"
#include "view/windows/application.h"
#include "view/windows/drag_source.h"
#include "view/render/image.h"
#include "view/state.h"

namespace house {

using namespace view;

namespace {

constexpr double kPanelWidth = 468;
constexpr double kPanelHeight = 112;
constexpr double kFollowInterval = 1.0 / 30;
constexpr std::uint32_t kPanelCollection = CollectionBehavior::moveToActiveSpace | CollectionBehavior::ignoresCycle |
                                           CollectionBehavior::fullScreenAuxiliary;  // 322

// The running program's icon, or the generic one.
BitmapRef ownIcon() {
    auto id = platform::Workspace::currentApplication().bundleIdentifier;
    return id ? applicationIcon(*id, IconRoots::fromEnvironment()) : genericApplicationIcon();
}

ItemProvider bundleItem() {
    const auto& path = platform::Bundle::main().bundlePath();
    if (path.empty()) return {};
    return {{fileURL(path.string(), true)}};
}

}  // namespace

const std::shared_ptr<SystemSettingsGuide>& SystemSettingsGuide::shared() {
    // Lives as long as the process: its panel must outlast nothing it needs.
    static const auto* guide = new std::shared_ptr<SystemSettingsGuide>(make());
    return *guide;
}

std::shared_ptr<SystemSettingsGuide> SystemSettingsGuide::make() {
    return std::shared_ptr<SystemSettingsGuide>(new SystemSettingsGuide());
}

SystemSettingsGuide::~SystemSettingsGuide() {
    if (follow_) follow_->invalidate();
}

void SystemSettingsGuide::showGuidePanel(std::string name, std::string heading, std::string line,
                                         std::string grantedHeading, std::string grantedLine) {
    appName.set(std::move(name));
    title.set(std::move(heading));
    detail.set(std::move(line));
    grantedTitle.set(std::move(grantedHeading));
    grantedDetail.set(std::move(grantedLine));
    granted.set(false);
    if (!panel_) makePanel();
    if (follow_) follow_->invalidate();
    std::weak_ptr<SystemSettingsGuide> weak = weak_from_this();
    follow_ = platform::RunLoop::main().addTimer(
        platform::mediaTime() + kFollowInterval, kFollowInterval,
        [weak](platform::Timer&) {
            if (auto guide = weak.lock()) guide->followSettingsWindow();
        },
        0.005);
}

void SystemSettingsGuide::markGranted() {
    withAnimation(animation(OrrinvelMotion::standard()), [this] { granted.set(true); });
}

void SystemSettingsGuide::close() {
    if (follow_) follow_->invalidate();
    follow_.reset();
    hide();
}

void SystemSettingsGuide::makePanel() {
    panel_ = std::make_unique<Window>(Window::Options{.frame = {0, 0, kPanelWidth, kPanelHeight},
                                                      .styleMask = StyleMask::nonactivatingPanel,
                                                      .isPanel = true});
    panel_->attributes.opaque = false;
    panel_->attributes.backgroundColor = ColorValue(Color::clear());
    panel_->attributes.hasShadow = false;  // the content draws its own
    panel_->setLevel(platform::windowLevelForKey(platform::WindowLevelKey::floating));
    panel_->attributes.hidesOnDeactivate = false;
    panel_->attributes.releasedWhenClosed = false;
    panel_->setBecomesKeyOnlyIfNeeded(true);
    panel_->setCollectionBehavior(kPanelCollection);
    panel_->setContent(SystemSettingsGuideView(*this));
}

void SystemSettingsGuide::hide() {
    if (panel_ && panel_->isVisible()) panel_->orderOut();
}

Rect SystemSettingsGuide::panelFrame(Rect w) {
    double left = w.width() >= 640 ? w.minX() + 232 : w.minX();
    return {left + (w.maxX() - left - kPanelWidth) * 0.5, w.minY() + 18 - 24, kPanelWidth, kPanelHeight};
}

void SystemSettingsGuide::followSettingsWindow() {
    ++ticks_;
    if (!panel_) return;
    auto front = platform::Workspace::frontmostApplication();
    if (!front || !front->bundleIdentifier || *front->bundleIdentifier != settingsBundleIdentifier) {
        hide();
        return;
    }
    auto w = settingsWindowFrame();
    if (!w) {
        hide();
        return;
    }
    Rect p = panelFrame(*w);
    if (panel_->frame() != p) {
        panel_->setFrame(p);
        ++moves_;
    }
    if (!panel_->isVisible()) panel_->orderFront();  // regardless: the app stays in the back
}

std::optional<Rect> SystemSettingsGuide::windowBounds(const platform::InfoDictionary& entry, pid_t pid) {
    const platform::InfoValue* owner = platform::infoLookup(entry, platform::kWindowOwnerPIDKey);
    const platform::InfoValue* layer = platform::infoLookup(entry, platform::kWindowLayerKey);
    const platform::InfoValue* bounds = platform::infoLookup(entry, platform::kWindowBoundsKey);
    if (!owner || !std::holds_alternative<std::int64_t>(owner->value) || owner->integerValue() != pid) return std::nullopt;
    if (!layer || !std::holds_alternative<std::int64_t>(layer->value) || layer->integerValue() != 0) return std::nullopt;
    const platform::InfoDictionary* d = bounds ? bounds->dictionaryValue() : nullptr;
    if (!d) return std::nullopt;
    double v[4] = {0, 0, 0, 0};
    const char* keys[4] = {"X", "Y", "Width", "Height"};
    for (int i = 0; i < 4; ++i) {
        const platform::InfoValue* n = platform::infoLookup(*d, keys[i]);
        if (!n) continue;  // a missing entry reads 0
        auto value = n->doubleValue();
        if (!value) return std::nullopt;
        v[i] = *value;
    }
    if (!(v[2] > 300 && v[3] > 200)) return std::nullopt;
    return Rect{v[0], v[1], v[2], v[3]};
}

std::optional<Rect> SystemSettingsGuide::settingsWindowFrame() {
    auto apps = platform::Workspace::runningApplications(settingsBundleIdentifier);
    if (apps.empty()) return std::nullopt;
    const pid_t pid = apps.front().processIdentifier;
    auto list = platform::windowListCopyWindowInfo(platform::WindowListOption::onScreenOnly |
                                                   platform::WindowListOption::excludeDesktopElements);
    if (!list) return std::nullopt;
    std::optional<Rect> best;
    for (const auto& entry : *list) {
        auto b = windowBounds(entry, pid);
        if (b && (!best || b->width() * b->height() > best->width() * best->height())) best = b;
    }
    if (!best) return std::nullopt;
    auto screens = platform::screens();
    if (screens.empty()) return std::nullopt;
    return Rect{best->minX(), screens.front().frame.maxY() - best->maxY(), best->width(), best->height()};
}

View SystemSettingsGuideView(SystemSettingsGuide& guide) {
    return Observing("SystemSettingsGuideView", {&guide}, [&guide](const Environment&) {
        const bool granted = *guide.granted;
        View icon = Image(ownIcon(), {.resizable = true}).frame(44, 44);
        icon = onDragItem(icon, bundleItem);
        icon = help(icon.accessibilityElement(View::AXChildren::ignore)
                        .accessibilityLabel(*guide.appName + ", drag into the list")
                        .accessibilityAddTraits("image"),
                    "Drag into the list");
        View texts = VStack({.spacing = 2, .alignment = HAlign::leading},
                            Text(granted ? *guide.grantedTitle : *guide.title)
                                .font(Font::system(13, FontWeight::semibold)),
                            Text(granted ? *guide.grantedDetail : *guide.detail)
                                .font(Font::system(11))
                                .foregroundStyle(House::inkSoft()))
                         .layoutPriority(1);  // the texts take the row's room before the spacer
        View symbol = granted ? Symbol("checkmark.circle.fill", {.pointSize = 22, .weight = FontWeight::semibold})
                                    .foregroundStyle(SystemColor::green())
                              : Symbol("arrow.up", {.pointSize = 15, .weight = FontWeight::semibold})
                                    .foregroundStyle(House::accent());
        symbol = contentTransition(symbol, granted ? "granted" : "asking", ContentTransition::symbolReplace)
                     .frame({.width = 26});
        View row = HStack({.spacing = 12, .alignment = VAlign::center}, icon.id("icon"), texts.id("texts"),
                          Spacer(8), symbol.id("symbol"))
                       .padding(EdgeInsets{0, 12, 0, 18})
                       .frame(420, 64)
                       .foregroundStyle(House::ink());
        View shadow = Capsule().fill(ColorValue(Color::black(0.25))).blur(10).offset(0, 3).opacity(0.6);
        row = row.background(HouseGlass(Shape::capsule(), false)).background(shadow);
        return animation(row.frame(kPanelWidth, kPanelHeight), house::animation(OrrinvelMotion::standard()), granted);
    });
}

}  // namespace house

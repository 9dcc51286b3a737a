#include "kit/services/menu_bar_item_clicks.h"

#include "platform/clock.h"
#include "platform/dispatch.h"
#include "platform/events.h"
#include "platform/thread.h"

namespace orrinvel {

namespace {

const char* text(bool b) { return b ? "true" : "false"; }

}  // namespace

MenuBarItemClicks::System MenuBarItemClicks::systemFor(const std::shared_ptr<StatusItem>& item,
                                                       std::function<bool()> mouseIsDown) {
    std::weak_ptr<StatusItem> weak = item;
    return {.usesSessions = item && item->usesSessions(),
            .cancelSession =
                [weak] {
                    if (auto i = weak.lock(); i && i->usesSessions()) i->cancelSession();
                },
            .highlight =
                [weak](bool on) {
                    if (auto i = weak.lock()) i->setHighlighted(on);
                },
            .mouseIsDown = mouseIsDown ? std::move(mouseIsDown) : [] { return platform::pressedMouseButtons() != 0; },
            .now = [] { return platform::uptime(); }};
}

std::shared_ptr<MenuBarItemClicks> MenuBarItemClicks::makeItemClicks(const std::shared_ptr<StatusItem>& item,
                                                                     Actions actions,
                                                                     std::function<bool()> mouseIsDown) {
    return make(item, std::move(actions), systemFor(item, std::move(mouseIsDown)));
}

std::shared_ptr<MenuBarItemClicks> MenuBarItemClicks::make(const std::shared_ptr<StatusItem>& item,
                                                           Actions actions, System system) {
    std::shared_ptr<MenuBarItemClicks> clicks(new MenuBarItemClicks(item, std::move(actions), std::move(system)));
    clicks->attach();
    return clicks;
}

MenuBarItemClicks::MenuBarItemClicks(std::weak_ptr<StatusItem> item, Actions actions, System system)
    : actions_(std::move(actions)), system_(std::move(system)), item_(std::move(item)) {}

MenuBarItemClicks::~MenuBarItemClicks() {
    if (auto item = item_.lock()) {
        if (system_.usesSessions)
            item->setSessionHandlers(nullptr, nullptr);
        else
            item->setClickAction(nullptr);
    }
}

void MenuBarItemClicks::attach() {
    auto item = item_.lock();
    if (!item) return;
    std::weak_ptr<MenuBarItemClicks> weak = weak_from_this();
    if (system_.usesSessions) {
        // Switched off, the session reports are detached too, so they cannot open the panel.
        if (takesClicks_)
            item->setSessionHandlers(
                [weak] {
                    platform::assertMainThread();
                    if (auto c = weak.lock()) c->sessionBegan();
                },
                [weak] {
                    platform::assertMainThread();
                    if (auto c = weak.lock()) c->sessionEnded();
                });
        else
            item->setSessionHandlers(nullptr, nullptr);
        return;
    }
    if (takesClicks_) {
        item->setClickAction([weak] {
            if (auto c = weak.lock()) c->clickedButton();
        });
        if (highlightsBy_) item->setHighlightsBy(*highlightsBy_);
    } else {
        item->setClickAction(nullptr);
        if (!highlightsBy_) highlightsBy_ = item->highlightsBy();
        item->setHighlightsBy(0);
    }
}

void MenuBarItemClicks::setTakesClicks(bool takes) {
    if (takes == takesClicks_) return;
    takesClicks_ = takes;
    if (!takes) closePanel();
    attach();
}

void MenuBarItemClicks::emit(const std::string& line) const {
    if (log) log(line);
}

void MenuBarItemClicks::clickedButton() {
    switch (rules_.clickStep(system_.now())) {
        case MenuBarClickRules::Step::close: closePanel(); break;
        case MenuBarClickRules::Step::open: openPanel(); break;
        default: break;
    }
}

void MenuBarItemClicks::openPanel() {
    if (actions_.open && actions_.open()) {
        rules_.noteOpened();
        if (!system_.usesSessions) refreshHighlight();
        return;
    }
    emit("the panel didn't open");
    if (system_.usesSessions && system_.cancelSession) system_.cancelSession();
}

void MenuBarItemClicks::afterClose() {
    if (system_.usesSessions) {
        if (system_.cancelSession) system_.cancelSession();
    } else {
        refreshHighlight();
    }
}

void MenuBarItemClicks::closePanel() {
    if (!rules_.isOpen) return;
    if (actions_.close) actions_.close();
    bool down = system_.mouseIsDown();
    double now = system_.now();
    if (rules_.noteClosed(down, now)) afterClose();
}

void MenuBarItemClicks::panelDidOpen() {
    rules_.noteOpened();
    if (!system_.usesSessions) refreshHighlight();
}

void MenuBarItemClicks::panelDidClose() {
    bool down = system_.mouseIsDown();
    double now = system_.now();
    if (rules_.noteClosed(down, now)) afterClose();
}

void MenuBarItemClicks::refreshHighlight() {
    if (system_.highlight) system_.highlight(rules_.isOpen);
    std::weak_ptr<MenuBarItemClicks> weak = weak_from_this();
    platform::mainQueue().async([weak] {
        if (auto c = weak.lock(); c && c->system_.highlight) c->system_.highlight(c->rules_.isOpen);
    });
}

void MenuBarItemClicks::sessionBegan() {
    auto step = rules_.sessionBeganStep(system_.now());
    if (log) {
        bool justClosed = rules_.closedByClickAt && system_.now() - *rules_.closedByClickAt < MenuBarClickRules::reopenGuard;
        emit(std::string("session began, open ") + text(rules_.isOpen) + ", just closed " + text(justClosed));
    }
    if (step == MenuBarClickRules::Step::open) {
        openPanel();
    } else {
        if (system_.cancelSession) system_.cancelSession();
        closePanel();
    }
}

void MenuBarItemClicks::sessionEnded() {
    bool inPanel = actions_.pointerIsInPanel && actions_.pointerIsInPanel();
    bool down = system_.mouseIsDown();
    emit(std::string("session ended, open ") + text(rules_.isOpen) + ", in panel " + text(inPanel) +
         ", mouse down " + text(down));
    if (rules_.sessionEndedStep(inPanel, down) == MenuBarClickRules::Step::close) closePanel();
}

}  // namespace orrinvel

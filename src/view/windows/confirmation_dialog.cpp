#include "view/windows/confirmation_dialog.h"

#include <algorithm>
#include <memory>

#include "view/controls.h"
#include "view/input.h"
#include "view/state.h"

namespace view {
namespace {

// What the registry knows of one presented dialog; the element's state owns it.
struct Presented {
    ConfirmationDialog dialog;
    Binding<bool> isPresented;
    std::uint64_t order = 0;
};

std::vector<std::weak_ptr<Presented>>& registry() {
    static std::vector<std::weak_ptr<Presented>> shown;
    return shown;
}

std::uint64_t nextOrder() {
    static std::uint64_t n = 0;
    return ++n;
}

void forget(const Presented* p) {
    std::erase_if(registry(), [p](const std::weak_ptr<Presented>& w) {
        auto s = w.lock();
        return !s || s.get() == p;
    });
}

void show(const std::shared_ptr<Presented>& p) {
    auto& all = registry();
    const bool known =
        std::any_of(all.begin(), all.end(), [&](const auto& w) { return w.lock() == p; });
    if (!known) {
        p->order = nextOrder();
        all.push_back(p);
    }
}

// The choice: the binding goes false first, so the action sees the dialog closed.
void choose(const Presented& p, std::string_view title) {
    const Binding<bool> presented = p.isPresented;
    std::function<void()> run;
    for (const auto& a : p.dialog.actions)
        if (a.title == title) run = a.run;
    presented = false;
    if (run) run();
}

struct Slot {
    std::shared_ptr<Presented> presented = std::make_shared<Presented>();
    friend bool operator==(const Slot& a, const Slot& b) { return a.presented == b.presented; }
};

View dialogButton(const std::string& title, bool destructive, std::function<void()> action) {
    const ColorValue ink = destructive ? ColorValue(Color::rgb255(255, 59, 48))
                                       : ColorValue::dynamic(Color::black(0.85), Color::white(0.9));
    View label =
        Text(title)
            .font(Font::system(13, destructive ? FontWeight::semibold : FontWeight::regular))
            .foregroundStyle(ink)
            .frame({.maxWidth = infinity})
            .padding(Edge::vertical, 6);
    return Button(label, std::move(action),
                  {.style = borderedButtonStyle(false), .accessibilityLabel = title})
        .id("dialog." + title);
}

View card(const std::shared_ptr<Presented>& p) {
    std::weak_ptr<Presented> weak = p;
    auto chooser = [weak](std::string title) {
        return [weak, title] {
            if (auto s = weak.lock()) choose(*s, title);
        };
    };
    std::vector<View> buttons;
    for (const auto& a : p->dialog.actions)
        buttons.push_back(
            dialogButton(a.title, a.role == DialogAction::Role::destructive, chooser(a.title)));
    buttons.push_back(dialogButton(kDialogCancelTitle, false, chooser(kDialogCancelTitle)));
    View body = VStack({.spacing = 12},
                       VStack({.spacing = 6},
                              Text(p->dialog.title)
                                  .font(Font::system(13, FontWeight::bold))
                                  .multilineTextAlignment(TextAlignment::center)
                                  .fixedSize(false, true),
                              Text(p->dialog.message)
                                  .font(Font::system(11))
                                  .multilineTextAlignment(TextAlignment::center)
                                  .fixedSize(false, true)),
                       VStack({.spacing = 8}, std::move(buttons)))
                    .padding(20)
                    .frame({.width = 260})
                    .background(RoundedRectangle(12).fill(
                        ColorValue::dynamic(Color::gray(0.96), Color::gray(0.2))))
                    .shadow(ColorValue(Color::black(0.3)), 16, 0, 6)
                    .accessibilityElement(View::AXChildren::contain)
                    .accessibilityLabel(p->dialog.title)
                    .accessibilityAddTraits("dialog");
    // The backdrop takes every click and key meant for what lies under it.
    View backdrop = withInput(ColorFill(ColorValue(Color::black(0.18))),
                              {.tap = [] {},
                               .keyDown =
                                   [weak](const KeyPress& k) {
                                       if (k.keyCode != KeyCode::escape) return true;
                                       if (auto s = weak.lock()) choose(*s, kDialogCancelTitle);
                                       return true;
                                   }});
    return ZStack(Alignment::center(), backdrop, body).id("dialog");
}

}  // namespace

View confirmationDialog(View content, Binding<bool> isPresented, ConfirmationDialog dialog) {
    View over = StatefulView<Slot>(
        "ConfirmationDialog", Slot{}, [isPresented, dialog](State<Slot> slot, const Environment&) {
            const auto& p = slot().presented;
            p->dialog = dialog;
            p->isPresented = isPresented;
            if (!isPresented()) {
                forget(p.get());
                return EmptyView();
            }
            show(p);
            return onDisappear(card(p), [weak = std::weak_ptr<Presented>(p)] {
                if (auto s = weak.lock()) forget(s.get());
            });
        });
    return content.overlay(over);
}

std::vector<PresentedDialog> presentedDialogs() {
    std::vector<std::shared_ptr<Presented>> live;
    for (const auto& w : registry())
        if (auto s = w.lock()) live.push_back(s);
    std::ranges::sort(live, {}, [](const auto& p) { return p->order; });
    std::vector<PresentedDialog> out;
    for (const auto& p : live) {
        PresentedDialog d{p->dialog.title, p->dialog.message, {}};
        for (const auto& a : p->dialog.actions) d.choices.push_back(a.title);
        d.choices.push_back(kDialogCancelTitle);
        out.push_back(std::move(d));
    }
    return out;
}

bool answerDialog(std::string_view choice) {
    std::shared_ptr<Presented> latest;
    for (const auto& w : registry())
        if (auto s = w.lock(); s && (!latest || s->order > latest->order)) latest = s;
    if (!latest) return false;
    const bool known = choice == kDialogCancelTitle ||
                       std::any_of(latest->dialog.actions.begin(), latest->dialog.actions.end(),
                                   [&](const DialogAction& a) { return a.title == choice; });
    if (!known) return false;
    choose(*latest, choice);
    return true;
}

}  // namespace view

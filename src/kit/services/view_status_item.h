#pragma once
// The kit's status item on the view layer's status item in the menu bar of the simulated
// desktop: the icon's image, label, visibility, highlight and clicks go to a real button the
// simulated pointer presses.
//
// The running system decides once, when the item is made, whether it reports sessions: a
// system of version 27 or later does (view::systemMajorVersion).
//
// Main thread only.

#include <functional>
#include <memory>

#include "kit/services/status_item.h"
#include "view/windows/status_item.h"

namespace orrinvel {

class ViewStatusItem : public StatusItem {
  public:
    static constexpr int firstSessionSystem = 27;

    // An item of `length` (square: the menu bar's height) at the left of the others.
    static std::shared_ptr<ViewStatusItem> make(double length = view::StatusItem::squareLength);

    // The view layer's item, for the owner to place its panel under the button.
    view::StatusItem& button() { return item_; }
    const view::StatusItem& button() const { return item_; }

    bool hasButton() const override { return true; }
    void setImage(const MarkImage& image) override;
    void setAccessibilityLabel(const std::string& label) override {
        item_.setAccessibilityLabel(label);
    }
    void setAutosaveName(const std::string& name) override;
    void setRemovalAllowed(bool allowed) override { item_.setRemovalAllowed(allowed); }
    bool isVisible() const override { return item_.isVisible(); }
    void setVisible(bool visible) override;
    void setVisibilityObserver(std::function<void()> observer) override {
        visibilityObserver_ = std::move(observer);
    }
    std::optional<platform::Rect> buttonWindowFrame() const override {
        return item_.buttonWindowFrame();
    }
    void setHighlighted(bool highlighted) override { item_.setHighlighted(highlighted); }
    std::uint32_t highlightsBy() const override { return item_.highlightsBy(); }
    void setHighlightsBy(std::uint32_t mask) override { item_.setHighlightsBy(mask); }
    void setClickAction(std::function<void()> action) override;
    bool usesSessions() const override { return sessions_; }
    void setSessionHandlers(std::function<void()> began, std::function<void()> ended) override;
    void cancelSession() override { item_.cancelSession(); }

  private:
    explicit ViewStatusItem(double length);
    void visibilityChanged();

    view::StatusItem item_;
    bool sessions_;
    std::function<void()> visibilityObserver_;
};

}  // namespace orrinvel

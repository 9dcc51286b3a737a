#pragma once
// The kit's status-item face over the view layer's status item and alerts over
// the application's, so the kit's menu-bar icon drives the item in the menu bar.
// Main thread only.

#include <memory>

#include "kit/services/alerts.h"
#include "kit/services/status_item.h"
#include "view/window.h"

namespace ui {

class ViewStatusItem : public orrinvel::StatusItem {
  public:
    ViewStatusItem();
    view::StatusItem& button() { return item_; }
    const view::StatusItem& button() const { return item_; }

    bool hasButton() const override { return true; }
    void setImage(const orrinvel::MarkImage& image) override;
    void setAccessibilityLabel(const std::string& label) override { item_.setAccessibilityLabel(label); }
    void setAutosaveName(const std::string& name) override { item_.setAutosaveName(name); }
    void setRemovalAllowed(bool) override {}
    bool isVisible() const override { return item_.isVisible(); }
    void setVisible(bool visible) override { item_.setVisible(visible); }
    void setVisibilityObserver(std::function<void()> observer) override;
    std::optional<platform::Rect> buttonWindowFrame() const override { return item_.buttonWindowFrame(); }
    void setHighlighted(bool highlighted) override { item_.setHighlighted(highlighted); }
    std::uint32_t highlightsBy() const override { return highlightsBy_; }
    void setHighlightsBy(std::uint32_t mask) override { highlightsBy_ = mask; }
    void setClickAction(std::function<void()> action) override;
    bool usesSessions() const override { return false; }
    void setSessionHandlers(std::function<void()>, std::function<void()>) override {}
    void cancelSession() override {}

  private:
    view::StatusItem item_;
    std::uint32_t highlightsBy_ = 1;
};

// Alerts shown by the application object (scripted answers in tests and the demo).
class ApplicationAlerts : public orrinvel::Alerts {
  public:
    orrinvel::AlertAnswer run(const orrinvel::AlertRequest& request) override;
};

}  // namespace ui

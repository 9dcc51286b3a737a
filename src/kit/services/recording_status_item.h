#pragma once
// A status item for tests: it records what is done to it and lets the test play the system.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/services/status_item.h"

namespace orrinvel::testing {

class RecordingStatusItem : public StatusItem {
  public:
    explicit RecordingStatusItem(bool sessions) : sessions_(sessions) {}

    bool hasButton() const override { return true; }
    void setImage(const MarkImage&) override { ++images; }
    void setAccessibilityLabel(const std::string& l) override { label = l; }
    void setAutosaveName(const std::string& n) override { autosaveName = n; }
    void setRemovalAllowed(bool a) override { removalAllowed = a; }
    bool isVisible() const override { return visible; }
    void setVisible(bool v) override {
        visible = v;
        if (visibilityObserver) visibilityObserver();
    }
    void setVisibilityObserver(std::function<void()> o) override { visibilityObserver = std::move(o); }
    std::optional<platform::Rect> buttonWindowFrame() const override { return frame; }
    void setHighlighted(bool h) override { highlights.push_back(h); }
    std::uint32_t highlightsBy() const override { return mask; }
    void setHighlightsBy(std::uint32_t m) override { mask = m; }
    void setClickAction(std::function<void()> a) override { action = std::move(a); }
    bool usesSessions() const override { return sessions_; }
    void setSessionHandlers(std::function<void()> b, std::function<void()> e) override {
        began = std::move(b);
        ended = std::move(e);
    }
    void cancelSession() override { ++cancelled; }

    // The user drags the icon out of the menu bar.
    void dragOut() { setVisible(false); }

    int images = 0;
    std::string label, autosaveName;
    bool removalAllowed = false, visible = true;
    std::function<void()> visibilityObserver, action, began, ended;
    std::optional<platform::Rect> frame;
    std::vector<bool> highlights;
    std::uint32_t mask = 12;
    int cancelled = 0;

  private:
    bool sessions_;
};

}  // namespace orrinvel::testing

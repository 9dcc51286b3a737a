#pragma once
// Modal alerts as the kit asks them: a message, an informative text, buttons in order and an
// optional suppression check box. The application object presents them; tests answer them
// from a script. Alerts are run on the main thread and block until answered.

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace orrinvel {

struct AlertRequest {
    std::string message;
    std::string informativeText;
    // In order; empty means the platform's single default button ("OK").
    std::vector<std::string> buttons;
    // The title of the suppression check box, which starts unticked; none: no check box.
    std::optional<std::string> suppressionTitle;
    friend bool operator==(const AlertRequest&, const AlertRequest&) = default;
};

struct AlertAnswer {
    // The index of the chosen button (0 the first).
    std::size_t button = 0;
    // The check box was ticked.
    bool suppressed = false;
    friend bool operator==(const AlertAnswer&, const AlertAnswer&) = default;
};

class Alerts {
  public:
    virtual ~Alerts() = default;
    // Brings the application to the front and runs the alert until it is answered.
    virtual AlertAnswer run(const AlertRequest& request) = 0;
};

// Answers alerts in the order they were scripted and keeps every alert it was shown. With
// no scripted answer left it chooses the last button, the one that changes nothing.
class ScriptedAlerts : public Alerts {
  public:
    void script(AlertAnswer answer) { answers_.push_back(answer); }
    const std::vector<AlertRequest>& shown() const { return shown_; }

    AlertAnswer run(const AlertRequest& request) override {
        shown_.push_back(request);
        if (answers_.empty()) return {request.buttons.empty() ? 0 : request.buttons.size() - 1, false};
        auto answer = answers_.front();
        answers_.pop_front();
        return answer;
    }

  private:
    std::deque<AlertAnswer> answers_;
    std::vector<AlertRequest> shown_;
};

// The application object's own alerts (view::Application): it comes to the front and runs
// each alert modally; in tests and the demo they answer what was scripted there.
class ApplicationAlerts : public Alerts {
  public:
    AlertAnswer run(const AlertRequest& request) override;
};

}  // namespace orrinvel

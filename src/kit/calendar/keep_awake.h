#pragma once
// One keep-awake session shared by all the maker's apps, and the power assertion
// that keeps the machine awake.
//
// SharedKeepAwake is the value of the shared "keepawake" document. KeepAwakeShare
// mirrors the shared session in each app: it removes sessions that are over (past
// their end, or from before the last boot), arms a timer for the end, and starts,
// changes and stops the session for every app. KeepAwakeHold is one power
// assertion of the process, switched between the two modes or released. Nothing
// ties the two together; the client decides.
//
// The share and the hold belong to the main thread; the share's timer runs on the
// main run loop and its observers deliver on the main queue.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/services/orrinvel_activity.h"
#include "kit/shared/shared_document.h"
#include "platform/notifications.h"
#include "platform/observable.h"
#include "platform/power_assertion.h"
#include "platform/published.h"
#include "platform/run_loop.h"

namespace orrinvel {

struct SharedKeepAwake {
    static constexpr std::string_view name = "keepawake";
    static constexpr std::int64_t currentVersion = 1;
    // A session's boot time may differ from the current one by this much and still be live.
    static constexpr double bootSlack = 60;

    enum class Mode { display, system };
    static std::string_view modeName(Mode mode);
    static std::optional<Mode> modeNamed(std::string_view name);

    struct Session {
        Mode mode = Mode::display;
        std::optional<std::int64_t> minutes;
        std::optional<double> until;
        double startedAt = 0;
        double bootTime = 0;

        friend bool operator==(const Session&, const Session&) = default;
        // `until` from the minutes; none when minutes × 60 does not fit an integer.
        static std::optional<Session> make(Mode mode, std::optional<std::int64_t> minutes,
                                           double startedAt, double bootTime);
        bool isLive(double now, std::optional<double> currentBootTime) const;
    };

    std::int64_t version = currentVersion;
    std::optional<Session> session;

    friend bool operator==(const SharedKeepAwake&, const SharedKeepAwake&) = default;

    nlohmann::json encode() const;
    static std::optional<SharedKeepAwake> decode(const nlohmann::json& json);
};

class KeepAwakeShare : public platform::ObservableObject,
                       public std::enable_shared_from_this<KeepAwakeShare> {
  public:
    using Mode = SharedKeepAwake::Mode;
    using Session = SharedKeepAwake::Session;

    struct Options {
        std::function<double()> now{};                      // none: the wall clock
        std::function<std::optional<double>()> bootTime{};  // none: currentBootTime()
        // Where the running processes are listed (the maker's apps, for stopIfLastApp).
        std::filesystem::path procRoot = "/proc";
        std::shared_ptr<OrrinvelActivity> activity{};  // none: the shared tracker
    };

    static std::shared_ptr<KeepAwakeShare> create(Options options);
    static std::shared_ptr<KeepAwakeShare> create() { return create(Options{}); }
    ~KeepAwakeShare();
    KeepAwakeShare(const KeepAwakeShare&) = delete;
    KeepAwakeShare& operator=(const KeepAwakeShare&) = delete;

    // The session as this app last accepted it.
    platform::Published<std::optional<Session>> session;
    std::function<void(const std::optional<Session>&)> onChange;

    void refresh();
    // Replaces any session; false (nothing written) when minutes × 60 overflows.
    bool start(std::optional<std::int64_t> minutes, Mode mode);
    void setMode(Mode mode);
    void stop();
    // Stops the session unless another of the maker's apps runs.
    void stopIfLastApp();

    // Boot time from "btime" of <procRoot>/stat, as wall time; none when unreadable.
    static std::optional<double> currentBootTime(const std::filesystem::path& procRoot = "/proc");
    // Whether a process of this user under `procRoot`, other than this one and not a
    // zombie, runs an executable of a bundle whose identifier starts "app.quennorbask.".
    static bool anotherMakerAppRuns(const std::filesystem::path& procRoot);

    bool hasEndTimer() const { return endTimer_ != nullptr; }
    const SharedDocument<SharedKeepAwake>& document() const { return *document_; }

  private:
    explicit KeepAwakeShare(Options options);
    void begin();
    void armEndTimer(std::optional<double> end);

    Options options_;
    std::shared_ptr<SharedDocument<SharedKeepAwake>> document_;
    std::shared_ptr<platform::Timer> endTimer_;
    std::optional<double> endsAt_;
    platform::NotificationToken clockObserver_;
};

class KeepAwakeHold {
  public:
    using Mode = SharedKeepAwake::Mode;

    explicit KeepAwakeHold(std::string name, platform::PowerAssertions& assertions =
                                                 platform::PowerAssertions::system());
    // Releases what it holds.
    ~KeepAwakeHold();
    KeepAwakeHold(const KeepAwakeHold&) = delete;
    KeepAwakeHold& operator=(const KeepAwakeHold&) = delete;

    // Switches to `mode`, or releases for none; false only when the system refused.
    bool hold(std::optional<Mode> mode);
    void release();

    bool isHolding() const { return held_.has_value(); }
    const std::optional<Mode>& held() const { return held_; }
    bool isReal() const { return isReal_; }
    const std::string& name() const { return name_; }
    bool pretends() const { return pretends_; }
    void setPretends(bool pretends);

  private:
    std::string name_;
    platform::PowerAssertions& assertions_;
    std::optional<Mode> held_;
    bool isReal_ = false;
    bool pretends_ = false;
    std::uint32_t assertion_ = 0;
};

}  // namespace orrinvel

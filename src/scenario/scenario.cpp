#include "scenario/scenario.h"
#include "scenario/scenario_console.h"
#include "scenario/scenario_page.h"
#include "scenario/scenario_pictures.h"
#include "scenario/scenario_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

#include "app/app_delegate.h"
#include "app/kesta_relaunch.h"
#include "app/shell_services.h"
#include "view/text.h"
#include "app_model/kesta_preferences.h"
#include "kit/services/alerts.h"
#include "kit/services/install_location.h"
#include "desktop/hot_key_center.h"
#include "gestures/controllers/move_from_anywhere.h"
#include "platform/bundle.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/digest.h"
#include "platform/display_link.h"
#include "platform/events.h"
#include "platform/login_item.h"
#include "platform/plist.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_desktop_png.h"
#include "platform/workspace.h"
#include "ui/panel/menu_bar_controller.h"
#include "ui/welcome/kesta_welcome.h"
#include "ui/welcome/welcome_window_controller.h"
#include "view/windows/application.h"
#include "view/windows/status_item.h"

namespace kesta {
namespace {

using platform::Rect;

struct Shape {
    const char* name;
    std::size_t minWords, maxWords;
    const char* usage;
};

// The last word of a step that is pictured at once, its animations under way.
constexpr std::string_view kMidAnimation = "mid-animation";

constexpr Shape kShapes[] = {
    {"screen", 4, 14, "screen NAME W H [at X Y] [menu M] [dock D] [builtin] [picture FILE]"},
    {"unplug", 2, 2, "unplug NAME"},
    {"app", 2, 3, "app NAME [BUNDLE-ID]"},
    {"window", 7, 7, "window APP \"TITLE\" X Y W H"},
    {"activate", 2, 2, "activate APP"},
    {"press", 2, 2, "press TARGET"},
    {"panel", 2, 2, "panel ACTION"},
    {"key", 2, 2, "key COMBO"},
    {"drag", 5, 6, "drag X1 Y1 X2 Y2 [MODS]"},
    {"click", 3, 3, "click X Y"},
    {"scroll", 3, 5,
     "scroll X Y|VIEW AMOUNT [trackpad|momentum]   (AMOUNT down the page: wheel lines, or trackpad points)"},
    {"wait", 2, 2, "wait SECONDS"},
    {"lock", 1, 1, "lock"},
    {"unlock", 1, 1, "unlock"},
    {"grant", 1, 1, "grant"},
    {"revoke", 1, 1, "revoke"},
    {"todo-app", 2, 2, "todo-app APP"},
    {"alert-answer", 2, 3, "alert-answer BUTTON [ticked]"},
    {"save-layout", 2, 3, "save-layout NAME [on-connect]"},
    {"restore-layout", 2, 2, "restore-layout NAME"},
    {"expect", 6, 6, "expect APP[/TITLE] X Y W H"},
    {"snapshot", 1, 2, "snapshot [LABEL]"},
    {"mouse-down", 3, 4, "mouse-down X Y [MODS]"},
    {"mouse-drag", 3, 4, "mouse-drag X Y [MODS]"},
    {"mouse-up", 1, 2, "mouse-up [MODS]"},
    {"close-welcome", 1, 1, "close-welcome"},
    {"menu-bar", 1, 1, "menu-bar"},
    {"panel-hover", 2, 2, "panel-hover ID"},
    {"panel-click", 2, 2, "panel-click ID"},
    {"settings", 1, 2, "settings [SECTION]"},
    {"settings-click", 2, 2, "settings-click VIEW"},
    {"settings-search", 2, 2, "settings-search TEXT"},
    {"settings-back", 1, 1, "settings-back"},
    {"settings-forward", 1, 1, "settings-forward"},
    {"settings-close", 1, 1, "settings-close"},
    {"settings-menu", 2, 3, "settings-menu TITLE [hover]"},
    {"settings-slide", 3, 5, "settings-slide VIEW VALUE [LO HI]"},
    {"settings-shortcut", 2, 2, "settings-shortcut TARGET"},
    {"settings-restore-shortcuts", 1, 1, "settings-restore-shortcuts"},
    {"settings-type", 2, 2, "settings-type TEXT"},
    {"settings-menu-item", 2, 2, "settings-menu-item ID"},
    {"settings-press", 2, 2, "settings-press VIEW"},
    {"welcome-click", 2, 2, "welcome-click LABEL"},
    {"quit", 2, 2, "quit APP"},
    {"hang", 2, 3, "hang APP [SECONDS]"},
    {"slow", 3, 3, "slow APP SECONDS"},
    {"refuse", 2, 2, "refuse APP"},
};

// A word as error messages show it: at most about 80 characters (cut where a character
// starts), so that a huge bad word is not echoed whole.
std::string shown(const std::string& word) {
    constexpr std::size_t kMost = 80;
    if (word.size() <= kMost) return word;
    std::size_t cut = kMost;
    while (cut > 0 && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80) --cut;
    return word.substr(0, cut) + "…";
}

std::optional<std::vector<std::string>> words(const std::string& line, std::string& problem,
                                              bool& lastQuoted) {
    std::vector<std::string> out;
    std::size_t i = 0;
    lastQuoted = false;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        if (line[i] == '#') break;
        std::string word;
        if (line[i] == '"') {
            const auto close = line.find('"', i + 1);
            if (close == std::string::npos) {
                problem = "a quoted text is not closed";
                return std::nullopt;
            }
            word = line.substr(i + 1, close - i - 1);
            i = close + 1;
            lastQuoted = true;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
            lastQuoted = false;
        }
        out.push_back(std::move(word));
    }
    return out;
}

std::optional<double> number(const std::string& s) {
    try {
        std::size_t used = 0;
        const double v = std::stod(s, &used);
        if (used != s.size() || !std::isfinite(v)) return std::nullopt;
        return v;
    } catch (...) {
        return std::nullopt;
    }
}

std::string pointText(const Rect& r) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%g %g %g %g", r.origin.x, r.origin.y, r.size.width, r.size.height);
    return buffer;
}

std::optional<std::uint64_t> modifierFlags(const std::string& word) {
    if (word == "ctrl" || word == "control") return platform::EventModifierFlags::control;
    if (word == "opt" || word == "option" || word == "alt") return platform::EventModifierFlags::option;
    if (word == "shift") return platform::EventModifierFlags::shift;
    if (word == "cmd" || word == "command") return platform::EventModifierFlags::command;
    return std::nullopt;
}

std::optional<KeyCode> keyNamed(const std::string& name) {
    static const std::map<std::string, KeyCode> named = {
        {"left", KeyCode::leftArrow}, {"right", KeyCode::rightArrow}, {"up", KeyCode::upArrow},
        {"down", KeyCode::downArrow}, {"return", KeyCode::returnKey}, {"delete", KeyCode::deleteKey},
        {"escape", KeyCode::escape},  {"space", KeyCode::space},      {"equals", KeyCode::equals},
        {"minus", KeyCode::minus},    {"a", KeyCode::a}, {"b", KeyCode::b}, {"c", KeyCode::c}, {"d", KeyCode::d},
        {"e", KeyCode::e}, {"f", KeyCode::f}, {"g", KeyCode::g}, {"h", KeyCode::h}, {"i", KeyCode::i},
        {"j", KeyCode::j}, {"k", KeyCode::k}, {"l", KeyCode::l}, {"m", KeyCode::m}, {"n", KeyCode::n},
        {"o", KeyCode::o}, {"p", KeyCode::p}, {"q", KeyCode::q}, {"r", KeyCode::r}, {"s", KeyCode::s},
        {"t", KeyCode::t}, {"u", KeyCode::u}, {"v", KeyCode::v}, {"w", KeyCode::w}, {"x", KeyCode::x},
        {"y", KeyCode::y}, {"z", KeyCode::z},
        {"f1", KeyCode{122}}, {"f2", KeyCode{120}}, {"f3", KeyCode{99}}, {"f4", KeyCode{118}},
        {"f5", KeyCode{96}}, {"f6", KeyCode{97}}, {"f7", KeyCode{98}}, {"f8", KeyCode{100}},
        {"f9", KeyCode{101}}, {"f10", KeyCode{109}}, {"f11", KeyCode{103}}, {"f12", KeyCode{111}}};
    const auto it = named.find(name);
    if (it == named.end()) return std::nullopt;
    return it->second;
}

// A combination "ctrl+opt+left": the modifiers' flags and the key.
std::optional<std::pair<std::uint64_t, KeyCode>> combo(const std::string& text) {
    std::uint64_t flags = 0;
    std::size_t start = 0;
    for (;;) {
        const auto plus = text.find('+', start);
        const std::string part = text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        if (plus == std::string::npos) {
            auto key = keyNamed(part);
            if (!key) return std::nullopt;
            return std::pair{flags, *key};
        }
        auto flag = modifierFlags(part);
        if (!flag) return std::nullopt;
        flags |= *flag;
        start = plus + 1;
    }
}

std::optional<std::uint64_t> modifierList(const std::string& text) {
    std::uint64_t flags = 0;
    std::size_t start = 0;
    for (;;) {
        const auto plus = text.find('+', start);
        auto flag = modifierFlags(text.substr(start, plus == std::string::npos ? std::string::npos : plus - start));
        if (!flag) return std::nullopt;
        flags |= *flag;
        if (plus == std::string::npos) return flags;
        start = plus + 1;
    }
}

// Alerts the scenario answers by a button's title, in order; unscripted, the last button,
// the one that changes nothing. Each alert and its answer is printed.
class ScenarioAlerts : public orrinvel::Alerts {
  public:
    void script(std::string button, bool ticked) { answers_.push_back({std::move(button), ticked}); }

    orrinvel::AlertAnswer run(const orrinvel::AlertRequest& request) override {
        orrinvel::AlertAnswer answer{request.buttons.empty() ? 0 : request.buttons.size() - 1, false};
        if (!answers_.empty()) {
            const auto [button, ticked] = answers_.front();
            answers_.erase(answers_.begin());
            const auto it = std::find(request.buttons.begin(), request.buttons.end(), button);
            if (it != request.buttons.end()) answer = {std::size_t(it - request.buttons.begin()), ticked};
        }
        const std::string chosen = request.buttons.empty() ? "OK" : request.buttons[answer.button];
        const std::string ticked =
            answer.suppressed && request.suppressionTitle ? " (" + *request.suppressionTitle + " ticked)" : "";
        sayStepLine("alert \u201c" + request.message + "\u201d \u2014 " + request.informativeText +
                    " \u2014 answered " + chosen + ticked);
        return answer;
    }

  private:
    std::vector<std::pair<std::string, bool>> answers_;
};

// The program on the simulated desktop, and the names the scenario gave its parts.
class Player {
  public:
    explicit Player(const ScenarioOptions& options) : options_(options) {}
    ~Player() { shutDown(); }

    ScenarioOutcome play(const std::vector<ScenarioStep>& steps) {
        ScenarioOutcome outcome;
        if (options_.pictures) {
            removeEarlierPictures();
            pictureWriter_ = std::make_unique<ScenarioPictureWriter>();
        }
        desktop_ = platform::sim::SimDesktop::reset();
        // The application object starts afresh too: an earlier play in this process left
        // its event monitors and window painter on the desktop that is gone.
        view::Application::reset();
        desktop_->setTrusted(true);
        if (!options_.realTime) platform::VirtualClock::install();
        static int plays = 0;
        platform::Defaults::setStoreFolder(options_.preferencesFolder);
        // Its login item lives in the scenario's home too: a tour never registers the
        // program to start when the user logs in.
        const auto autostart = options_.preferencesFolder.empty()
                                   ? std::filesystem::path()
                                   : options_.preferencesFolder / "home" / ".config" / "autostart";
        preferences_ = std::make_unique<KestaPreferences>(
            *platform::Defaults::domain("app.quennorbask.kesta.scenario" + std::to_string(plays++)),
            platform::LoginItem("app.quennorbask.kesta", platform::Bundle::main().executablePath(), autostart));
        for (const ScenarioStep& step : steps) {
            std::printf("[%d] %s\n", step.line, step.text.c_str());
            ScenarioPageStep entry{.line = step.line, .text = step.text};
            std::string problem;
            if (!delegate_ && !isSetUp(step.words[0])) startProgram();
            if (!run(step, problem)) {
                if (problem.size() > 300) problem = shown(problem.substr(0, 300));
                outcome.failure = ScenarioError{step.line, problem};
                sayStepLine("FAILED: " + problem);
                entry.lines = takeStepLines();
                entry.failed = true;
                page_.push_back(std::move(entry));
                break;
            }
            if (step.settles) waitForStillness();
            printNewLog();
            ++outcome.stepsPlayed;
            entry.lines = takeStepLines();
            if (options_.pictures) takePicture(outcome, entry);
            page_.push_back(std::move(entry));
            std::fflush(stdout);
        }
        if (!delegate_ && !outcome.failure) startProgram();
        if (auto late = takeStepLines(); !late.empty() && !page_.empty())
            page_.back().lines.insert(page_.back().lines.end(), late.begin(), late.end());
        if (options_.pictures) {
            drawDeferredPictures(outcome);
            leaveOutUnwritten(outcome);
            writeIndex();
        }
        shutDown();
        // The font caches stay: the program's own windows drew text through them, and
        // the view layer keeps what it shaped for the life of the process.
        return outcome;
    }

  private:
    static bool isSetUp(const std::string& name) {
        return name == "screen" || name == "app" || name == "window" || name == "activate" || name == "grant" ||
               name == "revoke" || name == "todo-app" || name == "alert-answer";
    }

    // An app of the desktop is installed somewhere, as on a real one: a bundle of its
    // name and id beside the preferences, so the settings show its name.
    void installBundle(const platform::sim::SimApp& app) {
        if (options_.preferencesFolder.empty() || !app.bundleIdentifier || !app.localizedName) return;
        using platform::PlistValue;
        const auto bundle = options_.preferencesFolder / "Applications" / (*app.localizedName + ".app");
        std::error_code ec;
        std::filesystem::create_directories(bundle / "Contents", ec);
        std::ofstream(bundle / "Contents" / "Info.plist") << platform::toXMLPropertyList(
            PlistValue::dictionary({{"CFBundleName", PlistValue::string(*app.localizedName)},
                                    {"CFBundleIdentifier", PlistValue::string(*app.bundleIdentifier)}}));
        desktop_->installApplication(*app.bundleIdentifier, "file://" + bundle.string() + "/");
    }

    void startProgram() {
        AppDelegate::Options options;
        options.loginItemEnabled = false;
        if (!options_.processServices) {
            options.spawnMacTilingWatcher = [] {};
            options.installTerminationSignals = [] {};
        }
        options.offerMoveToApplications = [this](std::string_view name) { return offerMove(name); };
        delegate_ = AppDelegate::make(*preferences_, options);
        installScenarioSettingsWindow(delegate_->controller(), options_.preferencesFolder);
        // A scenario plays in this one copy: a relaunch is reported as not possible.
        KestaRelaunch::shared().hooks.openNewCopy = [](auto, bool, auto completion) {
            completion(platform::Unexpected<std::string>{"a scenario plays in one copy"});
        };
        delegate_->applicationDidFinishLaunching();
        settle();
        if (options_.onStarted) options_.onStarted();
        for (const std::string& line : delegate_->trace()) sayStepLine("start: " + line);
    }

    // The offer to move the program into Applications, as a user meets it on a first run:
    // the program unpacked in Downloads, with the home folder's Applications (made when
    // missing) beside the folder where the desktop's apps lie. A scenario plays in this
    // one copy, so a moved copy is not started.
    orrinvel::InstallLocation::Offer offerMove(std::string_view name) {
        using platform::PlistValue;
        if (options_.preferencesFolder.empty()) return orrinvel::InstallLocation::Offer::cannotAsk;
        const auto home = options_.preferencesFolder / "home";
        const auto app = home / "Downloads" / "OrrinvelKesta.app";
        std::error_code ec;
        std::filesystem::create_directories(app / "Contents", ec);
        std::ofstream(app / "Contents" / "Info.plist") << platform::toXMLPropertyList(
            PlistValue::dictionary({{"CFBundleName", PlistValue::string(std::string(name))},
                                    {"CFBundleIdentifier", PlistValue::string("app.quennorbask.kesta")}}));
        orrinvel::InstallContext context{
            .appPath = app,
            .bundleIdentifier = "app.quennorbask.kesta",
            .roots = {options_.preferencesFolder / "Applications", home},
            .preferences = preferences_->defaults(),
            .alerts = &alerts_,
            .relaunch = [](const std::filesystem::path& moved) {
                sayStepLine("moved to " + moved.string() + "; a scenario plays in one copy, so this one goes on");
            }};
        return orrinvel::InstallLocation::offerMoveToApplications(name, context);
    }

    void shutDown() {
        for (auto& timer : timers_) timer->invalidate();
        timers_.clear();
        if (!delegate_) return;
        // The desktop goes away: every application answers again, so that requests queued
        // behind an unanswered one end before their threads are joined.
        for (const auto& [name, pid] : apps_)
            desktop_->updateApp(pid, [](platform::sim::SimApp& a) {
                a.hung = false;
                a.answerLatency = 0;
            });
        unanswering_.clear();
        auto engine = delegate_->engine();
        delegate_->applicationWillTerminate();
        if (engine)
            for (const auto& [pid, c] : engine->connections())
                if (std::find(seen_.begin(), seen_.end(), c) == seen_.end()) seen_.push_back(c);
        for (auto& c : seen_) c->joinConnectionThread();
        seen_.clear();
        MenuBarController::resetShared();
        platform::RunLoop::main().runUntilIdle();
        removeScenarioSettingsWindow();
        // The welcome window's views (a fading one's too) observe the program's
        // objects, which go next.
        KestaWelcomeWindowController::shared().takeDownWindows();
        delegate_.reset();
        preferences_.reset();
        platform::Defaults::setStoreFolder(std::nullopt);
    }

    // Lets the connections' threads, the tap thread and the main loop finish what they
    // were given.
    void settle() {
        for (int round = 0; round < 8; ++round) {
            auto engine = delegate_ ? delegate_->engine() : nullptr;
            if (engine) {
                for (const auto& [pid, c] : engine->connections()) {
                    if (std::find(seen_.begin(), seen_.end(), c) == seen_.end()) seen_.push_back(c);
                }
                // A connection waiting for an application that a step made hang or answer
                // late is left to wait: nothing else waits for it, and in virtual time its
                // thread waits for the clock that only this thread moves.
                for (auto& c : seen_)
                    if (auto loop = c->runLoop(); loop && !unanswering_.count(c->pid())) loop->waitUntilIdle();
                std::shared_ptr<platform::RunLoop> tapLoop;
                if (auto* anywhere = dynamic_cast<KestaAnywhere*>(&engine->anywhere())) {
                    auto& tap = anywhere->tap();
                    std::lock_guard<platform::Lock> g(tap.lock);
                    tapLoop = tap.runLoop;
                }
                if (tapLoop) tapLoop->waitUntilIdle();
            }
            platform::RunLoop::main().runUntilIdle();
        }
    }

    void letTimePass(double seconds) {
        settle();
        if (options_.realTime) {
            const double end = platform::mediaTime() + seconds;
            while (platform::mediaTime() < end) {
                platform::RunLoop::main().runUntil(std::min(end, platform::mediaTime() + 0.05));
                settle();
            }
        } else {
            for (double passed = 0; passed < seconds; passed += 0.1) {
                platform::RunLoop::main().advance(std::min(0.1, seconds - passed));
                settle();
            }
        }
    }

    // Lets time pass until nothing moves on a display link any more (the program's view
    // animations and window fades, the glides of other applications' windows), so that
    // the step's picture shows where things came to rest. One that never ends is given
    // up on after a while, and the step says so. While a step has made an application
    // hang or answer late nothing is waited for: a glide of its windows cannot end, and
    // what such a scenario shows is what happens meanwhile.
    void waitForStillness() {
        constexpr double kSlice = 0.05, kMost = 5;
        double waited = 0;
        settle();
        if (!unanswering_.empty()) return;
        for (; platform::DisplayLink::ticking() > 0 && waited < kMost; waited += kSlice)
            letTimePass(kSlice);
        if (platform::DisplayLink::ticking() > 0)
            sayStepLine("still moving " + std::to_string(int(kMost)) + " s on");
    }

    void printNewLog() {
        auto engine = delegate_ ? delegate_->engine() : nullptr;
        if (!engine) return;
        const auto& log = engine->log();
        // The log keeps its last lines; find where the new ones start.
        std::size_t start = 0;
        if (!lastLogLine_.empty()) {
            auto it = std::find(log.rbegin(), log.rend(), lastLogLine_);
            start = it == log.rend() ? 0 : std::size_t(log.rend() - it);
        }
        for (std::size_t i = start; i < log.size(); ++i) sayStepLine("engine: " + log[i]);
        if (!log.empty()) lastLogLine_ = log.back();
    }

    std::optional<platform::WindowID> windowNamed(const std::string& name) const {
        const auto slash = name.find('/');
        const std::string app = name.substr(0, slash);
        const auto pid = apps_.find(app);
        if (pid == apps_.end()) return std::nullopt;
        for (platform::WindowID n : desktop_->windowOrder()) {
            auto w = desktop_->window(n);
            if (!w || w->pid != pid->second) continue;
            if (slash == std::string::npos || w->title == name.substr(slash + 1)) return n;
        }
        return std::nullopt;
    }

    std::optional<pid_t> appNamed(const std::string& name, std::string& problem) const {
        const auto it = apps_.find(name);
        if (it == apps_.end()) {
            problem = "no application named " + shown(name);
            return std::nullopt;
        }
        return it->second;
    }

    bool numbers(const ScenarioStep& step, std::size_t from, std::size_t count, std::vector<double>& out,
                 std::string& problem) const {
        for (std::size_t i = from; i < from + count; ++i) {
            auto v = number(step.words[i]);
            if (!v) {
                problem = "\"" + shown(step.words[i]) + "\" is not a number";
                return false;
            }
            out.push_back(*v);
        }
        return true;
    }

    // Pointer steps place their points on the first screen.
    bool hasScreen(std::string& problem) const {
        if (!desktop_->simScreens().empty()) return true;
        problem = "no screen";
        return false;
    }

    // `characters`: what the key types (a letter's), which menu key equivalents match.
    void pressKey(std::uint64_t flags, KeyCode key, std::string characters = {}) {
        desktop_->pressKey(static_cast<std::uint16_t>(key.rawValue), flags, characters);
        letTimePass(1.0);
    }

    bool run(const ScenarioStep& step, std::string& problem) {
        const std::vector<std::string>& w = step.words;
        const std::string& name = w[0];
        std::vector<double> n;
        if (name == "screen") {
            if (!numbers(step, 2, 2, n, problem)) return false;
            double x = 0, y = 0, menu = 0, dock = 0;
            bool builtIn = false;
            std::optional<std::string> picture;
            if (screens_.empty()) {
                menu = 25;
            } else {
                // A new screen goes to the right of the others unless placed.
                for (const auto& s : desktop_->simScreens()) x = std::max(x, s.frame.maxX());
            }
            for (std::size_t i = 4; i < w.size(); ++i) {
                if (w[i] == "builtin") {
                    builtIn = true;
                    continue;
                }
                if (w[i] == "picture") {
                    if (i + 1 >= w.size()) {
                        problem = "\"picture\" needs a file";
                        return false;
                    }
                    std::filesystem::path file = w[++i];
                    if (file.is_relative()) file = options_.resourcesFolder / file;
                    std::error_code error;
                    picture = "file://" + std::filesystem::absolute(file, error).lexically_normal().string();
                    continue;
                }
                if (w[i] != "at" && w[i] != "menu" && w[i] != "dock") {
                    problem = "unknown screen option \"" + shown(w[i]) + "\"";
                    return false;
                }
                const std::size_t need = w[i] == "at" ? 2 : 1;
                std::vector<double> v;
                if (i + need >= w.size()) {
                    problem = "\"" + w[i] + "\" needs " + std::to_string(need) + " number(s)";
                    return false;
                }
                if (!numbers(step, i + 1, need, v, problem)) return false;
                if (w[i] == "at") {
                    x = v[0];
                    y = v[1];
                } else if (w[i] == "menu") {
                    menu = v[0];
                } else {
                    dock = v[0];
                }
                i += need;
            }
            // Top-left placement to the desktop's bottom-left frames.
            const double mainHeight = screens_.empty() ? n[1] : desktop_->simScreens().front().frame.maxY();
            const Rect frame{x, mainHeight - y - n[1], n[0], n[1]};
            const Rect visible{frame.origin.x, frame.origin.y + dock, frame.size.width,
                               frame.size.height - menu - dock};
            platform::sim::SimScreen screen{.name = w[1], .frame = frame, .visibleFrame = visible, .builtIn = builtIn};
            screen.uuid = uuidFor(w[1]);
            screen.desktopPictureURL = picture;
            screens_[w[1]] = desktop_->addScreen(screen);
            return true;
        }
        if (name == "unplug") {
            const auto it = screens_.find(w[1]);
            if (it == screens_.end()) {
                problem = "no screen named " + shown(w[1]);
                return false;
            }
            moveWindowsOff(it->second);
            desktop_->removeScreen(it->second);
            screens_.erase(it);
            letTimePass(1.0);
            return true;
        }
        if (name == "app") {
            const std::string bundle = w.size() > 2 ? w[2] : "com.example." + w[1];
            // One that the program opened itself (System Settings, at a pane) and the
            // scenario has not named yet takes the name; none is started beside it.
            for (const auto& running : platform::Workspace::runningApplications(bundle)) {
                const pid_t pid = running.processIdentifier;
                if (std::any_of(apps_.begin(), apps_.end(),
                                [&](const auto& named) { return named.second == pid; }))
                    continue;
                apps_[w[1]] = pid;
                desktop_->activate(pid);
                if (auto front = windowNamed(w[1])) desktop_->raiseWindow(*front);
                return true;
            }
            platform::sim::SimApp app;
            app.bundleIdentifier = bundle;
            app.localizedName = w[1];
            installBundle(app);
            apps_[w[1]] = desktop_->launch(app);
            desktop_->activate(apps_[w[1]]);
            return true;
        }
        if (name == "window") {
            auto pid = appNamed(w[1], problem);
            if (!pid || !numbers(step, 3, 4, n, problem)) return false;
            platform::sim::SimWindow window;
            window.pid = *pid;
            window.title = w[2];
            window.bounds = {n[0], n[1], n[2], n[3]};
            desktop_->raiseWindow(desktop_->addWindow(window));
            desktop_->activate(*pid);
            return true;
        }
        if (name == "activate") {
            auto pid = appNamed(w[1], problem);
            if (!pid) return false;
            desktop_->activate(*pid);
            if (auto front = windowNamed(w[1])) desktop_->raiseWindow(*front);
            settle();
            return true;
        }
        if (name == "press") {
            const auto target = ShortcutTarget::fromId(w[1]);
            if (!target) {
                problem = "no action or command named " + shown(w[1]);
                return false;
            }
            const auto keys = preferences_->effectiveShortcut(*target);
            if (!keys) {
                problem = shown(w[1]) + " has no shortcut";
                return false;
            }
            sayStepLine("keys: " + keys->description());
            pressKey(KestaHotKeyCenter::eventFlags(keys->modifiers), keys->key);
            return true;
        }
        if (name == "panel") {
            const auto action = WindowAction::parse(w[1]);
            if (!action) {
                problem = "no action named " + shown(w[1]);
                return false;
            }
            delegate_->engine()->perform(*action);
            letTimePass(1.0);
            return true;
        }
        if (name == "key") {
            const auto keys = combo(w[1]);
            if (!keys) {
                problem = "cannot read the key combination " + shown(w[1]);
                return false;
            }
            // The key's own name, when it is one character ("m" of "cmd+m"), is what it types.
            const std::string typed = w[1].substr(w[1].rfind('+') == std::string::npos ? 0 : w[1].rfind('+') + 1);
            pressKey(keys->first, keys->second, typed.size() == 1 ? typed : std::string());
            return true;
        }
        if ((name == "drag" || name == "click") && !hasScreen(problem)) return false;
        if (name == "drag") {
            if (!numbers(step, 1, 4, n, problem)) return false;
            std::uint64_t flags = 0;
            if (w.size() == 6) {
                auto m = modifierList(w[5]);
                if (!m) {
                    problem = "cannot read the modifiers " + shown(w[5]);
                    return false;
                }
                flags = *m;
            }
            const double mainHeight = desktop_->simScreens().front().frame.maxY();
            // The desktop's mouse works in bottom-left coordinates.
            const auto at = [&](double x, double y) { return platform::Point{x, mainHeight - y}; };
            desktop_->mouseDown(at(n[0], n[1]), flags);
            settle();
            dragPointer(at(n[0], n[1]), at(n[2], n[3]), flags);
            desktop_->mouseUp(at(n[2], n[3]), flags);
            letTimePass(1.0);
            return true;
        }
        if (name == "click") {
            if (!numbers(step, 1, 2, n, problem)) return false;
            const double mainHeight = desktop_->simScreens().front().frame.maxY();
            desktop_->mouseDown({n[0], mainHeight - n[1]});
            desktop_->mouseUp({n[0], mainHeight - n[1]});
            letTimePass(0.5);
            return true;
        }
        if (name == "scroll") return scrollStep(step, problem);
        if (name == "wait") {
            if (!numbers(step, 1, 1, n, problem)) return false;
            if (n[0] < 0 || n[0] > 3600) {
                problem = "wait between 0 and 3600 seconds";
                return false;
            }
            letTimePass(n[0]);
            return true;
        }
        if (name == "close-welcome") {
            // The user closes the first-run welcome with its close button.
            if (const auto& window = KestaWelcomeWindowController::shared().window()) window->performClose();
            else if (*KestaWelcome::shared().isShowing) KestaWelcome::shared().finishWelcome();
            letTimePass(0.1);
            return true;
        }
        if (name == "lock" || name == "unlock") {
            desktop_->setScreenLocked(name == "lock");
            letTimePass(0.5);
            return true;
        }
        if (name == "grant" || name == "revoke") {
            desktop_->setTrusted(name == "grant");
            // The controller reports every permission change to the relaunch.
            if (delegate_) KestaRelaunch::shared().accessibilityChanged(name == "grant");
            letTimePass(0.5);
            return true;
        }
        if (name == "alert-answer") {
            if (w.size() == 3 && w[2] != "ticked") {
                problem = "unknown alert option \"" + shown(w[2]) + "\"";
                return false;
            }
            alerts_.script(w[1], w.size() == 3);
            return true;
        }
        if (name == "todo-app") {
            if (!appNamed(w[1], problem)) return false;
            preferences_->setTodoApp("com.example." + w[1]);
            if (delegate_) delegate_->engine()->preferencesChanged(KestaPreferenceChange::todo, *preferences_);
            letTimePass(0.5);
            return true;
        }
        if (name == "save-layout") {
            const bool onConnect = w.size() == 3 && w[2] == "on-connect";
            if (w.size() == 3 && !onConnect) {
                problem = "unknown layout option \"" + shown(w[2]) + "\"";
                return false;
            }
            std::optional<LayoutCapture> captured;
            bool answered = false;
            delegate_->engine()->captureLayout(std::nullopt, [&](std::optional<LayoutCapture> c) {
                captured = std::move(c);
                answered = true;
            });
            for (int i = 0; i < 40 && !answered; ++i) letTimePass(0.1);
            if (!captured) {
                problem = "the layout could not be captured";
                return false;
            }
            SavedLayout layout;
            layout.id = platform::randomUUID();
            layout.name = w[1];
            layout.display = captured->display;
            layout.windows = captured->windows;
            layout.restoresOnConnect = onConnect;
            layout.savedAt = platform::wallTime();
            sayStepLine("saved: " + std::to_string(layout.windows.size()) + " windows of " +
                        layout.display.name);
            preferences_->addLayout(std::move(layout));
            return true;
        }
        if (name == "restore-layout") {
            for (const SavedLayout& layout : preferences_->layouts()) {
                if (layout.name != w[1]) continue;
                delegate_->engine()->restore(layout, std::nullopt, "scenario");
                letTimePass(1.5);
                return true;
            }
            problem = "no saved layout named " + shown(w[1]);
            return false;
        }
        if (name == "expect") {
            if (!numbers(step, 2, 4, n, problem)) return false;
            const auto window = windowNamed(w[1]);
            if (!window) {
                problem = "no window " + shown(w[1]);
                return false;
            }
            const Rect want{n[0], n[1], n[2], n[3]};
            const Rect found = desktop_->window(*window)->bounds;
            const bool same = std::fabs(want.origin.x - found.origin.x) < 0.5 &&
                              std::fabs(want.origin.y - found.origin.y) < 0.5 &&
                              std::fabs(want.size.width - found.size.width) < 0.5 &&
                              std::fabs(want.size.height - found.size.height) < 0.5;
            if (!same) {
                problem = w[1] + " is at " + pointText(found) + ", expected " + pointText(want);
                return false;
            }
            sayStepLine("ok: " + w[1] + " at " + pointText(found));
            return true;
        }
        if (name == "menu-bar") {
            view::StatusItem* button = MenuBarController::shared().statusButton();
            const auto frame = button ? button->buttonWindowFrame() : std::nullopt;
            if (!frame) {
                problem = "the menu-bar item is not shown";
                return false;
            }
            const platform::Point p{frame->midX(), frame->midY()};
            desktop_->mouseDown(p);
            desktop_->mouseUp(p);
            letTimePass(0.5);
            return true;
        }
        if (name == "panel-hover" || name == "panel-click") {
            view::Window* panel = MenuBarController::shared().panelWindow();
            std::string id = w[1];
            // A saved layout's row by the layout's name.
            if (id.rfind("layout.", 0) == 0)
                for (const SavedLayout& layout : preferences_->layouts())
                    if (layout.name == id.substr(7)) id = "layout." + layout.id;
            const view::Element* e = panel ? panel->host().find(id) : nullptr;
            if (!e) {
                problem = panel ? "the panel has no " + w[1] : std::string("the panel is not open");
                return false;
            }
            const platform::Point p{panel->frame().minX() + e->frame.midX(), panel->frame().maxY() - e->frame.midY()};
            desktop_->mouseMove(p);
            if (name == "panel-click") {
                desktop_->mouseDown(p);
                desktop_->mouseUp(p);
            }
            letTimePass(0.5);
            return true;
        }
        if (name == "quit" || name == "hang" || name == "slow" || name == "refuse") return appStep(step, problem);
        if (name == "welcome-click") return clickWelcome(w[1], problem);
        if (name == "snapshot") return true;  // every step leaves a picture; this one only labels it
        if (name == "mouse-down" || name == "mouse-drag" || name == "mouse-up") return pointerStep(step, problem);
        if (isSettingsStep(name))
            return playSettingsStep(w, *desktop_, [this](double s) { letTimePass(s); }, problem);
        problem = "unknown step";
        return false;
    }

    // What an application does of its own accord: it quits, stops answering (for good or
    // for a while), answers each message late, or refuses to let its windows move.
    bool appStep(const ScenarioStep& step, std::string& problem) {
        const auto& w = step.words;
        auto pid = appNamed(w[1], problem);
        if (!pid) return false;
        std::vector<double> n;
        if (w.size() == 3) {
            if (!numbers(step, 2, 1, n, problem)) return false;
            if (n[0] < 0 || n[0] > 60) {
                problem = "between 0 and 60 seconds";
                return false;
            }
        }
        if (w[0] == "quit") {
            desktop_->terminate(*pid);
            apps_.erase(w[1]);
            unanswering_.erase(*pid);
        } else if (w[0] == "hang") {
            desktop_->updateApp(*pid, [](platform::sim::SimApp& a) { a.hung = true; });
            unanswering_.insert(*pid);
            if (!n.empty()) {
                // It answers again once that time has passed.
                std::weak_ptr<platform::sim::SimDesktop> desktop = desktop_;
                const pid_t hung = *pid;
                timers_.push_back(platform::RunLoop::main().addTimer(platform::mediaTime() + n[0], 0, [this, desktop, hung](auto&) {
                    auto d = desktop.lock();
                    if (!d) return;
                    d->updateApp(hung, [](platform::sim::SimApp& a) { a.hung = false; });
                    if (auto a = d->app(hung); !a || a->answerLatency <= 0) unanswering_.erase(hung);
                }));
            }
        } else if (w[0] == "slow") {
            desktop_->updateApp(*pid, [&](platform::sim::SimApp& a) { a.answerLatency = n[0]; });
            if (n[0] > 0)
                unanswering_.insert(*pid);
            else if (auto a = desktop_->app(*pid); !a || !a->hung)
                unanswering_.erase(*pid);
        } else {
            for (platform::WindowID number : desktop_->windowOrder()) {
                auto window = desktop_->window(number);
                if (!window || window->pid != *pid) continue;
                desktop_->updateWindow(number, [](platform::sim::SimWindow& win) {
                    win.positionSettable = false;
                    win.sizeSettable = false;
                });
            }
        }
        settle();
        return true;
    }

    // A click on the welcome window's control or choice with that accessibility label.
    bool clickWelcome(const std::string& label, std::string& problem) {
        const auto& window = KestaWelcomeWindowController::shared().window();
        if (!window) {
            problem = "the welcome is not open";
            return false;
        }
        const std::function<const view::AXNode*(const std::vector<view::AXNode>&)> find =
            [&](const std::vector<view::AXNode>& nodes) -> const view::AXNode* {
            for (const auto& node : nodes) {
                if (node.label == label) return &node;
                if (const auto* inner = find(node.children)) return inner;
            }
            return nullptr;
        };
        const auto tree = window->host().accessibilityTree();
        const view::AXNode* node = find(tree);
        if (!node) {
            problem = "the welcome shows no " + label;
            return false;
        }
        const platform::Point p{window->frame().minX() + node->frame.midX(), window->frame().maxY() - node->frame.midY()};
        desktop_->mouseMove(p);
        desktop_->mouseDown(p);
        desktop_->mouseUp(p);
        letTimePass(1.0);
        return true;
    }

    // A drag taken apart, so the pictures between its steps show it under way: the
    // button goes down, the pointer moves with it held, the button comes up. The
    // modifiers are those held for that one step.
    bool pointerStep(const ScenarioStep& step, std::string& problem) {
        const auto& w = step.words;
        const std::size_t modsAt = w[0] == "mouse-up" ? 1 : 3;
        std::uint64_t flags = 0;
        if (w.size() > modsAt) {
            auto m = modifierList(w[modsAt]);
            if (!m) {
                problem = "cannot read the modifiers " + shown(w[modsAt]);
                return false;
            }
            flags = *m;
        }
        if (!hasScreen(problem)) return false;
        const double mainHeight = desktop_->simScreens().front().frame.maxY();
        if (w[0] == "mouse-up") {
            desktop_->mouseUp(desktop_->mouseLocation(), flags);
            // Long enough for a glide to start: a step marked mid-animation shows it under way.
            letTimePass(0.1);
            return true;
        }
        std::vector<double> n;
        if (!numbers(step, 1, 2, n, problem)) return false;
        const platform::Point to{n[0], mainHeight - n[1]};
        if (w[0] == "mouse-down") {
            desktop_->mouseDown(to, flags);
            settle();
            return true;
        }
        dragPointer(desktop_->mouseLocation(), to, flags);
        return true;
    }

    // The pointer goes to a point (X Y, top-left) or to the middle of a view of the
    // settings window, and scrolls AMOUNT down the page (negative: up): lines of a mouse
    // wheel, one notch an event, or points of a two-finger trackpad swipe, with the
    // momentum after it when asked.
    bool scrollStep(const ScenarioStep& step, std::string& problem) {
        const auto& w = step.words;
        const bool atPoint = w.size() >= 4 && number(w[1]) && number(w[2]);
        const std::size_t amountAt = atPoint ? 3 : 2;
        if (w.size() <= amountAt) {
            problem = "expected: scroll X Y AMOUNT or scroll VIEW AMOUNT";
            return false;
        }
        std::vector<double> n;
        if (!numbers(step, amountAt, 1, n, problem)) return false;
        const double amount = n[0];
        if (std::abs(amount) > 100000) {
            problem = "scroll at most 100000 lines or points";
            return false;
        }
        enum class Kind { wheel, trackpad, momentum } kind = Kind::wheel;
        if (w.size() > amountAt + 1) {
            if (w[amountAt + 1] == "trackpad") kind = Kind::trackpad;
            else if (w[amountAt + 1] == "momentum") kind = Kind::momentum;
            else {
                problem = "scroll with a wheel, trackpad or momentum, not " + shown(w[amountAt + 1]);
                return false;
            }
        }
        if (w.size() > amountAt + 2) {
            problem = "expected: scroll X Y AMOUNT [trackpad|momentum]";
            return false;
        }
        if (!hasScreen(problem)) return false;
        platform::Point at;
        if (atPoint) {
            const double mainHeight = desktop_->simScreens().front().frame.maxY();
            at = {*number(w[1]), mainHeight - *number(w[2])};
        } else {
            auto p = scenarioSettingsPointOf(w[1]);
            if (!p) {
                problem = "the settings window shows no " + shown(w[1]);
                return false;
            }
            at = *p;
        }
        desktop_->mouseMove(at);
        settle();
        // Down the page is towards what lies below: the platform's negative delta.
        const double sign = amount < 0 ? 1 : -1;
        double left = std::abs(amount);
        if (kind == Kind::wheel) {
            for (; left >= 1; left -= 1) desktop_->scrollWheel(sign);
            if (left > 0) desktop_->scrollWheel(sign * left);
        } else {
            std::vector<double> steps;
            for (; left >= 20; left -= 20) steps.push_back(sign * 20);
            if (left > 0) steps.push_back(sign * left);
            desktop_->trackpadScroll(steps, kind == Kind::momentum ? platform::sim::SimDesktop::Momentum::yes
                                                                   : platform::sim::SimDesktop::Momentum::no);
        }
        letTimePass(0.3);
        std::printf("    scrolled %s at %g %g\n", kind == Kind::wheel ? "a wheel" : "a trackpad", at.x, at.y);
        return true;
    }

    // The pointer dragged from one point to another (bottom-left coordinates): first a
    // nudge of a point or two, as a hand starts a drag, so the window under the press is
    // still under it when the first dragged event is looked at; then ten even steps.
    void dragPointer(platform::Point from, platform::Point to, std::uint64_t flags) {
        const double dx = to.x - from.x, dy = to.y - from.y;
        const double length = std::hypot(dx, dy);
        if (length > 2) {
            desktop_->mouseDrag({from.x + 2 * dx / length, from.y + 2 * dy / length}, flags);
            letTimePass(0.02);
        }
        for (int i = 1; i <= 10; ++i) {
            desktop_->mouseDrag({from.x + dx * i / 10, from.y + dy * i / 10}, flags);
            letTimePass(0.05);
        }
    }

    // As the system does when a screen goes away: its windows move to the first screen,
    // keeping their size and their place relative to the screen's top left.
    void moveWindowsOff(platform::DisplayID display) {
        const auto screens = desktop_->simScreens();
        const double mainHeight = screens.front().frame.maxY();
        const auto topLeftFrame = [&](const platform::sim::SimScreen& s) {
            return Rect{s.frame.origin.x, mainHeight - s.frame.maxY(), s.frame.size.width, s.frame.size.height};
        };
        const platform::sim::SimScreen* gone = nullptr;
        const platform::sim::SimScreen* first = nullptr;
        for (const auto& s : screens) {
            if (s.displayID == display) gone = &s;
            else if (!first) first = &s;
        }
        if (!gone || !first) return;
        const Rect from = topLeftFrame(*gone), to = topLeftFrame(*first);
        for (platform::WindowID n : desktop_->windowOrder()) {
            const auto w = desktop_->window(n);
            if (!w || !from.contains(w->bounds.center())) continue;
            desktop_->updateWindow(n, [&](platform::sim::SimWindow& win) {
                win.bounds.size.width = std::min(win.bounds.size.width, to.size.width);
                win.bounds.size.height = std::min(win.bounds.size.height, to.size.height - 25);
                win.bounds.origin.x = std::min(to.origin.x + (win.bounds.origin.x - from.origin.x),
                                               to.maxX() - win.bounds.size.width);
                win.bounds.origin.y = std::max(to.origin.y + 25, std::min(to.origin.y + (win.bounds.origin.y - from.origin.y),
                                                                          to.maxY() - win.bounds.size.height));
            });
        }
    }

    static std::string uuidFor(const std::string& name) {
        // A stable UUID per screen name, so a screen plugged in again is the same display.
        const std::string digest = platform::sha256Hex(name);
        std::string u = digest.substr(0, 32);
        for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
        return u.substr(0, 8) + "-" + u.substr(8, 4) + "-" + u.substr(12, 4) + "-" + u.substr(16, 4) + "-" +
               u.substr(20, 12);
    }

    // The pictures of an earlier play into the same folder, so none is left over.
    void removeEarlierPictures() {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(options_.outputFolder, error)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("step-") && name.ends_with(".png")) std::filesystem::remove(entry.path(), error);
        }
    }

    // The desktop at 1× and at 2×, unless it looks as it did after the step before: that
    // step's files serve again, and the step is marked. Drawing at 1× first keeps the
    // larger picture for the steps that change something.
    // The picture of the desktop after the step just played. Before the program starts,
    // only what the desktop shows is taken: those pictures are drawn at the end of the play,
    // so that the set-up steps do not hold up the program's start.
    void takePicture(ScenarioOutcome& outcome, ScenarioPageStep& entry) {
        if (!delegate_) {
            deferred_.push_back({page_.size(), outcome.stepsPlayed, platform::sim::captureDesktopScene(*desktop_)});
            return;
        }
        placePicture(platform::sim::drawDesktop(*desktop_, 1), [&] { return platform::sim::drawDesktop(*desktop_, 2); },
                     outcome.stepsPlayed, entry, lastPicture_, lastPictured_, outcome.pictures);
    }

    // Draws the set-up steps' pictures, which come before all others.
    void drawDeferredPictures(ScenarioOutcome& outcome) {
        std::vector<std::filesystem::path> files;
        std::shared_ptr<const platform::sim::DesktopPicture> last;
        ScenarioPageStep lastEntry;
        for (const DeferredPicture& d : deferred_)
            placePicture(platform::sim::drawDesktop(d.scene, 1), [&] { return platform::sim::drawDesktop(d.scene, 2); },
                         d.number, page_[d.pageIndex], last, lastEntry, files);
        outcome.pictures.insert(outcome.pictures.begin(), files.begin(), files.end());
        deferred_.clear();
    }

    // Hands a drawn picture to the writer, or marks the step unchanged where it shows what
    // the step before showed.
    template <typename DrawTwice>
    void placePicture(platform::Expected<platform::sim::DesktopPicture, std::string> picture, DrawTwice drawTwice,
                      int number, ScenarioPageStep& entry,
                      std::shared_ptr<const platform::sim::DesktopPicture>& last, ScenarioPageStep& lastEntry,
                      std::vector<std::filesystem::path>& pictures) {
        if (!picture) {
            last.reset();  // the next picture has none before it to match
            return;
        }
        if (last && picture->samePixels(*last) && !pictures.empty()) {
            entry.picture = lastEntry.picture;
            entry.largePicture = lastEntry.largePicture;
            entry.width = lastEntry.width;
            entry.height = lastEntry.height;
            entry.unchanged = true;
            pictures.push_back(pictures.back());
            return;
        }
        char name[32], large[32];
        std::snprintf(name, sizeof name, "step-%03d.png", number);
        std::snprintf(large, sizeof large, "step-%03d@2x.png", number);
        const auto file = options_.outputFolder / name;
        auto once = std::make_shared<const platform::sim::DesktopPicture>(std::move(*picture));
        pictureWriter_->write(once, file);
        entry.picture = name;
        entry.width = once->width();
        entry.height = once->height();
        if (options_.largePictures) {
            if (auto twice = drawTwice()) {
                pictureWriter_->write(std::make_shared<const platform::sim::DesktopPicture>(std::move(*twice)),
                                      options_.outputFolder / large);
                entry.largePicture = large;
            }
        }
        pictures.push_back(file);
        last = std::move(once);
        lastEntry = entry;
    }

    // Waits for the pictures still being written; one that could not be is said, and
    // left out of the outcome and the page.
    void leaveOutUnwritten(ScenarioOutcome& outcome) {
        if (!pictureWriter_) return;
        for (const auto& [file, why] : pictureWriter_->finish()) {
            std::printf("    picture not written: %s\n", why.c_str());
            std::erase(outcome.pictures, file);
            const std::string name = file.filename().string();
            for (ScenarioPageStep& entry : page_) {
                if (entry.picture == name) entry.picture.clear();
                if (entry.largePicture == name) entry.largePicture.clear();
            }
        }
        pictureWriter_.reset();
    }

    void writeIndex() {
        std::ofstream(options_.outputFolder / "index.html") << scenarioPage(page_);
    }

    ScenarioOptions options_;
    std::shared_ptr<platform::sim::SimDesktop> desktop_;
    std::unique_ptr<KestaPreferences> preferences_;
    std::shared_ptr<AppDelegate> delegate_;
    ScenarioAlerts alerts_;
    std::vector<std::shared_ptr<AXAppConnection>> seen_;
    std::map<std::string, pid_t> apps_;
    std::map<std::string, platform::DisplayID> screens_;
    std::vector<ScenarioPageStep> page_;
    std::shared_ptr<const platform::sim::DesktopPicture> lastPicture_;
    struct DeferredPicture {
        std::size_t pageIndex;  // its step on the page
        int number;
        platform::sim::DesktopScene scene;
    };
    std::vector<DeferredPicture> deferred_;
    std::unique_ptr<ScenarioPictureWriter> pictureWriter_;
    ScenarioPageStep lastPictured_;
    std::string lastLogLine_;
    std::vector<std::shared_ptr<platform::Timer>> timers_;
    std::set<pid_t> unanswering_;  // made to hang or answer late by a step
};

}  // namespace

namespace {

// What the steps before a line have set up, so that a line can be refused at once when
// it could never play as written.
struct ParseState {
    std::set<std::string> screens, apps;
};

std::optional<std::string> checkAgainst(ParseState& state, const std::vector<std::string>& w) {
    const auto positive = [&](std::size_t at, const char* what) -> std::optional<std::string> {
        for (std::size_t i = at; i < at + 2; ++i) {
            auto v = number(w[i]);
            if (v && *v <= 0) return std::string("a ") + what + " needs a width and height above 0";
        }
        return std::nullopt;
    };
    const std::string& name = w[0];
    if (name == "screen") {
        if (auto bad = positive(2, "screen")) return bad;
        if (!state.screens.insert(w[1]).second)
            return "a screen named " + shown(w[1]) + " is plugged in already";
    } else if (name == "unplug") {
        state.screens.erase(w[1]);
    } else if (name == "app") {
        if (!state.apps.insert(w[1]).second)
            return "an application named " + shown(w[1]) + " runs already";
    } else if (name == "quit") {
        state.apps.erase(w[1]);
    } else if (name == "window") {
        if (auto bad = positive(5, "window")) return bad;
    }
    return std::nullopt;
}

}  // namespace

platform::Expected<std::vector<ScenarioStep>, ScenarioError> parseScenario(const std::string& text) {
    std::vector<ScenarioStep> steps;
    ParseState state;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (const auto nul = line.find('\0'); nul != std::string::npos)
            return platform::Unexpected<ScenarioError>{
                {number, "a NUL character at column " + std::to_string(nul + 1)}};
        std::string problem;
        bool lastQuoted = false;
        auto w = words(line, problem, lastQuoted);
        if (!w) return platform::Unexpected<ScenarioError>{{number, problem}};
        if (w->empty()) continue;
        bool settles = true;
        if (w->size() > 1 && w->back() == kMidAnimation && !lastQuoted) {
            w->pop_back();
            settles = false;
        }
        const Shape* shape = nullptr;
        for (const Shape& s : kShapes)
            if ((*w)[0] == s.name) shape = &s;
        if (!shape) return platform::Unexpected<ScenarioError>{{number, "unknown step \"" + shown((*w)[0]) + "\""}};
        if (w->size() < shape->minWords || w->size() > shape->maxWords)
            return platform::Unexpected<ScenarioError>{{number, std::string("expected: ") + shape->usage}};
        if (auto refused = checkAgainst(state, *w)) return platform::Unexpected<ScenarioError>{{number, *refused}};
        const auto first = line.find_first_not_of(" \t");
        std::string written = line.substr(first);
        if (auto hash = written.find(" #"); hash != std::string::npos && written.find('"') == std::string::npos)
            written = written.substr(0, hash);
        steps.push_back({number, written, std::move(*w), settles});
    }
    return steps;
}

ScenarioOutcome playScenario(const std::vector<ScenarioStep>& steps, const ScenarioOptions& options) {
    Player player(options);
    return player.play(steps);
}

std::string scenarioStepsHelp() {
    std::string out;
    for (const Shape& s : kShapes) out += std::string("  ") + s.usage + "\n";
    out +=
        "\nAfter each step time passes until the program's animations and glides have settled\n"
        "(5 s at most; not while an application hangs or answers late), then its picture is\n"
        "taken. A step that ends with the word mid-animation is pictured at once.\n";
    return out;
}

}  // namespace kesta

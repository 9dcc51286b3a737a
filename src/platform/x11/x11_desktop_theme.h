#pragma once
// The desktop's light or dark preference, for what the program draws in the desktop's
// own panel (its menu-bar item's icon). First the XDG desktop portal's
// "org.freedesktop.appearance" "color-scheme" setting on the session bus, followed
// through its SettingChanged signal; where no portal answers or it states no
// preference, the GTK theme the XSETTINGS manager publishes (Net/ThemeName, dark when
// the name ends in "-dark" or "-Dark"), followed through its property changes and new
// managers; else light.
//
// Made, used and destroyed on one run loop's thread (the main one by default): the bus
// and the X connection are watched there, and changes are reported there.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/run_loop.h"

typedef struct sd_bus sd_bus;
typedef struct sd_bus_slot sd_bus_slot;
typedef struct sd_bus_message sd_bus_message;

namespace platform::x11 {

class Connection;

enum class DesktopTheme { light, dark };

// The portal's "color-scheme": 1 prefers dark, 2 prefers light; none for 0 (no
// preference) and values it does not define.
std::optional<DesktopTheme> themeFromColorScheme(std::uint32_t value);
// The value of a Settings.Read reply or a SettingChanged signal, read at a variant: a
// uint32 in the variant, or in a variant in it (as older portals answer). None for any
// other shape.
std::optional<std::uint32_t> colorSchemeFromVariant(sd_bus_message* message);
// A GTK theme's name: dark when it ends in "-dark" or "-Dark".
DesktopTheme themeFromThemeName(std::string_view name);
// Net/ThemeName in the bytes of an _XSETTINGS_SETTINGS property (either byte order);
// none when it is not there or the bytes are not well formed.
std::optional<std::string> xsettingsThemeName(std::string_view bytes);

struct DesktopThemeOptions {
    std::string busAddress;  // "" for the session bus
    std::string display;     // "" for $DISPLAY
    bool useBus = true;      // false: only XSETTINGS
    bool useXSettings = true;
    // After each change of the theme (not for the first reading).
    std::function<void(DesktopTheme)> onChange;
    std::shared_ptr<RunLoop> loop;  // none: the main loop
};

class DesktopThemeReader {
  public:
    enum class Source { portal, xsettings, none };

    // Reads the theme now and follows it; without a portal or an XSETTINGS manager it
    // is light, and a manager that comes later is followed.
    static std::unique_ptr<DesktopThemeReader> start(DesktopThemeOptions options);
    ~DesktopThemeReader();
    DesktopThemeReader(const DesktopThemeReader&) = delete;
    DesktopThemeReader& operator=(const DesktopThemeReader&) = delete;

    DesktopTheme theme() const { return theme_; }
    // What decided the theme.
    Source source() const;
    // The descriptors watched on the loop, for a caller that waits on them itself.
    std::vector<int> descriptors() const;

  private:
    DesktopThemeReader() = default;
    struct Calls;
    friend struct Calls;
    void startPortal();
    void startXSettings();
    void processBus();
    void processX();
    void followManager();
    void readSettings();
    void resolve(bool report);

    DesktopThemeOptions options_;
    std::shared_ptr<RunLoop> loop_;
    DesktopTheme theme_ = DesktopTheme::light;

    sd_bus* bus_ = nullptr;
    sd_bus_slot* changed_ = nullptr;
    std::unique_ptr<RunLoopSource> busSource_;
    std::optional<DesktopTheme> portalTheme_;

    std::unique_ptr<Connection> x_;
    std::unique_ptr<RunLoopSource> xSource_;
    std::uint32_t selection_ = 0, settingsAtom_ = 0, managerAtom_ = 0;
    std::uint32_t manager_ = 0;  // the selection's owner window, 0 for none
    std::optional<std::string> themeName_;
};

}  // namespace platform::x11

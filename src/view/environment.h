#pragma once
// Environment values: what a view inherits from its ancestors (appearance, enabled
// state, foreground style, tint, motion and transparency settings, font and text
// style, safe areas, and custom keys a kit adds, such as a stack spacing or a tint).

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "view/render/color.h"
#include "view/text.h"

namespace view {

struct EdgeInsets {
    double top = 0;
    double leading = 0;
    double bottom = 0;
    double trailing = 0;
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

using EnvironmentValue = std::variant<bool, double, std::string, ColorValue>;

// The custom values of an environment, shared between copies until one of them
// changes: every element keeps its environment, and most inherit it unchanged.
class EnvironmentValues {
  public:
    using Map = std::map<std::string, EnvironmentValue, std::less<>>;
    Map::const_iterator find(std::string_view key) const { return map().find(key); }
    Map::const_iterator begin() const { return map().begin(); }
    Map::const_iterator end() const { return map().end(); }
    bool empty() const { return !values_ || values_->empty(); }
    size_t size() const { return values_ ? values_->size() : 0; }
    EnvironmentValue& operator[](std::string_view key) {
        if (!values_) values_ = std::make_shared<Map>();
        else if (values_.use_count() > 1) values_ = std::make_shared<Map>(*values_);
        auto it = values_->find(key);
        if (it == values_->end()) it = values_->emplace(std::string(key), EnvironmentValue()).first;
        return it->second;
    }
    friend bool operator==(const EnvironmentValues& a, const EnvironmentValues& b) {
        return a.values_ == b.values_ || a.map() == b.map();
    }

  private:
    const Map& map() const {
        static const Map none;
        return values_ ? *values_ : none;
    }
    std::shared_ptr<Map> values_;
};

// A custom environment key with its default value.
template <typename T>
struct EnvironmentKey {
    const char* name;
    T defaultValue;
};

// The system version the layer behaves as, for views that differ by version
// (default 15: the older branch of glass and materials). Read each time a view
// builds; main thread.
int systemMajorVersion();
void setSystemMajorVersion(int major);
inline bool systemHasGlass() {
    return systemMajorVersion() >= 26;
}

struct Environment {
    Appearance appearance = Appearance::light;
    bool isEnabled = true;
    ColorValue foreground = ColorValue::dynamic(Color::black(0.85), Color::white(0.85));
    std::optional<ColorValue> tint;
    bool reduceMotion = false;
    bool reduceTransparency = false;
    Font font = Font::system(13);
    TextStyle text;  // font is taken from `font`
    EdgeInsets safeArea;
    bool destinationOut = false;  // shapes below cut out what lies under them in their group
    EnvironmentValues custom;

    template <typename T>
    T value(const EnvironmentKey<T>& key) const {
        auto it = custom.find(key.name);
        if (it == custom.end()) return key.defaultValue;
        if (const T* v = std::get_if<T>(&it->second)) return *v;
        return key.defaultValue;
    }
    // The value set by the nearest ancestor, or none when no ancestor set one.
    template <typename T>
    std::optional<T> find(const EnvironmentKey<T>& key) const {
        auto it = custom.find(key.name);
        if (it == custom.end()) return std::nullopt;
        if (const T* v = std::get_if<T>(&it->second)) return *v;
        return std::nullopt;
    }
    template <typename T>
    void set(const EnvironmentKey<T>& key, T v) {
        custom[key.name] = EnvironmentValue(std::move(v));
    }

    // Equality for deciding whether a subtree must be rebuilt. The appearance is
    // left out: colours resolve when drawn, so a change of appearance repaints only.
    bool sameForBuilding(const Environment& o) const {
        return isEnabled == o.isEnabled && foreground == o.foreground && tint == o.tint &&
               reduceMotion == o.reduceMotion && reduceTransparency == o.reduceTransparency &&
               font == o.font && text == o.text && safeArea == o.safeArea &&
               destinationOut == o.destinationOut && custom == o.custom;
    }
};

}  // namespace view

#pragma once
// Accessibility: reading and changing other applications' user interface elements.
//
// An AXElement names one element (the system-wide element, an application, a window) of
// the desktop that made it; copies share one identity and one messaging timeout, and two
// elements compare equal when they name the same element (an application's window that
// re-made its element after a change is a different element).
//
// Every call that asks the application (copy, copy several, is-settable, set) is one
// message to it: it takes the application's answer latency and, when the application
// does not answer (hung), returns AXError::cannotComplete once the element's messaging
// timeout has passed, never later. Waits follow the platform clock: under the virtual
// clock a blocked call on a worker thread wakes when the test moves the clock (through
// RunLoop::advance or VirtualClock); a call on the main thread cannot be woken that way,
// so it moves the virtual clock itself by the time it waits. Without Accessibility trust
// every message returns AXError::apiDisabled.
//
// Thread-safe: any number of threads may message elements at once; a slow or hung
// application delays only the threads that message it. Answered by the installed desktop
// (platform/desktop.h).

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/expected.h"
#include "platform/geometry.h"

namespace platform {

enum class AXError : std::int32_t {
    success = 0,
    failure = -25200,
    illegalArgument = -25201,
    invalidUIElement = -25202,
    invalidUIElementObserver = -25203,
    cannotComplete = -25204,
    attributeUnsupported = -25205,
    actionUnsupported = -25206,
    notificationUnsupported = -25207,
    notImplemented = -25208,
    notificationAlreadyRegistered = -25209,
    notificationNotRegistered = -25210,
    apiDisabled = -25211,
    noValue = -25212,
    parameterizedAttributeUnsupported = -25213,
    notEnoughPrecision = -25214,
};

constexpr std::int32_t axErrorCode(AXError e) { return static_cast<std::int32_t>(e); }

// Attribute names the program uses.
namespace AXAttribute {
inline constexpr std::string_view role = "AXRole";
inline constexpr std::string_view subrole = "AXSubrole";
inline constexpr std::string_view title = "AXTitle";
inline constexpr std::string_view position = "AXPosition";
inline constexpr std::string_view size = "AXSize";
inline constexpr std::string_view frame = "AXFrame";
inline constexpr std::string_view minimized = "AXMinimized";
inline constexpr std::string_view fullScreen = "AXFullScreen";
inline constexpr std::string_view main = "AXMain";
inline constexpr std::string_view focused = "AXFocused";
inline constexpr std::string_view windows = "AXWindows";
inline constexpr std::string_view focusedWindow = "AXFocusedWindow";
inline constexpr std::string_view mainWindow = "AXMainWindow";
inline constexpr std::string_view focusedApplication = "AXFocusedApplication";
inline constexpr std::string_view frontmost = "AXFrontmost";
inline constexpr std::string_view hidden = "AXHidden";
inline constexpr std::string_view enhancedUserInterface = "AXEnhancedUserInterface";
}  // namespace AXAttribute

// Role and subrole values.
namespace AXRole {
inline constexpr std::string_view application = "AXApplication";
inline constexpr std::string_view systemWide = "AXSystemWide";
inline constexpr std::string_view window = "AXWindow";
inline constexpr std::string_view standardWindow = "AXStandardWindow";
inline constexpr std::string_view dialog = "AXDialog";
inline constexpr std::string_view floatingWindow = "AXFloatingWindow";
inline constexpr std::string_view systemDialog = "AXSystemDialog";
inline constexpr std::string_view unknown = "AXUnknown";
}  // namespace AXRole

// A boxed geometry value or an error, as attributes carry them.
class AXValue {
public:
    enum class Type { point = 1, size = 2, rect = 3, axError = 5 };

    static AXValue point(Point p) { return AXValue(p); }
    static AXValue size(Size s) { return AXValue(s); }
    static AXValue rect(Rect r) { return AXValue(r); }
    static AXValue error(AXError e) { return AXValue(e); }

    Type type() const;
    // The value when it holds that type, else none.
    std::optional<Point> pointValue() const;
    std::optional<Size> sizeValue() const;
    std::optional<Rect> rectValue() const;
    std::optional<AXError> errorValue() const;

    friend bool operator==(const AXValue&, const AXValue&) = default;

private:
    template <class T>
    explicit AXValue(T v) : v_(v) {}
    std::variant<Point, Size, Rect, AXError> v_;
};

// A number object (as opposed to a Boolean).
struct AXNumber {
    double value = 0;
    friend bool operator==(const AXNumber&, const AXNumber&) = default;
};

struct AXAttributeValue;

class AXElement {
public:
    enum class Kind { systemWide, application, window };

    // The element of the whole system; its messaging timeout is the default of every
    // element that has none of its own.
    static AXElement systemWide();
    // The element of the application with that process id (made whether or not it runs).
    static AXElement application(pid_t pid);

    Kind kind() const;
    // The process of the element; illegalArgument for the system-wide element. Local: it
    // does not message the application.
    Expected<pid_t, AXError> pid() const;
    // The window-server number of a window element; illegalArgument for other elements.
    // Local, as the platform's private lookup is.
    Expected<std::uint32_t, AXError> windowNumber() const;

    // Seconds a message may wait for the application; 0 gives the element back the
    // default. Negative values are an illegalArgument. Local and immediate.
    Status<AXError> setMessagingTimeout(double seconds) const;
    // The element's own timeout, 0 when it has none.
    double messagingTimeout() const;

    Expected<AXAttributeValue, AXError> copyAttributeValue(std::string_view attribute) const;
    // One message for all names: one entry per name, in order; an attribute that cannot be
    // read holds an AXValue error (its code) in its place. With stopOnError the first
    // failing attribute fails the whole call with its error.
    enum class CopyMultipleOptions { none = 0, stopOnError = 1 };
    Expected<std::vector<AXAttributeValue>, AXError> copyMultipleAttributeValues(
        std::span<const std::string_view> attributes,
        CopyMultipleOptions options = CopyMultipleOptions::none) const;
    Expected<bool, AXError> isAttributeSettable(std::string_view attribute) const;
    Status<AXError> setAttributeValue(std::string_view attribute, const AXAttributeValue& value) const;

    friend bool operator==(const AXElement& a, const AXElement& b);
    std::size_t hash() const;

    // The identity of an element; the simulated desktop makes elements from it.
    struct Identity {
        std::uint64_t desktop = 0;  // the desktop that made the element
        Kind kind = Kind::systemWide;
        pid_t pid = 0;
        std::uint32_t window = 0;
        std::uint64_t epoch = 0;  // which incarnation of the window's element
        friend bool operator==(const Identity&, const Identity&) = default;
    };
    explicit AXElement(Identity identity);
    const Identity& identity() const { return state_->identity; }

private:
    struct State {
        Identity identity;
        std::atomic<double> timeout{0};
    };
    std::shared_ptr<State> state_;
};

// What an attribute holds: nothing (null), a Boolean, a number, a text, an element, a
// boxed value or a list of values.
struct AXAttributeValue {
    using Array = std::vector<AXAttributeValue>;
    std::variant<std::monostate, bool, AXNumber, std::string, AXElement, AXValue, Array> value;

    AXAttributeValue() = default;
    AXAttributeValue(bool b) : value(b) {}
    AXAttributeValue(AXNumber n) : value(n) {}
    AXAttributeValue(std::string s) : value(std::move(s)) {}
    AXAttributeValue(const char* s) : value(std::string(s)) {}
    AXAttributeValue(AXElement e) : value(std::move(e)) {}
    AXAttributeValue(AXValue v) : value(v) {}
    AXAttributeValue(Array a) : value(std::move(a)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(value); }
    const bool* boolValue() const { return std::get_if<bool>(&value); }
    const AXNumber* numberValue() const { return std::get_if<AXNumber>(&value); }
    const std::string* stringValue() const { return std::get_if<std::string>(&value); }
    const AXElement* elementValue() const { return std::get_if<AXElement>(&value); }
    const AXValue* axValue() const { return std::get_if<AXValue>(&value); }
    const Array* arrayValue() const { return std::get_if<Array>(&value); }

    friend bool operator==(const AXAttributeValue&, const AXAttributeValue&) = default;
};

// Whether this process may use Accessibility. With `prompt`, an untrusted process also
// asks the user (the system shows its dialog; the answer comes later, if at all).
bool axIsProcessTrusted();
bool axIsProcessTrustedWithOptions(bool prompt);

// The distributed notification posted whenever any process's trust changes.
inline constexpr std::string_view kAXTrustChangedNotification = "com.apple.accessibility.api";

std::ostream& operator<<(std::ostream& os, AXError e);
std::ostream& operator<<(std::ostream& os, const AXValue& v);
std::ostream& operator<<(std::ostream& os, const AXElement& e);
std::ostream& operator<<(std::ostream& os, const AXAttributeValue& v);

}  // namespace platform

template <>
struct std::hash<platform::AXElement> {
    std::size_t operator()(const platform::AXElement& e) const { return e.hash(); }
};

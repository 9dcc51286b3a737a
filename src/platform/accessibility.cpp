// Accessibility values and elements; messages go to the installed desktop.
#include "platform/accessibility.h"

#include <optional>

#include "platform/desktop.h"

namespace platform {

// AXValue

AXValue::Type AXValue::type() const {
    switch (v_.index()) {
        case 0: return Type::point;
        case 1: return Type::size;
        case 2: return Type::rect;
        default: return Type::axError;
    }
}
std::optional<Point> AXValue::pointValue() const {
    if (auto* p = std::get_if<Point>(&v_)) return *p;
    return std::nullopt;
}
std::optional<Size> AXValue::sizeValue() const {
    if (auto* s = std::get_if<Size>(&v_)) return *s;
    return std::nullopt;
}
std::optional<Rect> AXValue::rectValue() const {
    if (auto* r = std::get_if<Rect>(&v_)) return *r;
    return std::nullopt;
}
std::optional<AXError> AXValue::errorValue() const {
    if (auto* e = std::get_if<AXError>(&v_)) return *e;
    return std::nullopt;
}

// AXElement

AXElement::AXElement(Identity identity) : state_(std::make_shared<State>()) {
    state_->identity = identity;
}

AXElement AXElement::systemWide() {
    return AXElement(Identity{currentDesktop()->serial(), Kind::systemWide, 0, 0, 0});
}

AXElement AXElement::application(pid_t pid) {
    return AXElement(Identity{currentDesktop()->serial(), Kind::application, pid, 0, 0});
}

AXElement::Kind AXElement::kind() const { return state_->identity.kind; }

Expected<pid_t, AXError> AXElement::pid() const {
    if (kind() == Kind::systemWide) return unexpected(AXError::illegalArgument);
    return state_->identity.pid;
}

Expected<std::uint32_t, AXError> AXElement::windowNumber() const {
    if (kind() != Kind::window) return unexpected(AXError::illegalArgument);
    return state_->identity.window;
}

Status<AXError> AXElement::setMessagingTimeout(double seconds) const {
    if (!(seconds >= 0)) return unexpected(AXError::illegalArgument);
    if (kind() == Kind::systemWide) {
        currentDesktop()->setGlobalMessagingTimeout(seconds);
        return {};
    }
    state_->timeout.store(seconds);
    return {};
}

double AXElement::messagingTimeout() const { return state_->timeout.load(); }

bool operator==(const AXElement& a, const AXElement& b) { return a.identity() == b.identity(); }

std::size_t AXElement::hash() const {
    const auto& i = identity();
    std::size_t h = std::hash<std::uint64_t>{}(i.desktop);
    auto mix = [&](std::uint64_t v) { h ^= std::hash<std::uint64_t>{}(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(static_cast<std::uint64_t>(i.kind));
    mix(static_cast<std::uint64_t>(i.pid));
    mix(i.window);
    mix(i.epoch);
    return h;
}

Expected<AXAttributeValue, AXError> AXElement::copyAttributeValue(std::string_view attribute) const {
    return currentDesktop()->copyAttributeValue(*this, attribute);
}

Expected<std::vector<AXAttributeValue>, AXError> AXElement::copyMultipleAttributeValues(
    std::span<const std::string_view> attributes, CopyMultipleOptions options) const {
    return currentDesktop()->copyMultipleAttributeValues(*this, attributes, options);
}

Expected<bool, AXError> AXElement::isAttributeSettable(std::string_view attribute) const {
    return currentDesktop()->isAttributeSettable(*this, attribute);
}

Status<AXError> AXElement::setAttributeValue(std::string_view attribute,
                                             const AXAttributeValue& value) const {
    return currentDesktop()->setAttributeValue(*this, attribute, value);
}

bool axIsProcessTrusted() { return currentDesktop()->isProcessTrusted(); }

bool axIsProcessTrustedWithOptions(bool prompt) {
    auto desktop = currentDesktop();
    return prompt ? desktop->promptForTrust() : desktop->isProcessTrusted();
}

// Printing

std::ostream& operator<<(std::ostream& os, AXError e) { return os << "AXError(" << axErrorCode(e) << ")"; }

std::ostream& operator<<(std::ostream& os, const AXValue& v) {
    if (auto p = v.pointValue()) return os << "AXValue point " << *p;
    if (auto s = v.sizeValue()) return os << "AXValue size " << *s;
    if (auto r = v.rectValue()) return os << "AXValue rect " << *r;
    return os << "AXValue error " << axErrorCode(*v.errorValue());
}

std::ostream& operator<<(std::ostream& os, const AXElement& e) {
    const auto& i = e.identity();
    switch (i.kind) {
        case AXElement::Kind::systemWide: return os << "AXElement(system-wide)";
        case AXElement::Kind::application: return os << "AXElement(app " << i.pid << ")";
        case AXElement::Kind::window:
            return os << "AXElement(window " << i.window << " of " << i.pid << ", epoch " << i.epoch << ")";
    }
    return os;
}

std::ostream& operator<<(std::ostream& os, const AXAttributeValue& v) {
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                os << "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                os << (x ? "true" : "false");
            } else if constexpr (std::is_same_v<T, AXNumber>) {
                os << "number " << x.value;
            } else if constexpr (std::is_same_v<T, std::string>) {
                os << '"' << x << '"';
            } else if constexpr (std::is_same_v<T, AXAttributeValue::Array>) {
                os << "[";
                for (std::size_t i = 0; i < x.size(); ++i) os << (i ? ", " : "") << x[i];
                os << "]";
            } else {
                os << x;
            }
        },
        v.value);
    return os;
}

}  // namespace platform

#pragma once
// Small readers of Accessibility values for the per-application connection. Each runs on
// the thread of the connection that owns the element and blocks on nothing but the
// Accessibility call itself.

#include <optional>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

#include "platform/accessibility.h"

namespace kesta {

// The elements of an attribute value that is a list, in order (other items dropped);
// otherwise none.
std::vector<platform::AXElement> axElements(const platform::AXAttributeValue& value);

// The answer of one multiple-attribute request: one entry per name, and the call's error.
struct AttributeValues {
    std::vector<std::optional<platform::AXAttributeValue>> values;
    platform::AXError error = platform::AXError::success;
    friend bool operator==(const AttributeValues&, const AttributeValues&) = default;
};

// An error value or a null counts as absent. When the call fails, or answers with another
// number of values, every entry is absent (the error then is the call's, 0 on success).
AttributeValues copyAttributeValues(const platform::AXElement& element, std::span<const std::string_view> names);

// The point or size inside a boxed value; none for anything else.
std::optional<platform::Point> axPointValue(const std::optional<platform::AXAttributeValue>& value);
std::optional<platform::Size> axSizeValue(const std::optional<platform::AXAttributeValue>& value);

// Position and size in one request; the frame (top-left coordinates) when both came back.
std::optional<platform::Rect> readElementFrame(const platform::AXElement& element);

std::ostream& operator<<(std::ostream& os, const AttributeValues& v);

}  // namespace kesta

#include "desktop/ax_values.h"

#include <array>

namespace kesta {

using platform::AXAttributeValue;
using platform::AXError;

std::vector<platform::AXElement> axElements(const AXAttributeValue& value) {
    std::vector<platform::AXElement> out;
    if (const auto* list = value.arrayValue())
        for (const auto& item : *list)
            if (const auto* e = item.elementValue()) out.push_back(*e);
    return out;
}

AttributeValues copyAttributeValues(const platform::AXElement& element, std::span<const std::string_view> names) {
    AttributeValues result;
    result.values.resize(names.size());
    auto answer = element.copyMultipleAttributeValues(names);
    if (!answer) {
        result.error = answer.error();
        return result;
    }
    if (answer->size() != names.size()) return result;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const AXAttributeValue& v = (*answer)[i];
        const bool isError = v.axValue() && v.axValue()->type() == platform::AXValue::Type::axError;
        if (!isError && !v.isNull()) result.values[i] = v;
    }
    return result;
}

std::optional<platform::Point> axPointValue(const std::optional<AXAttributeValue>& value) {
    if (!value || !value->axValue()) return std::nullopt;
    return value->axValue()->pointValue();
}

std::optional<platform::Size> axSizeValue(const std::optional<AXAttributeValue>& value) {
    if (!value || !value->axValue()) return std::nullopt;
    return value->axValue()->sizeValue();
}

std::optional<platform::Rect> readElementFrame(const platform::AXElement& element) {
    static constexpr std::array<std::string_view, 2> names{platform::AXAttribute::position,
                                                           platform::AXAttribute::size};
    auto read = copyAttributeValues(element, names);
    auto position = axPointValue(read.values[0]);
    auto size = axSizeValue(read.values[1]);
    if (!position || !size) return std::nullopt;
    return platform::Rect(*position, *size);
}

std::ostream& operator<<(std::ostream& os, const AttributeValues& v) {
    os << "AttributeValues(error " << platform::axErrorCode(v.error) << ", [";
    for (std::size_t i = 0; i < v.values.size(); ++i) {
        os << (i ? ", " : "");
        if (v.values[i]) os << *v.values[i];
        else os << "absent";
    }
    return os << "])";
}

}  // namespace kesta

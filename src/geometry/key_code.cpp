#include "geometry/key_code.h"

#include <string_view>
#include <unordered_map>
#include <utility>

namespace kesta {

namespace {

// clang-format off
constexpr std::pair<std::uint32_t, std::string_view> kLabels[] = {
    // Letters.
    {0, "A"}, {1, "S"}, {2, "D"}, {3, "F"}, {4, "H"}, {5, "G"}, {6, "Z"}, {7, "X"}, {8, "C"},
    {9, "V"}, {11, "B"}, {12, "Q"}, {13, "W"}, {14, "E"}, {15, "R"}, {16, "Y"}, {17, "T"},
    {31, "O"}, {32, "U"}, {34, "I"}, {35, "P"}, {37, "L"}, {38, "J"}, {40, "K"}, {45, "N"},
    {46, "M"},
    // Digit row.
    {18, "1"}, {19, "2"}, {20, "3"}, {21, "4"}, {22, "6"}, {23, "5"}, {25, "9"}, {26, "7"},
    {28, "8"}, {29, "0"},
    // Punctuation; 27 is the minus sign, not the hyphen.
    {24, "="}, {27, "\u2212"}, {30, "]"}, {33, "["}, {39, "'"}, {41, ";"}, {42, "\\"},
    {43, ","}, {44, "/"}, {47, "."}, {50, "`"},
    // Editing and navigation.
    {36, "\u21A9"}, {48, "\u21E5"}, {49, "Space"}, {51, "\u232B"}, {53, "\u238B"},
    {117, "\u2326"}, {115, "\u2196"}, {119, "\u2198"}, {116, "\u21DE"}, {121, "\u21DF"},
    {123, "\u2190"}, {124, "\u2192"}, {125, "\u2193"}, {126, "\u2191"},
    // Function keys.
    {122, "F1"}, {120, "F2"}, {99, "F3"}, {118, "F4"}, {96, "F5"}, {97, "F6"}, {98, "F7"},
    {100, "F8"}, {101, "F9"}, {109, "F10"}, {103, "F11"}, {111, "F12"}, {105, "F13"},
    {107, "F14"}, {113, "F15"}, {106, "F16"}, {64, "F17"}, {79, "F18"}, {80, "F19"},
    {90, "F20"},
    // Keypad; 78 is the hyphen-minus.
    {82, "0"}, {83, "1"}, {84, "2"}, {85, "3"}, {86, "4"}, {87, "5"}, {88, "6"}, {89, "7"},
    {91, "8"}, {92, "9"}, {65, "."}, {67, "*"}, {69, "+"}, {75, "/"}, {76, "\u2324"},
    {78, "-"}, {81, "="},
};
// clang-format on
static_assert(std::size(kLabels) == 98);

constexpr std::uint32_t kFunctionKeys[] = {122, 120, 99,  118, 96,  97,  98, 100, 101, 109,
                                           103, 111, 105, 107, 113, 106, 64, 79,  80,  90};

// Built once on first use (thread-safe static initialisation), then only read.
const std::unordered_map<std::uint32_t, std::string_view>& labelTable() {
    static const auto table = [] {
        std::unordered_map<std::uint32_t, std::string_view> map;
        map.reserve(std::size(kLabels));
        for (const auto& [code, label] : kLabels) map.emplace(code, label);
        return map;
    }();
    return table;
}

}  // namespace

std::string KeyCode::label() const {
    const auto& table = labelTable();
    if (auto it = table.find(rawValue); it != table.end()) return std::string(it->second);
    std::string text = "#";
    text += std::to_string(rawValue);
    return text;
}

bool KeyCode::isFunctionKey() const {
    for (std::uint32_t code : kFunctionKeys) {
        if (code == rawValue) return true;
    }
    return false;
}

std::ostream& operator<<(std::ostream& os, KeyCode code) {
    return os << "KeyCode(" << code.rawValue << ")";
}

}  // namespace kesta

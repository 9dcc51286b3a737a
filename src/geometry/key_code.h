#pragma once
// A platform virtual key code: layout-independent, any 32-bit value.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace kesta {

struct KeyCode {
    std::uint32_t rawValue = 0;

    // The key-cap text views show: a letter, a symbol, "Space", "F5", or "#" and the
    // decimal code for a key without a cap of its own.
    std::string label() const;
    // F1 to F20.
    bool isFunctionKey() const;

    friend constexpr bool operator==(KeyCode, KeyCode) = default;

    static const KeyCode a, s, d, f, h, g, z, x, c, v, b, q, w, e, r, y, t, o, u, i, p, l, j, k, n,
        m;
    static const KeyCode equals, minus, returnKey, deleteKey, leftArrow, rightArrow, downArrow,
        upArrow, escape, space;
};

inline constexpr KeyCode KeyCode::a{0};
inline constexpr KeyCode KeyCode::s{1};
inline constexpr KeyCode KeyCode::d{2};
inline constexpr KeyCode KeyCode::f{3};
inline constexpr KeyCode KeyCode::h{4};
inline constexpr KeyCode KeyCode::g{5};
inline constexpr KeyCode KeyCode::z{6};
inline constexpr KeyCode KeyCode::x{7};
inline constexpr KeyCode KeyCode::c{8};
inline constexpr KeyCode KeyCode::v{9};
inline constexpr KeyCode KeyCode::b{11};
inline constexpr KeyCode KeyCode::q{12};
inline constexpr KeyCode KeyCode::w{13};
inline constexpr KeyCode KeyCode::e{14};
inline constexpr KeyCode KeyCode::r{15};
inline constexpr KeyCode KeyCode::y{16};
inline constexpr KeyCode KeyCode::t{17};
inline constexpr KeyCode KeyCode::o{31};
inline constexpr KeyCode KeyCode::u{32};
inline constexpr KeyCode KeyCode::i{34};
inline constexpr KeyCode KeyCode::p{35};
inline constexpr KeyCode KeyCode::l{37};
inline constexpr KeyCode KeyCode::j{38};
inline constexpr KeyCode KeyCode::k{40};
inline constexpr KeyCode KeyCode::n{45};
inline constexpr KeyCode KeyCode::m{46};
inline constexpr KeyCode KeyCode::equals{24};
inline constexpr KeyCode KeyCode::minus{27};
inline constexpr KeyCode KeyCode::returnKey{36};
inline constexpr KeyCode KeyCode::deleteKey{51};
inline constexpr KeyCode KeyCode::leftArrow{123};
inline constexpr KeyCode KeyCode::rightArrow{124};
inline constexpr KeyCode KeyCode::downArrow{125};
inline constexpr KeyCode KeyCode::upArrow{126};
inline constexpr KeyCode KeyCode::escape{53};
inline constexpr KeyCode KeyCode::space{49};

std::ostream& operator<<(std::ostream& os, KeyCode code);

}  // namespace kesta

template <>
struct std::hash<kesta::KeyCode> {
    std::size_t operator()(kesta::KeyCode code) const {
        return std::hash<std::uint32_t>{}(code.rawValue);
    }
};

#pragma once
// A set of flags held in one integer, with the usual set operations.
//
// Each concrete set derives from OptionSet<Self, Raw>, inherits its constructors and names
// its members as static constants. Bits without a name pass through every operation
// unchanged, so a raw value read from storage is written back as it was.

#include <initializer_list>

namespace kesta {

template <class Self, class Raw>
class OptionSet {
  public:
    using RawValue = Raw;

    constexpr OptionSet() = default;
    constexpr explicit OptionSet(Raw raw) : rawValue_(raw) {}
    // Members combined with bitwise OR.
    constexpr OptionSet(std::initializer_list<Self> members) {
        for (const auto& m : members) rawValue_ |= m.rawValue();
    }

    constexpr Raw rawValue() const { return rawValue_; }
    constexpr bool isEmpty() const { return rawValue_ == 0; }
    // True when every member of `other` is present.
    constexpr bool contains(Self other) const {
        return (rawValue_ & other.rawValue()) == other.rawValue();
    }
    constexpr void insert(Self other) { rawValue_ |= other.rawValue(); }
    constexpr void remove(Self other) { rawValue_ &= ~other.rawValue(); }

    constexpr Self unionWith(Self other) const { return Self(rawValue_ | other.rawValue()); }
    constexpr Self intersection(Self other) const { return Self(rawValue_ & other.rawValue()); }
    constexpr Self subtracting(Self other) const { return Self(rawValue_ & ~other.rawValue()); }
    constexpr Self symmetricDifference(Self other) const {
        return Self(rawValue_ ^ other.rawValue());
    }

    friend constexpr Self operator|(Self a, Self b) { return a.unionWith(b); }
    friend constexpr Self operator&(Self a, Self b) { return a.intersection(b); }
    friend constexpr Self operator-(Self a, Self b) { return a.subtracting(b); }
    friend constexpr Self operator^(Self a, Self b) { return a.symmetricDifference(b); }
    friend constexpr bool operator==(Self a, Self b) { return a.rawValue() == b.rawValue(); }

  private:
    Raw rawValue_ = 0;
};

}  // namespace kesta

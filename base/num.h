#pragma once
// A loosely typed number of the painter state: empty (reads as 0), integer,
// single or double precision. It keeps the kind of what was last stored so the
// settings file and the script runner can print each value the way it was held.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace pm {

// Round half to even, the conversion used everywhere a number becomes whole.
inline double roundEven(double v) { return std::nearbyint(v); }

// Whole value clamped into the int range, so huge or odd values never overflow.
inline int toIntEven(double v) {
    if (!(v == v)) return 0;
    double r = std::nearbyint(v);
    if (r > 2147483647.0) return 2147483647;
    if (r < -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(r);
}

// A mouse coordinate as the single-precision state holds it. A finite value
// beyond the single range becomes the largest single of its sign rather than
// an infinity (whose differences are NaN); every value a plain conversion
// turns into a finite single converts to that same single.
inline float toCoordinate(double v) {
    if (!(v == v)) return 0;
    constexpr double kMax = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(v, -kMax, kMax));
}

class Num {
public:
    enum class Kind : std::uint8_t { Empty, Integer, Single, Double };

    constexpr Num() = default;
    static constexpr Num integer(long long v) { return Num(Kind::Integer, static_cast<double>(v)); }
    static Num single(double v) { return Num(Kind::Single, static_cast<double>(static_cast<float>(v))); }
    static constexpr Num dbl(double v) { return Num(Kind::Double, v); }

    constexpr Kind kind() const { return kind_; }
    constexpr bool empty() const { return kind_ == Kind::Empty; }
    constexpr double d() const { return v_; }
    float f() const { return static_cast<float>(v_); }
    int toInt() const { return toIntEven(v_); }

    // Text as the settings file writes it: whole numbers without a point,
    // singles with at most 7 significant digits, doubles with at most 15,
    // plain decimal notation, nothing at all for an empty value.
    std::string format() const;

private:
    constexpr Num(Kind k, double v) : v_(v), kind_(k) {}
    double v_ = 0.0;
    Kind kind_ = Kind::Empty;
};

// Plain decimal text of v with at most `digits` significant digits.
std::string formatPlain(double v, int digits);

}  // namespace pm

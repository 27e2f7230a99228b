/*
 * Turns numbers into decimal text without an exponent: Num::format() picks the significant digits
 * by kind, and formatPlain() lets snprintf round, then places the decimal point itself.
 */
#include "base/num.h"

#include <cstdio>
#include <cstdlib>

namespace pm {

std::string formatPlain(double v, int digits) {
    if (!std::isfinite(v)) return "0";
    if (v == 0.0) return "0";
    // Scientific form gives the significant digits and the exponent; the
    // digits are then laid out in plain notation.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, v);
    std::string s(buf);
    bool neg = s[0] == '-';
    if (neg) s.erase(0, 1);
    auto epos = s.find('e');
    int exp = std::atoi(s.c_str() + epos + 1);
    std::string mant;
    for (size_t i = 0; i < epos; ++i)
        if (s[i] != '.') mant += s[i];
    while (mant.size() > 1 && mant.back() == '0') mant.pop_back();
    std::string out;
    // For 1234.5 the digits are 12345 and exp is 3, so the point goes after 4 digits. For 0.05 exp
    // is -2, so pointPos is -1 and one zero is put between "0." and the 5.
    int pointPos = exp + 1;  // digits before the decimal point
    if (pointPos <= 0) {
        out = "0." + std::string(static_cast<size_t>(-pointPos), '0') + mant;
    } else if (static_cast<size_t>(pointPos) >= mant.size()) {
        out = mant + std::string(static_cast<size_t>(pointPos) - mant.size(), '0');
    } else {
        out = mant.substr(0, static_cast<size_t>(pointPos)) + "." + mant.substr(static_cast<size_t>(pointPos));
    }
    return neg ? "-" + out : out;
}

std::string Num::format() const {
    switch (kind_) {
    case Kind::Empty: return {};
    case Kind::Integer: return formatPlain(v_, 17);
    case Kind::Single: return formatPlain(v_, 7);
    case Kind::Double: return formatPlain(v_, 15);
    }
    return {};
}

}  // namespace pm

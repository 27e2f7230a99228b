#pragma once
// Row kernels of the colour filters with dot width 1 and step 1. Each is a
// plain loop over a row of 0xffRRGGBB words in whole-number arithmetic with
// its constants known to the compiler, so it vectorises: no look-ups, no
// branches per pixel (see row() below for processors without AVX2). Each
// gives exactly what the real-arithmetic formula of its filter gives for
// every channel value 0 to 255 (the filter tests check all of them).
#include "filters/filter_frame.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace pm::kernels {

// A positive rational number n / d with small terms, from a constant.
struct Ratio {
    std::uint32_t num, den;
};
consteval Ratio ratioOf(double v) {
    for (std::uint32_t d = 1; d <= 64; ++d) {
        const double n = v * d;
        if (n == static_cast<double>(static_cast<std::uint32_t>(n))) return {static_cast<std::uint32_t>(n), d};
    }
    throw "not a small rational";  // stops the build
}
consteval int log2Of(std::uint32_t d) {
    int k = 0;
    while ((1u << k) < d) ++k;
    if ((1u << k) != d) throw "not a power of two";
    return k;
}

// Rounded quotient by 255 d for d = 1 or 2, of a sum that never ends in a
// half (see the curves below): (y + 1 + y / 256) / 256 is y / 255 floored
// for every y below 65535, and needs no multiply.
template <std::uint32_t D>
[[gnu::always_inline]] inline std::uint32_t roundedBy255(std::uint32_t x) {
    static_assert(D == 255 || D == 510);
    std::uint32_t y = x + (D - 1) / 2;
    if constexpr (D == 510) y >>= 1;
    return (y + 1 + (y >> 8)) >> 8;
}

// One channel c (0 to 255) through a rule, as the packing would take it.
template <ChannelRule R>
[[gnu::always_inline]] inline std::uint32_t channel(std::uint32_t c) {
    if constexpr (R.rule == Rule::Invert) {
        return 255 - c;
    } else if constexpr (R.rule == Rule::Lift) {
        // c + floor((255 - c) / a): c is whole, so the floor falls on the quotient.
        constexpr Ratio q = ratioOf(R.a);
        return c + (255 - c) * q.den / q.num;
    } else if constexpr (R.rule == Rule::Scale) {
        // c * n / d with d a power of two, rounded half to even: add just
        // under a half, plus one more when the floor is odd.
        constexpr Ratio q = ratioOf(R.a / R.b);
        constexpr int k = log2Of(q.den);
        const std::uint32_t v = c * q.num;
        if constexpr (k == 0) return v;
        else return (v + (q.den / 2 - 1) + ((v >> k) & 1u)) >> k;
    } else {
        // c + a c (255 - c) / 255 with a = +-1 or +-1/2: the offset is
        // c (255 - c) / 255 d. With d = 1 it cannot end in a half (255 is
        // odd), with d = 2 neither, as c (255 - c) is an odd multiple of 255
        // for no c; so rounding is adding just under a half and flooring.
        constexpr bool up = R.a > 0;
        constexpr Ratio q = ratioOf(up ? R.a : -R.a);
        static_assert(q.num == 1 && (q.den == 1 || q.den == 2));
        const std::uint32_t m = roundedBy255<255 * q.den>(c * (255 - c));
        if constexpr (up) return c + m;
        else return c - m;
    }
}

template <ChannelRule R, ChannelRule G, ChannelRule B>
struct ChannelOp {
    [[gnu::always_inline]] static std::uint32_t op(std::uint32_t p) {
        if constexpr (R.rule == Rule::Invert && G.rule == Rule::Invert && B.rule == Rule::Invert) {
            return p ^ 0x00ffffffu;
        } else {
            return 0xff000000u | channel<R>((p >> 16) & 0xffu) << 16 | channel<G>((p >> 8) & 0xffu) << 8 |
                   channel<B>(p & 0xffu);
        }
    }
    // Without AVX2, look-ups are quicker than the vector loop, whose 32-bit
    // multiplies the baseline instruction set lacks: one table for red and
    // one for green and blue together, built once.
    static void byTables(std::uint32_t* px, int n) {
        if constexpr (R.rule == Rule::Invert && G.rule == Rule::Invert && B.rule == Rule::Invert) {
            for (int i = 0; i < n; ++i) px[i] ^= 0x00ffffffu;
        } else {
            static const std::vector<std::uint32_t> t = [] {
                std::vector<std::uint32_t> a(256 + 65536);
                for (std::uint32_t c = 0; c < 256; ++c) a[c] = channel<R>(c) << 16;
                for (std::uint32_t gb = 0; gb < 65536; ++gb) a[256 + gb] = 0xff000000u | channel<G>(gb >> 8) << 8 | channel<B>(gb & 0xffu);
                return a;
            }();
            const std::uint32_t* red = t.data();
            const std::uint32_t* greenBlue = t.data() + 256;
            for (int i = 0; i < n; ++i) {
                const std::uint32_t p = px[i];
                px[i] = red[(p >> 16) & 0xffu] | greenBlue[p & 0xffffu];
            }
        }
    }
};

// Quotients of small sums by multiplying: x * 10923 / 2^16 is x / 6 and
// x * 43691 / 2^17 is x / 3, floored, for every x below 32766, far above
// what the filters below hand them (1530).
[[gnu::always_inline]] inline std::uint32_t by6(std::uint32_t x) { return (x * 10923u) >> 16; }
[[gnu::always_inline]] inline std::uint32_t by3(std::uint32_t x) { return (x * 43691u) >> 17; }

// Greyscale: L floor(((R + G + B) / 3) / L) is floor(S / 3L) L for the whole
// sum S.
template <int L>
struct GreyOp {
    [[gnu::always_inline]] static std::uint32_t op(std::uint32_t p) {
        const std::uint32_t s = ((p >> 16) & 0xffu) + ((p >> 8) & 0xffu) + (p & 0xffu);
        std::uint32_t v;
        if constexpr (L == 1) v = by3(s);
        else v = s / (3 * L) * L;
        return 0xff000000u | v * 0x010101u;
    }
    static void byTables(std::uint32_t* px, int n) {
        static const std::array<std::uint32_t, 766> t = [] {
            std::array<std::uint32_t, 766> a{};
            for (std::uint32_t sum = 0; sum < 766; ++sum) a[sum] = 0xff000000u | (sum / (3 * L) * L) * 0x010101u;
            return a;
        }();
        for (int i = 0; i < n; ++i) {
            const std::uint32_t p = px[i];
            px[i] = t[((p >> 16) & 0xffu) + ((p >> 8) & 0xffu) + (p & 0xffu)];
        }
    }
};

// Half-way towards the mean M = S / 3: floor((c + M) / 2) = floor((3c + S) / 6).
struct SoftenOp {
    [[gnu::always_inline]] static std::uint32_t op(std::uint32_t p) {
        const std::uint32_t r = (p >> 16) & 0xffu, g = (p >> 8) & 0xffu, b = p & 0xffu, sum = r + g + b;
        return 0xff000000u | by6(3 * r + sum) << 16 | by6(3 * g + sum) << 8 | by6(3 * b + sum);
    }
};

// Away from the mean: floor(2c - M) = floor((6c - S) / 3), below 0 set to
// 0, above 255 taken as 255.
struct SharpenOp {
    [[gnu::always_inline]] static std::uint32_t away(std::int32_t c, std::int32_t sum) {
        const std::int32_t t = 6 * c - sum;
        const std::uint32_t v = by3(static_cast<std::uint32_t>(t > 0 ? t : 0));
        return v < 255 ? v : 255;
    }
    [[gnu::always_inline]] static std::uint32_t op(std::uint32_t p) {
        const auto r = static_cast<std::int32_t>((p >> 16) & 0xffu), g = static_cast<std::int32_t>((p >> 8) & 0xffu),
                   b = static_cast<std::int32_t>(p & 0xffu), sum = r + g + b;
        return 0xff000000u | away(r, sum) << 16 | away(g, sum) << 8 | away(b, sum);
    }
};

// The loop itself. Where the processor has AVX2 (picked at run time, so
// the program still runs on any x86-64), it is compiled for AVX2, whose
// vectors hold twice the pixels; elsewhere the kernels that have look-up
// tables use them, and the others the same loop on the baseline vectors.
// Every way gives the same words. PELUMOVER_BASELINE_KERNELS=1 in the
// environment keeps to the baseline, so the tests can check it too.
template <class Op>
[[gnu::always_inline]] inline void eachWord(std::uint32_t* px, int n) {
    for (int i = 0; i < n; ++i) px[i] = Op::op(px[i]);
}

#if defined(__x86_64__) && defined(__GNUC__)
inline bool haveAvx2() {
    static const bool yes = [] {
        if (const char* v = std::getenv("PELUMOVER_BASELINE_KERNELS"); v && *v == '1') return false;
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return yes;
}
template <class Op>
[[gnu::target("avx2")]] void wideRow(std::uint32_t* px, int n) {
    eachWord<Op>(px, n);
}
#endif

template <class Op>
void row(std::uint32_t* px, int n) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (haveAvx2()) {
        wideRow<Op>(px, n);
        return;
    }
#endif
    if constexpr (requires { Op::byTables(px, n); }) Op::byTables(px, n);
    else eachWord<Op>(px, n);
}

}  // namespace pm::kernels

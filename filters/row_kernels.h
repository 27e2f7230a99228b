#pragma once
// Row kernels of the colour filters with dot width 1 and step 1. Each is a
// plain loop over a row of 0xffRRGGBB words in whole-number arithmetic with
// its constants known to the compiler: no branches per pixel. Each gives
// exactly what the real-arithmetic formula of its filter gives for every
// channel value 0 to 255 (the filter tests check all of them).
//
// Where the processor has AVX2, a row goes eight words at a time (see
// wideRow() below), each kernel by the way that needs fewest instructions
// for it:
// - Nibble tables: a rule whose value is an entry of a 16-entry table for
//   the high nibble of c plus one for the low nibble, modulo 256 (as the
//   tints' lifts by 2, 4 and 8 and their scalings by eighths are), is two
//   byte shuffles and an add over all the bytes of the eight words at once.
// - 16-bit lanes, for the other rules: the bytes widen to lanes, each lane
//   goes through its channel's rule, and a saturating pack narrows them
//   back. Sixteen channels share an instruction, and the 16-bit multiplies
//   are quick where the 32-bit ones are not. The lane arithmetic is written
//   once, for the vectors and for one lane on its own, and the single lane
//   is held against the plain formula at compile time on all 256 values.
// - Sums: greyscale, softening and sharpening need R + G + B, one multiply
//   and add of bytes; what they make of it is spread back over the bytes.
#include "filters/filter_frame.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PM_AVX2_KERNELS 1
// Compiled for AVX2, and run only where the processor has it (see row()).
#define PM_AVX2 [[gnu::always_inline, gnu::target("avx2")]] inline
#else
#define PM_AVX2_KERNELS 0
#define PM_AVX2 [[gnu::always_inline]] inline
#endif

namespace pm::kernels {

// A positive rational number n / d with small terms, from a constant.
struct Ratio {
    std::uint32_t num, den;
};
constexpr Ratio ratioOf(double v) {
    for (std::uint32_t d = 1; d <= 64; ++d) {
        const double n = v * d;
        if (n == static_cast<double>(static_cast<std::uint32_t>(n))) return {static_cast<std::uint32_t>(n), d};
    }
    throw "not a small rational";  // stops the build
}
constexpr bool isPowerOfTwo(std::uint32_t d) { return d != 0 && (d & (d - 1)) == 0; }
constexpr int log2Of(std::uint32_t d) {
    int k = 0;
    while ((1u << k) < d) ++k;
    if ((1u << k) != d) throw "not a power of two";
    return k;
}

// Rounded quotient by 255 d for d = 1 or 2, of a sum that never ends in a
// half (see the curves below): (y + 1 + y / 256) / 256 is y / 255 floored
// for every y below 65535, and needs no multiply.
template <std::uint32_t D>
[[gnu::always_inline]] constexpr std::uint32_t roundedBy255(std::uint32_t x) {
    static_assert(D == 255 || D == 510);
    std::uint32_t y = x + (D - 1) / 2;
    if constexpr (D == 510) y >>= 1;
    return (y + 1 + (y >> 8)) >> 8;
}

// One channel c (0 to 255) through a rule, as the packing would take it.
// Inversion is not among them: ChannelOp inverts whole words.
template <ChannelRule R>
[[gnu::always_inline]] constexpr std::uint32_t channel(std::uint32_t c) {
    static_assert(R.rule != Rule::Invert);
    if constexpr (R.rule == Rule::Lift) {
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

template <ChannelRule A, ChannelRule B>
constexpr bool sameRule = A.rule == B.rule&& A.a == B.a&& A.b == B.b;

// ---- 16-bit lanes -----------------------------------------------------------

// One lane on its own, wrapping at 16 bits as the vector lanes do.
struct Lane {
    std::uint16_t v;
};
constexpr Lane laneOf(std::uint32_t v) { return {static_cast<std::uint16_t>(v)}; }
constexpr std::int32_t signedOf(Lane a) { return a.v < 0x8000u ? a.v : a.v - 0x10000; }
constexpr Lane add(Lane a, Lane b) { return laneOf(a.v + b.v); }
constexpr Lane add(Lane a, std::uint16_t k) { return laneOf(a.v + k); }
constexpr Lane sub(Lane a, Lane b) { return laneOf(a.v - b.v); }
constexpr Lane mul(Lane a, Lane b) { return laneOf(std::uint32_t{a.v} * b.v); }
constexpr Lane mul(Lane a, std::uint16_t k) { return mul(a, Lane{k}); }
// The upper half of the 32-bit product: floor(a k / 2^16).
constexpr Lane mulHigh(Lane a, std::uint16_t k) { return laneOf((std::uint32_t{a.v} * k) >> 16); }
// The mean of a and k, rounded up, without wrapping.
constexpr Lane meanUp(Lane a, std::uint16_t k) { return laneOf((std::uint32_t{a.v} + k + 1) >> 1); }
constexpr Lane bitAnd(Lane a, std::uint16_t k) { return laneOf(a.v & k); }
constexpr Lane bitXor(Lane a, std::uint16_t k) { return laneOf(a.v ^ k); }
template <int K>
constexpr Lane shiftRight(Lane a) {
    return laneOf(a.v >> K);
}
// What the pack back into bytes makes of a lane: its signed value, bounded to 0 to 255.
constexpr std::uint32_t byteOf(Lane a) {
    const std::int32_t v = signedOf(a);
    return v < 0 ? 0u : v > 255 ? 255u : static_cast<std::uint32_t>(v);
}

#if PM_AVX2_KERNELS
PM_AVX2 __m256i splat(std::uint16_t k) { return _mm256_set1_epi16(static_cast<short>(k)); }
PM_AVX2 __m256i add(__m256i a, __m256i b) { return _mm256_add_epi16(a, b); }
PM_AVX2 __m256i add(__m256i a, std::uint16_t k) { return _mm256_add_epi16(a, splat(k)); }
PM_AVX2 __m256i sub(__m256i a, __m256i b) { return _mm256_sub_epi16(a, b); }
PM_AVX2 __m256i mul(__m256i a, __m256i b) { return _mm256_mullo_epi16(a, b); }
PM_AVX2 __m256i mul(__m256i a, std::uint16_t k) { return _mm256_mullo_epi16(a, splat(k)); }
PM_AVX2 __m256i mulHigh(__m256i a, std::uint16_t k) { return _mm256_mulhi_epu16(a, splat(k)); }
PM_AVX2 __m256i meanUp(__m256i a, std::uint16_t k) { return _mm256_avg_epu16(a, splat(k)); }
PM_AVX2 __m256i bitAnd(__m256i a, std::uint16_t k) { return _mm256_and_si256(a, splat(k)); }
PM_AVX2 __m256i bitXor(__m256i a, std::uint16_t k) { return _mm256_xor_si256(a, splat(k)); }
template <int K>
PM_AVX2 __m256i shiftRight(__m256i a) {
    return _mm256_srli_epi16(a, K);
}
// The even lanes of one value with the odd lanes of another.
PM_AVX2 __m256i evenOdd(__m256i even, __m256i odd) { return _mm256_blend_epi16(even, odd, 0xaa); }
#endif

// floor(t N / D) for every t from 0 to Max: a shift, or a multiply by about
// 2^16 N / D keeping the upper half, after shifting out the factors of two
// of D where the multiply alone would be wrong somewhere.
struct Divisor {
    int shift;
    std::uint32_t factor;  // 0: the shift alone
};
constexpr Divisor divisorOf(std::uint32_t n, std::uint32_t d, std::uint32_t max) {
    if (n == 1 && isPowerOfTwo(d)) return {log2Of(d), 0};
    for (int shift = 0; d % (1u << shift) == 0 && (shift == 0 || n == 1); ++shift) {
        const std::uint32_t rest = d >> shift, factor = (65536 * n + rest - 1) / rest;
        bool exact = factor < 65536 && max * n < 65536;
        for (std::uint32_t t = 0; exact && t <= max; ++t) exact = ((t >> shift) * factor) >> 16 == t * n / d;
        if (exact) return {shift, factor};
    }
    throw "no 16-bit divisor";  // stops the build
}
template <std::uint32_t N, std::uint32_t D, std::uint32_t Max, class L>
PM_AVX2 constexpr L scaledQuotient(L t) {
    constexpr Divisor q = divisorOf(N, D, Max);
    if constexpr (q.factor == 0) return shiftRight<q.shift>(t);
    else if constexpr (q.shift == 0) return mulHigh(t, static_cast<std::uint16_t>(q.factor));
    else return mulHigh(shiftRight<q.shift>(t), static_cast<std::uint16_t>(q.factor));
}
template <std::uint32_t D, std::uint32_t Max, class L>
PM_AVX2 constexpr L quotient(L t) {
    return scaledQuotient<1, D, Max>(t);
}

// channel<R> on lanes holding channel values.
template <ChannelRule R, class L>
PM_AVX2 constexpr L ruleLanes(L c) {
    static_assert(R.rule != Rule::Invert);
    if constexpr (R.rule == Rule::Lift) {
        constexpr Ratio q = ratioOf(R.a);
        return add(c, scaledQuotient<q.den, q.num, 255>(bitXor(c, 255)));
    } else if constexpr (R.rule == Rule::Scale) {
        constexpr Ratio q = ratioOf(R.a / R.b);
        constexpr int k = log2Of(q.den);
        const L v = q.num == 1 ? c : mul(c, static_cast<std::uint16_t>(q.num));
        if constexpr (k == 0) return v;
        else return shiftRight<k>(add(add(v, static_cast<std::uint16_t>(q.den / 2 - 1)), bitAnd(shiftRight<k>(v), 1)));
    } else {
        // x = c (255 - c) is at most 16256; (y + 1) 257 / 2^16 floors y / 255
        // for every y below 65535, as roundedBy255 does.
        constexpr bool up = R.a > 0;
        constexpr Ratio q = ratioOf(up ? R.a : -R.a);
        const L x = mul(c, bitXor(c, 255));
        L m;
        if constexpr (q.den == 1) m = mulHigh(add(x, 128), 257);
        else m = mulHigh(meanUp(x, 255), 257);  // (x + 256) / 2
        if constexpr (up) return add(c, m);
        else return sub(c, m);
    }
}
template <ChannelRule R>
constexpr bool lanesExact() {
    for (std::uint32_t c = 0; c < 256; ++c)
        if (byteOf(ruleLanes<R>(laneOf(c))) != channel<R>(c)) return false;
    return true;
}

// ---- Nibble tables ----------------------------------------------------------

// channel<R>(c) as high[c / 16] + low[c % 16] modulo 256, where it is that.
struct NibbleTables {
    std::array<std::uint8_t, 16> high, low;
    bool exact;
};
template <ChannelRule R>
constexpr NibbleTables nibbleTablesOf() {
    NibbleTables t{};
    for (std::uint32_t n = 0; n < 16; ++n) {
        t.low[n] = static_cast<std::uint8_t>(channel<R>(n));
        t.high[n] = static_cast<std::uint8_t>(channel<R>(16 * n) - channel<R>(0));
    }
    t.exact = true;
    for (std::uint32_t c = 0; c < 256; ++c)
        if (((t.high[c >> 4] + t.low[c & 15]) & 255u) != channel<R>(c)) t.exact = false;
    return t;
}
template <ChannelRule R>
inline constexpr NibbleTables kNibbles = nibbleTablesOf<R>();

#if PM_AVX2_KERNELS
// ---- Whole words --------------------------------------------------------------

// Alpha is 255 in every word a kernel writes but inversion's.
PM_AVX2 __m256i alphaOf255() { return _mm256_set1_epi32(static_cast<int>(0xff000000u)); }
// The words' blue and red bytes, and their green and alpha bytes, as lanes:
// where the channels' rules differ, green has a vector to itself.
PM_AVX2 __m256i blueRedOf(__m256i p) { return _mm256_and_si256(p, _mm256_set1_epi32(0x00ff00ff)); }
PM_AVX2 __m256i greenAlphaOf(__m256i p) { return _mm256_srli_epi16(p, 8); }
// And back, each lane bounded to 0 to 255 (byteOf), alpha 255.
PM_AVX2 __m256i wordsOf(__m256i blueRed, __m256i greenAlpha) {
    // In each half of the vector: b0 r0 b1 r1 b2 r2 b3 r3 g0 a0 g1 a1 g2 a2 g3 a3.
    const __m256i bytes = _mm256_packus_epi16(blueRed, greenAlpha);
    const __m256i inOrder =
        _mm256_shuffle_epi8(bytes, _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 0, 8, 1, 9, 2,
                                                    10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15));
    return _mm256_or_si256(inOrder, alphaOf255());
}
// R + G + B of each word, in both its lanes.
PM_AVX2 __m256i channelSumOf(__m256i p) {
    const __m256i pairs = _mm256_maddubs_epi16(p, _mm256_set1_epi32(0x00010101));  // B + G, R
    const __m256i swapped =
        _mm256_shuffle_epi8(pairs, _mm256_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13, 2, 3, 0, 1, 6,
                                                    7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13));
    return _mm256_add_epi16(pairs, swapped);
}
// The low byte of each word's lanes to its blue, green and red bytes, 0 to alpha.
PM_AVX2 __m256i toBlueGreenRed(__m256i lanes) {
    return _mm256_shuffle_epi8(lanes, _mm256_setr_epi8(0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1, 0, 0, 0,
                                                       -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1));
}
// The even lanes through one rule and the odd lanes through another.
template <ChannelRule Even, ChannelRule Odd>
PM_AVX2 __m256i rulePairLanes(__m256i c) {
    if constexpr (sameRule<Even, Odd>) return ruleLanes<Even>(c);
    else return evenOdd(ruleLanes<Even>(c), ruleLanes<Odd>(c));
}
// Every byte through R's nibble tables, given the bytes' high and low nibbles.
PM_AVX2 __m256i tableOf(const std::array<std::uint8_t, 16>& t) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data())));
}
template <ChannelRule R>
PM_AVX2 __m256i byNibbles(__m256i high, __m256i low) {
    static_assert(kNibbles<R>.exact);
    return _mm256_add_epi8(_mm256_shuffle_epi8(tableOf(kNibbles<R>.high), high),
                           _mm256_shuffle_epi8(tableOf(kNibbles<R>.low), low));
}
#endif

// ---- The operations -----------------------------------------------------------

// Whether every channel's rule can go through the nibble tables exactly;
// inversion, which XORs whole words, never does.
template <bool Invert, ChannelRule R, ChannelRule G, ChannelRule B>
constexpr bool byNibblesExact() {
    if constexpr (Invert) return false;
    else return kNibbles<R>.exact && kNibbles<G>.exact && kNibbles<B>.exact;
}
// Whether the kernels give channel<R> for every channel value: inversion
// XORs, the nibble tables and the lanes are checked against channel<R>.
template <bool Invert, bool ByNibbles, ChannelRule R, ChannelRule G, ChannelRule B>
constexpr bool kernelsExact() {
    if constexpr (Invert || ByNibbles) return true;
    else return lanesExact<R>() && lanesExact<G>() && lanesExact<B>();
}

template <ChannelRule R, ChannelRule G, ChannelRule B>
struct ChannelOp {
    static constexpr bool kInvert = R.rule == Rule::Invert && G.rule == Rule::Invert && B.rule == Rule::Invert;
    // Inversion of some channels only has no kernel.
    static_assert(kInvert || (R.rule != Rule::Invert && G.rule != Rule::Invert && B.rule != Rule::Invert));
    static constexpr bool kByNibbles = byNibblesExact<kInvert, R, G, B>();
    static_assert(kernelsExact<kInvert, kByNibbles, R, G, B>());

    [[gnu::always_inline]] static std::uint32_t op(std::uint32_t p) {
        if constexpr (kInvert) {
            return p ^ 0x00ffffffu;
        } else {
            return 0xff000000u | channel<R>((p >> 16) & 0xffu) << 16 | channel<G>((p >> 8) & 0xffu) << 8 |
                   channel<B>(p & 0xffu);
        }
    }
#if PM_AVX2_KERNELS
    PM_AVX2 static __m256i words(__m256i p) {
        if constexpr (kInvert) {
            return _mm256_xor_si256(p, _mm256_set1_epi32(0x00ffffff));
        } else if constexpr (kByNibbles) {
            const __m256i nibble = _mm256_set1_epi8(0x0f);
            const __m256i high = _mm256_and_si256(_mm256_srli_epi16(p, 4), nibble), low = _mm256_and_si256(p, nibble);
            // Blue's rule on every byte, then green's and red's over their bytes where they differ.
            __m256i v = byNibbles<B>(high, low);
            if constexpr (!sameRule<G, B>) {
                const int bytes = sameRule<R, G> ? 0x00ffff00 : 0x0000ff00;
                v = _mm256_blendv_epi8(v, byNibbles<G>(high, low), _mm256_set1_epi32(bytes));
            }
            if constexpr (!sameRule<R, B> && !sameRule<R, G>)
                v = _mm256_blendv_epi8(v, byNibbles<R>(high, low), _mm256_set1_epi32(0x00ff0000));
            return _mm256_or_si256(v, alphaOf255());
        } else if constexpr (sameRule<R, G> && sameRule<G, B>) {
            // One rule for all three: the bytes widen to lanes in their
            // order, and narrow back without a shuffle.
            const __m256i zero = _mm256_setzero_si256();
            const __m256i low = ruleLanes<R>(_mm256_unpacklo_epi8(p, zero)),
                          high = ruleLanes<R>(_mm256_unpackhi_epi8(p, zero));
            return _mm256_or_si256(_mm256_packus_epi16(low, high), alphaOf255());
        } else {
            return wordsOf(rulePairLanes<B, R>(blueRedOf(p)), ruleLanes<G>(greenAlphaOf(p)));
        }
    }
#endif
    // Without AVX2, look-ups are quicker than the vector loop, whose 32-bit
    // multiplies the baseline instruction set lacks: one table for red and
    // one for green and blue together, built once.
    static void byTables(std::uint32_t* px, int n) {
        if constexpr (kInvert) {
            for (int i = 0; i < n; ++i) px[i] ^= 0x00ffffffu;
        } else {
            static const std::vector<std::uint32_t> t = [] {
                std::vector<std::uint32_t> a(256 + 65536);
                for (std::uint32_t c = 0; c < 256; ++c) a[c] = channel<R>(c) << 16;
                for (std::uint32_t gb = 0; gb < 65536; ++gb)
                    a[256 + gb] = 0xff000000u | channel<G>(gb >> 8) << 8 | channel<B>(gb & 0xffu);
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
#if PM_AVX2_KERNELS
    PM_AVX2 static __m256i words(__m256i p) {
        __m256i v = quotient<3 * L, 765>(channelSumOf(p));
        if constexpr (L != 1) v = mul(v, static_cast<std::uint16_t>(L));
        return _mm256_or_si256(toBlueGreenRed(v), alphaOf255());
    }
#endif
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
// With S = 3m + r, r below 3, that is floor((c + m) / 2 + r / 6), and r / 6
// never reaches the next whole number: the mean of c and floor(S / 3),
// floored, which is the rounded-up mean of bytes less the odd bit.
struct SoftenOp {
    [[gnu::always_inline]] static std::uint32_t op(std::uint32_t p) {
        const std::uint32_t r = (p >> 16) & 0xffu, g = (p >> 8) & 0xffu, b = p & 0xffu, sum = r + g + b;
        return 0xff000000u | by6(3 * r + sum) << 16 | by6(3 * g + sum) << 8 | by6(3 * b + sum);
    }
#if PM_AVX2_KERNELS
    PM_AVX2 static __m256i words(__m256i p) {
        const __m256i third = toBlueGreenRed(quotient<3, 765>(channelSumOf(p)));
        const __m256i odd = _mm256_and_si256(_mm256_xor_si256(p, third), _mm256_set1_epi8(1));
        return _mm256_or_si256(_mm256_sub_epi8(_mm256_avg_epu8(p, third), odd), alphaOf255());
    }
#endif
};

// Away from the mean: floor(2c - M) = floor((6c - S) / 3), below 0 set to
// 0, above 255 taken as 255. As 6c / 3 is whole, that is 2c - q with
// q = ceil(S / 3), bounded: in bytes that saturate, c + (c - q) where c is
// at least q, and c - (q - c) where it is less.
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
#if PM_AVX2_KERNELS
    PM_AVX2 static __m256i words(__m256i p) {
        const __m256i q = toBlueGreenRed(quotient<3, 767>(add(channelSumOf(p), 2)));
        const __m256i above = _mm256_subs_epu8(p, q), below = _mm256_subs_epu8(q, p);
        return _mm256_or_si256(_mm256_subs_epu8(_mm256_adds_epu8(p, above), below), alphaOf255());
    }
#endif
};

// The loop itself. Where the processor has AVX2 (picked at run time, so
// the program still runs on any x86-64), eight words go at a time as above;
// elsewhere the kernels that have look-up tables use them, and the others a
// plain loop, which the compiler vectorises on the baseline vectors. Every
// way gives the same words. PELUMOVER_BASELINE_KERNELS=1 in the environment
// keeps to the baseline, so the tests can check it too.
template <class Op>
[[gnu::always_inline]] inline void eachWord(std::uint32_t* px, int n) {
    for (int i = 0; i < n; ++i) px[i] = Op::op(px[i]);
}

#if PM_AVX2_KERNELS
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
    if (n < 8) {
        eachWord<Op>(px, n);
        return;
    }
    // Each word depends on itself alone, so the last eight, worked from
    // their values before the loop, may overlap what the loop wrote.
    const auto at = [px](int i) { return reinterpret_cast<__m256i*>(px + i); };
    const __m256i last = Op::words(_mm256_loadu_si256(at(n - 8)));
    int i = 0;
    // Two vectors a round: the count and the jump are a good part of a short round.
#pragma GCC unroll 2
    for (; i + 8 <= n; i += 8) _mm256_storeu_si256(at(i), Op::words(_mm256_loadu_si256(at(i))));
    if (i < n) _mm256_storeu_si256(at(n - 8), last);
}
#endif

template <class Op>
void row(std::uint32_t* px, int n) {
#if PM_AVX2_KERNELS
    if (haveAvx2()) {
        wideRow<Op>(px, n);
        return;
    }
#endif
    if constexpr (requires { Op::byTables(px, n); }) Op::byTables(px, n);
    else eachWord<Op>(px, n);
}

}  // namespace pm::kernels

#undef PM_AVX2
#undef PM_AVX2_KERNELS

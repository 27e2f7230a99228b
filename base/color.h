#pragma once
#include <cstdint>

namespace pm {

// Packed colour: red + 256 * green + 65536 * blue. A channel above 255 is
// taken as 255 and one below 0 as 0.
inline int packColor(int r, int g, int b) {
    auto clamp = [](int c) { return c < 0 ? 0 : (c > 255 ? 255 : c); };
    return clamp(r) + 256 * clamp(g) + 65536 * clamp(b);
}

// The image stores 0xffRRGGBB; the packed form keeps red in the low byte.
inline std::uint32_t packedToPixel(int packed) {
    auto p = static_cast<std::uint32_t>(packed);
    return 0xff000000u | ((p & 0xffu) << 16) | (p & 0xff00u) | ((p >> 16) & 0xffu);
}

inline int pixelToPacked(std::uint32_t px) {
    return static_cast<int>(((px >> 16) & 0xffu) | (px & 0xff00u) | ((px & 0xffu) << 16));
}

}  // namespace pm

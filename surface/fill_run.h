#pragma once
// Filling a run of pixels of one colour, the innermost loop of every span
// the surface draws.
#include <cstddef>
#include <cstdint>
#include <cwchar>

namespace pm {

// AddressSanitizer does not look inside the C library's wmemset, so its
// build keeps the plain loop, each of whose stores it checks.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kStoresChecked = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kStoresChecked = true;
#else
inline constexpr bool kStoresChecked = false;
#endif
#else
inline constexpr bool kStoresChecked = false;
#endif

// Sets the n >= 1 pixels from p on to px. Long runs go to the C library's
// wide fill, which stores a whole cache line at a time: on an image far
// larger than the caches that keeps several times more lines on their way
// than the 16-byte stores of a plain loop. Short runs cost less than the call.
inline void fillRun(std::uint32_t* p, std::ptrdiff_t n, std::uint32_t px) {
    constexpr std::ptrdiff_t kLong = 16;
    if constexpr (!kStoresChecked && sizeof(wchar_t) == sizeof(std::uint32_t)) {
        if (n >= kLong) {
            std::wmemset(reinterpret_cast<wchar_t*>(p), static_cast<wchar_t>(px), static_cast<std::size_t>(n));
            return;
        }
    }
    for (std::ptrdiff_t i = 0; i < n; ++i) p[i] = px;
}

// Shapes are filled row after row, and the next rows' runs begin and end
// near where this row's do. The hardware prefetcher follows a run along its
// row but not the step to the next row, so the lines at both ends of a run
// are asked for this many rows ahead of their write.
constexpr int kRowsAhead = 2;
inline void prefetchRunEnds(std::uint32_t* row, int x0, int x1) {
    __builtin_prefetch(row + x0, 1);
    __builtin_prefetch(row + x1, 1);
}

}  // namespace pm

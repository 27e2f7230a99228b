#include "files/bmp_file.h"

#include "base/atomic_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PM_BMP_AVX2 1
#else
#define PM_BMP_AVX2 0
#endif

namespace pm {

namespace {

constexpr int kFileHeader = 14, kInfoHeader = 40, kHeader = kFileHeader + kInfoHeader;
// Rows are converted into a buffer of about this size and written from it:
// small enough to stay in the cache, large enough that the writes are few.
constexpr std::int64_t kChunkBytes = 1 << 20;
// What the image writer puts for a picture without a resolution: 72 dpi.
constexpr int kDefaultDotsPerMeter = 2834;

std::int64_t rowBytes(int width) { return ((std::int64_t(width) * 24 + 31) / 32) * 4; }

void put16(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, std::uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

void putHeader(unsigned char* h, const QImage& image) {
    const auto image32 = static_cast<std::uint32_t>(rowBytes(image.width()) * image.height());
    const auto dpm = [](int d) { return static_cast<std::uint32_t>(d ? d : kDefaultDotsPerMeter); };
    std::memset(h, 0, kHeader);
    h[0] = 'B';
    h[1] = 'M';
    put32(h + 2, kHeader + image32);
    put32(h + 10, kHeader);
    put32(h + 14, kInfoHeader);
    put32(h + 18, static_cast<std::uint32_t>(image.width()));
    put32(h + 22, static_cast<std::uint32_t>(image.height()));
    put16(h + 26, 1);   // planes
    put16(h + 28, 24);  // bits per pixel
    put32(h + 34, image32);
    put32(h + 38, dpm(image.dotsPerMeterX()));
    put32(h + 42, dpm(image.dotsPerMeterY()));
}

// The low three bytes of each word (blue, green, red in memory), four words
// at a time as three.
void bgrRowNarrow(const std::uint32_t* px, int n, unsigned char* out) {
    int i = 0;
    for (; i + 4 <= n; i += 4, out += 12) {
        const std::uint32_t p0 = px[i], p1 = px[i + 1], p2 = px[i + 2], p3 = px[i + 3];
        const std::uint32_t w[3] = {(p0 & 0xffffffu) | (p1 << 24), ((p1 >> 8) & 0xffffu) | (p2 << 16),
                                    ((p2 >> 16) & 0xffu) | (p3 << 8)};
        std::memcpy(out, w, sizeof w);
    }
    for (; i < n; ++i, out += 3) {
        const std::uint32_t p = px[i];
        out[0] = static_cast<unsigned char>(p);
        out[1] = static_cast<unsigned char>(p >> 8);
        out[2] = static_cast<unsigned char>(p >> 16);
    }
}

#if PM_BMP_AVX2
// Eight words at a time: a byte shuffle packs each half's four pixels into
// its first twelve bytes, a word permute closes the gap between the halves.
[[gnu::target("avx2")]] void bgrRowWide(const std::uint32_t* px, int n, unsigned char* out) {
    const __m256i pick = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                          0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    int i = 0;
    for (; i + 8 <= n; i += 8, out += 24) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + i));
        const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(v, pick), join);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(packed, 1));
    }
    bgrRowNarrow(px + i, n - i, out);
}

bool haveAvx2() {
    static const bool yes = [] {
        // The same switch as the filters' row kernels: the tests run the
        // baseline way with it too.
        if (const char* v = std::getenv("PELUMOVER_BASELINE_KERNELS"); v && *v == '1') return false;
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return yes;
}
#endif

void bgrRow(const std::uint32_t* px, int n, unsigned char* out) {
#if PM_BMP_AVX2
    if (haveAvx2()) {
        bgrRowWide(px, n, out);
        return;
    }
#endif
    bgrRowNarrow(px, n, out);
}

}  // namespace

bool ownBmpWriterTakes(const QImage& image) {
    if (image.format() != QImage::Format_RGB32 || image.width() <= 0 || image.height() <= 0) return false;
    return kHeader + rowBytes(image.width()) * image.height() <= std::numeric_limits<std::uint32_t>::max();
}

QString writeBmpFile(const QImage& image, const QString& path) {
    AtomicFile out(path);
    if (!out.open()) return out.describedError();
    const int w = image.width(), h = image.height();
    const std::int64_t bpl = rowBytes(w);
    const std::int64_t fileBytes = kHeader + bpl * h;
    out.reserve(fileBytes);
    const int chunkRows = static_cast<int>(std::clamp<std::int64_t>(kChunkBytes / bpl, 1, h));
    // The header leads the first chunk, so the first write takes both. The
    // rows never write their padding, which stays zero.
    std::vector<unsigned char> buf(static_cast<std::size_t>(kHeader + bpl * chunkRows));
    putHeader(buf.data(), image);
    unsigned char* const rows = buf.data() + kHeader;
    bool first = true;
    for (int y = h - 1; y >= 0;) {
        const int n = std::min(chunkRows, y + 1);
        unsigned char* o = rows;
        for (int k = 0; k < n; ++k, --y, o += bpl)
            bgrRow(reinterpret_cast<const std::uint32_t*>(image.constScanLine(y)), w, o);
        const unsigned char* from = first ? buf.data() : rows;
        if (!out.write(reinterpret_cast<const char*>(from), o - from)) return out.describedError();
        first = false;
    }
    if (!out.commit()) return out.describedError();
    return {};
}

}  // namespace pm

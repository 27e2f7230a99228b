/*
 * Turns the bytes of a HEIF or AVIF file into a QImage in sRGB, giving up with an empty result at
 * the first step that fails. The type check comes first, then the container is parsed, the primary
 * image's declared size is weighed against the memory limit, and only then are pixels decoded and
 * copied row by row. The colour profile is read from the image handle, not from the decoded
 * pixels, and applied last. Each library object is owned by a unique_ptr as soon as it is
 * obtained, so the early returns release everything.
 */
#include "files/heif_reader.h"

#include "files/picture_colour.h"
#include "files/picture_memory.h"

#include <QImageReader>

#include <libheif/heif.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace pm {

namespace {

constexpr std::uint64_t kBytesPerPixelInAll = 10;

// The deleters hand each object back through libheif's own release call; unique_ptr does not call
// them for a null pointer.
struct ContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleFree {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageFree {
    void operator()(heif_image* i) const { heif_image_release(i); }
};

// The colour space an nclx box names, for the primaries and curves pictures
// are commonly made in; an invalid one (taken as sRGB) for any other.
QColorSpace nclxSpace(const heif_color_profile_nclx& n) {
    // Curve and primaries must both be recognised. A known set of primaries with another curve
    // still gives an invalid space, because the first switch returns before the second is reached.
    QColorSpace::TransferFunction curve;
    switch (n.transfer_characteristics) {
    case heif_transfer_characteristic_IEC_61966_2_1: curve = QColorSpace::TransferFunction::SRgb; break;
    case heif_transfer_characteristic_linear: curve = QColorSpace::TransferFunction::Linear; break;
    default: return {};
    }
    switch (n.color_primaries) {
    case heif_color_primaries_ITU_R_BT_709_5: return QColorSpace(QColorSpace::Primaries::SRgb, curve);
    case heif_color_primaries_SMPTE_EG_432_1: return QColorSpace(QColorSpace::Primaries::DciP3D65, curve);
    default: return {};
    }
}

// Gives an invalid space when there is no profile, or when it is of another kind or cannot be
// read, so a bad profile costs the colour conversion but not the picture.
QColorSpace profileSpace(const heif_image_handle* handle) {
    switch (heif_image_handle_get_color_profile_type(handle)) {
    case heif_color_profile_type_prof:
    case heif_color_profile_type_rICC: {
        const std::size_t size = heif_image_handle_get_raw_color_profile_size(handle);
        // The size comes from the file, so it is bounded at 16 MiB before the buffer is allocated.
        // The buffer starts uninitialised because the library fills it, and it is used only if
        // that call succeeds.
        if (size == 0 || size > (std::size_t(1) << 24)) return {};
        QByteArray icc(static_cast<qsizetype>(size), Qt::Uninitialized);
        if (heif_image_handle_get_raw_color_profile(handle, icc.data()).code != heif_error_Ok) return {};
        return QColorSpace::fromIccProfile(icc);
    }
    case heif_color_profile_type_nclx: {
        heif_color_profile_nclx* nclx = nullptr;
        const bool read = heif_image_handle_get_nclx_color_profile(handle, &nclx).code == heif_error_Ok;
        // The profile is ours to free even when the call reports an error.
        QColorSpace space = read && nclx ? nclxSpace(*nclx) : QColorSpace();
        if (nclx) heif_nclx_color_profile_free(nclx);
        return space;
    }
    default: return {};
    }
}

}  // namespace

bool looksLikeHeif(const QByteArray& data) {
    // Only a definite yes counts: a type that is recognised but unsupported, or one the library is
    // unsure of, is refused.
    return heif_check_filetype(reinterpret_cast<const uint8_t*>(data.constData()), static_cast<int>(data.size())) ==
           heif_filetype_yes_supported;
}

std::optional<QImage> readHeif(const QByteArray& data) {
    if (!looksLikeHeif(data)) return std::nullopt;
    // The context is declared before the handle and the image, so it is destroyed after them.
    const std::unique_ptr<heif_context, ContextFree> ctx(heif_context_alloc());
    if (!ctx) return std::nullopt;
    // The context keeps pointing into data instead of copying it, so data must stay alive and
    // unchanged as long as ctx does; the caller's reference covers the whole function.
    if (heif_context_read_from_memory_without_copy(ctx.get(), data.constData(), static_cast<std::size_t>(data.size()),
                                                   nullptr)
            .code != heif_error_Ok)
        return std::nullopt;
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(ctx.get(), &rawHandle).code != heif_error_Ok || !rawHandle)
        return std::nullopt;
    const std::unique_ptr<heif_image_handle, HandleFree> handle(rawHandle);
    // This one flag picks the QImage format, the chroma asked of the decoder and the bytes per
    // source pixel below; the three must agree or the copy would misread the rows.
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    const QImage::Format format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    // The size the header declares is checked against the limit before the
    // codec allocates anything for the pixels. Besides the picture made here
    // (4 bytes a pixel), the codec holds its decoded planes (at least 1.5)
    // and their conversion to interleaved RGB (3 or 4): 10 bytes a pixel in
    // all must stay within the limit.
    const QSize declared(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));
    // The product is taken in 64 bits so that large sides cannot wrap round. With a limit of 256
    // MiB, 268435456 bytes, a 5000 x 5000 picture needs 250000000 and passes, while 6000 x 5000
    // needs 300000000 and is refused.
    if (declared.width() <= 0 || declared.height() <= 0 ||
        std::uint64_t(declared.width()) * std::uint64_t(declared.height()) * kBytesPerPixelInAll >
            std::uint64_t(QImageReader::allocationLimit()) << 20)
        return std::nullopt;

    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr)
                .code != heif_error_Ok ||
        !rawImage)
        return std::nullopt;
    const std::unique_ptr<heif_image, ImageFree> image(rawImage);
    // The size for the copy is taken from the decoded image, not from the header, so the loops
    // match the plane they read.
    const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
    // The copy reads one byte per channel, so samples of any other depth are refused.
    if (heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8) return std::nullopt;
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!plane || stride <= 0) return std::nullopt;
    QImage out = zeroedImage(QSize(w, h), format, false);
    if (out.isNull()) return std::nullopt;
    const int step = alpha ? 4 : 3;
    for (int y = 0; y < h; ++y) {
        // Rows are stepped by stride, which may exceed the pixel bytes: 100 RGB pixels take 300
        // bytes, but with a stride of 320 row 3 starts at byte 960. The cast keeps the offset from
        // overflowing an int in a tall picture.
        const uint8_t* s = plane + static_cast<std::ptrdiff_t>(y) * stride;
        auto* d = reinterpret_cast<QRgb*>(out.scanLine(y));
        // The source bytes are red, green, blue and perhaps alpha, and qRgba packs them into one
        // word: 0x10, 0x20, 0x30 without alpha become 0xff102030. RGB32 expects that 0xff in the
        // top byte.
        for (int x = 0; x < w; ++x, s += step) d[x] = qRgba(s[0], s[1], s[2], alpha ? s[3] : 255);
    }
    // The conversion works on out in place and needs the handle still open for its profile; an
    // invalid space means the pixels are taken as sRGB already.
    convertToSrgb(out, profileSpace(handle.get()));
    return out;
}

}  // namespace pm

#include "files/jpeg_reader.h"

#include "base/regular_file.h"

#include <QLoggingCategory>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstring>
#include <memory>

// The codec's header wants the standard types declared first.
#include <cstdio>
extern "C" {
#include <jpeglib.h>
}

namespace pm {

namespace {

// The image reader's own category, so that its warnings read and filter alike.
Q_LOGGING_CATEGORY(lcJpeg, "qt.gui.imageio.jpeg")

#ifdef JCS_EXTENSIONS

// The file in chunks, as the image reader feeds it to the codec, and past its
// end an end-of-image marker, so that a file cut short decodes the same way.
struct FileSource : jpeg_source_mgr {
    QIODevice* file = nullptr;
    JOCTET buffer[64 * 1024];
};

void startSource(j_decompress_ptr) {}

boolean fillSource(j_decompress_ptr info) {
    auto* src = static_cast<FileSource*>(info->src);
    const qint64 n = src->file->read(reinterpret_cast<char*>(src->buffer), sizeof src->buffer);
    src->next_input_byte = src->buffer;
    if (n > 0) {
        src->bytes_in_buffer = static_cast<std::size_t>(n);
    } else {
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        src->bytes_in_buffer = 2;
    }
    return TRUE;
}

void skipSource(j_decompress_ptr info, long bytes) {
    auto* src = static_cast<FileSource*>(info->src);
    if (bytes <= 0) return;
    while (bytes > static_cast<long>(src->bytes_in_buffer)) {
        bytes -= static_cast<long>(src->bytes_in_buffer);
        fillSource(info);
    }
    src->next_input_byte += bytes;
    src->bytes_in_buffer -= static_cast<std::size_t>(bytes);
}

void endSource(j_decompress_ptr) {}

struct Failure : jpeg_error_mgr {
    std::jmp_buf jump;
    char firstWarning[JMSG_LENGTH_MAX];
    bool warned;
};

void stopDecode(j_common_ptr info) { std::longjmp(static_cast<Failure*>(info->err)->jump, 1); }

// The codec passes on only its first warning; it is kept until the decode
// is known to succeed, for when it fails the image reader says it again.
void keepWarning(j_common_ptr info) {
    auto* f = static_cast<Failure*>(info->err);
    if (f->warned) return;
    info->err->format_message(info, f->firstWarning);
    f->warned = true;
}

// Markers the image reader turns into a colour profile, text or a turn:
// comments and every application block but the JFIF (resolution) and Adobe
// (colour transform) ones, which the codec reads itself.
void noteOtherMarkers(j_decompress_ptr info) {
    jpeg_save_markers(info, JPEG_COM, 1);
    for (int m = JPEG_APP0 + 1; m <= JPEG_APP0 + 15; ++m)
        if (m != JPEG_APP0 + 14) jpeg_save_markers(info, m, 1);
}

constexpr JDIMENSION kRowsPerCall = 16;
// Columns decoded past a narrower part's right edge: cropped at the edge,
// the codec smooths the chroma of the last columns as if nothing followed,
// unlike a whole decode; two of the widest blocks beyond it, it never does.
constexpr JDIMENSION kCropMargin = 32;

// Rows of the cropped width, for a part narrower than what is decoded.
struct RowBuffer {
    uchar* bits = nullptr;
    JDIMENSION width = 0;  // pixels each row holds
};

// A failure jumps back into this frame from inside the codec: nothing here
// has a destructor, and nothing set after the jump point is read after it.
bool decodeRows(jpeg_decompress_struct& info, Failure& failure, FileSource& src, uchar* bits, qsizetype stride,
                int width, int height, JpegPart part, RowBuffer wide) {
    if (setjmp(failure.jump)) return false;
    jpeg_create_decompress(&info);
    info.src = &src;
    noteOtherMarkers(&info);
    jpeg_read_header(&info, TRUE);
    if (info.marker_list || info.num_components != 3 ||
        (info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_RGB))
        return false;
    // Blue, green, red and a padding byte of 0xff: RGB32's layout in memory.
    info.out_color_space = JCS_EXT_BGRX;
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned>(part.denominator);
    jpeg_calc_output_dimensions(&info);
    const auto w = static_cast<JDIMENSION>(width), h = static_cast<JDIMENSION>(height);
    if (info.output_components != 4) return false;
    if (part.corner ? (info.output_width < w || info.output_height < h)
                    : (info.output_width != w || info.output_height != h))
        return false;
    jpeg_start_decompress(&info);
    if (info.output_width > w + kCropMargin) {
        // The codec then decodes only the blocks the part and its margin need.
        JDIMENSION left = 0, cropped = w + kCropMargin;
        jpeg_crop_scanline(&info, &left, &cropped);
        if (left != 0 || info.output_width < w + kCropMargin) return false;
    }
    const bool narrower = info.output_width > w;
    if (narrower && info.output_width > wide.width) return false;
    while (info.output_scanline < h) {
        JSAMPROW rows[kRowsPerCall];
        const JDIMENSION first = info.output_scanline;
        const JDIMENSION count = std::min(kRowsPerCall, h - first);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = narrower ? wide.bits + static_cast<qsizetype>(i) * wide.width * 4
                               : bits + static_cast<qsizetype>(first + i) * stride;
        const JDIMENSION got = jpeg_read_scanlines(&info, rows, count);
        if (got == 0) return false;
        if (narrower)
            for (JDIMENSION i = 0; i < got; ++i)
                std::memcpy(bits + static_cast<qsizetype>(first + i) * stride, rows[i], std::size_t(w) * 4);
    }
    // The rows below the part are never decoded.
    if (info.output_scanline < info.output_height) {
        jpeg_abort_decompress(&info);
    } else {
        jpeg_finish_decompress(&info);
    }
    return true;
}

// The resolution as the image reader takes it from the JFIF header.
void setResolution(const jpeg_decompress_struct& info, QImage& target) {
    if (info.density_unit == 1) {
        target.setDotsPerMeterX(int(100. * info.X_density / 2.54));
        target.setDotsPerMeterY(int(100. * info.Y_density / 2.54));
    } else if (info.density_unit == 2) {
        target.setDotsPerMeterX(int(100. * info.X_density));
        target.setDotsPerMeterY(int(100. * info.Y_density));
    }
}

#endif  // JCS_EXTENSIONS

}  // namespace

bool decodePlainJpeg(const QString& path, QImage& target) {
    RegularFile file(path);
    return file.open(QIODevice::ReadOnly) && decodePlainJpeg(file, target);
}

bool decodePlainJpeg(QIODevice& file, QImage& target) { return decodePlainJpeg(file, target, JpegPart{}); }

bool decodePlainJpeg(QIODevice& file, QImage& target, JpegPart part) {
#ifdef JCS_EXTENSIONS
    if (part.denominator != 1 && part.denominator != 2 && part.denominator != 4 && part.denominator != 8) return false;
    if (target.isNull() || target.format() != QImage::Format_RGB32) return false;
    // The decode reads from the start; the device is left where it was.
    const qint64 start = file.pos();
    if (!file.seek(0)) return false;
    // The source's buffer is too big for the stack.
    auto src = std::make_unique<FileSource>();
    src->file = &file;
    src->init_source = startSource;
    src->fill_input_buffer = fillSource;
    src->skip_input_data = skipSource;
    src->resync_to_restart = jpeg_resync_to_restart;
    src->term_source = endSource;
    src->bytes_in_buffer = 0;
    src->next_input_byte = nullptr;

    jpeg_decompress_struct info{};
    Failure failure{};
    info.err = jpeg_std_error(&failure);
    failure.error_exit = stopDecode;
    failure.output_message = keepWarning;
    // Room for the rows of a part narrower than the picture, with its margin.
    RowBuffer wide;
    std::unique_ptr<uchar[]> wideRows;
    if (part.corner) {
        wide.width = static_cast<JDIMENSION>(target.width()) + kCropMargin + 64;
        wideRows = std::make_unique<uchar[]>(std::size_t(wide.width) * 4 * kRowsPerCall);
        wide.bits = wideRows.get();
    }
    uchar* const bits = target.bits();
    const bool decoded =
        decodeRows(info, failure, *src, bits, target.bytesPerLine(), target.width(), target.height(), part, wide);
    if (decoded) {
        setResolution(info, target);
        if (failure.warned) qCWarning(lcJpeg, "%s", failure.firstWarning);
    }
    jpeg_destroy_decompress(&info);
    file.seek(start);
    return decoded;
#else
    (void)file;
    (void)target;
    (void)part;
    return false;
#endif
}

}  // namespace pm

#include "files/jpeg_reader.h"

#include "base/regular_file.h"

#include <QLoggingCategory>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>
#include <system_error>
#include <thread>
#include <vector>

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

// A baseline file with restart markers decodes in stripes of whole restart
// intervals, each on a thread of its own: the codec's entropy decode is
// serial within an interval, and at the scales below 1 the chroma needs no
// upsampling across a stripe's edge, so the stripes give the very pixels a
// single decode gives. Each stripe is a file of its own: the header with the
// stripe's height, its intervals with their markers numbered from 0, and an
// end-of-image marker.
struct ScanLayout {
    qsizetype heightAt = 0;         // the frame header's height field
    qsizetype scanStart = 0;        // the first byte of entropy-coded data
    qsizetype scanEnd = 0;          // the end-of-image marker
    int restartInterval = 0;        // MCUs, 0 for none
    std::vector<qsizetype> ends;    // the first byte of each restart marker
    std::vector<qsizetype> starts;  // the byte after it
};

int bigEndian16(const uchar* p) { return (p[0] << 8) | p[1]; }

// The markers of a plain file up to its scan, read with every length
// checked; false for anything but a single sequential Huffman frame.
bool readFrameMarkers(const QByteArray& data, ScanLayout& layout) {
    const auto* d = reinterpret_cast<const uchar*>(data.constData());
    const qsizetype n = data.size();
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
    qsizetype pos = 2;
    bool frame = false;
    for (;;) {
        if (pos >= n || d[pos] != 0xFF) return false;
        while (pos < n && d[pos] == 0xFF) ++pos;
        if (pos + 2 >= n) return false;
        const int marker = d[pos++];
        const int length = bigEndian16(d + pos);
        if (length < 2 || pos + length > n) return false;
        if (marker == 0xC0 || marker == 0xC1) {
            if (frame || length < 8) return false;
            frame = true;
            layout.heightAt = pos + 3;
        } else if ((marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) ||
                   (marker >= 0xD0 && marker <= 0xD9) || marker == 0x01) {
            return false;
        } else if (marker == 0xDD && length >= 4) {
            layout.restartInterval = bigEndian16(d + pos + 2);
        } else if (marker == 0xDA) {
            layout.scanStart = pos + length;
            return frame;
        }
        pos += length;
    }
}

// The restart markers of the scan and its end; false unless the scan ends
// at an end-of-image marker after exactly markers markers numbered in turn.
bool readRestarts(const QByteArray& data, ScanLayout& layout, std::size_t markers) {
    const auto* d = reinterpret_cast<const uchar*>(data.constData());
    const qsizetype n = data.size();
    // Each marker takes two bytes: a header claiming more is not believed.
    if (markers > std::size_t(n / 2)) return false;
    layout.ends.reserve(markers);
    layout.starts.reserve(markers);
    for (qsizetype i = layout.scanStart; i + 1 < n; ++i) {
        if (d[i] != 0xFF) continue;
        const qsizetype at = i;
        while (i + 1 < n && d[i + 1] == 0xFF) ++i;
        if (i + 1 >= n) return false;
        const int marker = d[++i];
        if (marker == 0x00) continue;
        if (marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7) {
            if (layout.ends.size() == markers || marker != JPEG_RST0 + int(layout.ends.size() % 8)) return false;
            layout.ends.push_back(at);
            layout.starts.push_back(i + 1);
            continue;
        }
        if (marker != JPEG_EOI || layout.ends.size() != markers) return false;
        layout.scanEnd = at;
        return true;
    }
    return false;
}

struct StripeFailure : jpeg_error_mgr {
    std::jmp_buf jump;
    bool warned = false;
};

void stopStripe(j_common_ptr info) { std::longjmp(static_cast<StripeFailure*>(info->err)->jump, 1); }
void noteStripeWarning(j_common_ptr info) { static_cast<StripeFailure*>(info->err)->warned = true; }

// What one stripe decodes: its file, and of the rows it gives, skip rows
// decoded only for their neighbours' sake, then keep rows written to bits,
// width pixels each (of a decode that may be wider: cropped as the single
// decode crops it, through the row buffer).
struct Stripe {
    QByteArray file;
    JDIMENSION skip = 0, keep = 0;
    uchar* bits = nullptr;
    qsizetype stride = 0;
    JDIMENSION width = 0;
    int denominator = 1;
};

// Any warning is a failure, left to a single decode to tell. A failure
// jumps back into this frame: nothing here has a destructor.
bool decodeStripeRows(jpeg_decompress_struct& info, StripeFailure& failure, const Stripe& stripe, RowBuffer wide) {
    if (setjmp(failure.jump)) return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const uchar*>(stripe.file.constData()),
                 static_cast<unsigned long>(stripe.file.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRX;
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned>(stripe.denominator);
    jpeg_start_decompress(&info);
    const JDIMENSION w = stripe.width, rows = stripe.skip + stripe.keep;
    if (info.output_components != 4 || info.output_width < w || info.output_height < rows) return false;
    if (info.output_width > w + kCropMargin) {
        JDIMENSION left = 0, cropped = w + kCropMargin;
        jpeg_crop_scanline(&info, &left, &cropped);
        if (left != 0 || info.output_width < w + kCropMargin) return false;
    }
    const bool narrower = info.output_width > w;
    if (info.output_width > wide.width) return false;
    while (info.output_scanline < rows) {
        JSAMPROW r[kRowsPerCall];
        const JDIMENSION first = info.output_scanline;
        const bool kept = first >= stripe.skip;
        const JDIMENSION count = std::min(kRowsPerCall, (kept ? rows : stripe.skip) - first);
        for (JDIMENSION i = 0; i < count; ++i)
            r[i] = narrower || !kept ? wide.bits + static_cast<qsizetype>(i) * wide.width * 4
                                     : stripe.bits + static_cast<qsizetype>(first - stripe.skip + i) * stripe.stride;
        const JDIMENSION got = jpeg_read_scanlines(&info, r, count);
        if (got == 0) return false;
        if (narrower && kept)
            for (JDIMENSION i = 0; i < got; ++i)
                std::memcpy(stripe.bits + static_cast<qsizetype>(first - stripe.skip + i) * stripe.stride, r[i],
                            std::size_t(w) * 4);
    }
    if (info.output_scanline < info.output_height) {
        jpeg_abort_decompress(&info);
    } else {
        jpeg_finish_decompress(&info);
    }
    return !failure.warned;
}

bool decodeStripe(const Stripe& stripe, JDIMENSION decodedWidth) {
    RowBuffer wide;
    wide.width = decodedWidth;
    const auto rows = std::make_unique<uchar[]>(std::size_t(wide.width) * 4 * kRowsPerCall);
    wide.bits = rows.get();
    jpeg_decompress_struct info{};
    StripeFailure failure;
    info.err = jpeg_std_error(&failure);
    failure.error_exit = stopStripe;
    failure.output_message = noteStripeWarning;
    const bool decoded = decodeStripeRows(info, failure, stripe, wide);
    jpeg_destroy_decompress(&info);
    return decoded;
}

// Pixels a stripe has at the least: fewer do not pay for a thread.
constexpr std::int64_t kStripePixels = 512 * 1024;
constexpr unsigned kMostStripes = 8;
constexpr qint64 kMostStripedBytes = qint64(256) << 20;

// The header of data read as the single decode reads it, and whether the
// stripes can take the file: a plain colour one with restart markers in one
// interleaved sequential scan, decoded at 1 / denominator (0 for the part at
// its size). A failure jumps back into this frame.
bool readPlainHeader(jpeg_decompress_struct& info, Failure& failure, const QByteArray& data, int denominator) {
    if (setjmp(failure.jump)) return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const uchar*>(data.constData()), static_cast<unsigned long>(data.size()));
    noteOtherMarkers(&info);
    jpeg_read_header(&info, TRUE);
    if (info.marker_list || info.num_components != 3 || info.comps_in_scan != 3 || info.progressive_mode ||
        (info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_RGB) || info.restart_interval == 0 ||
        failure.warned)
        return false;
    // Shrunk, chroma upsampled from the rows above and below would differ at
    // a stripe's edge: every component must come out at the output's height.
    if (denominator == 0) return true;
    info.out_color_space = JCS_EXT_BGRX;
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned>(denominator);
    jpeg_calc_output_dimensions(&info);
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& comp = info.comp_info[c];
        if (comp.v_samp_factor * comp.DCT_scaled_size != info.max_v_samp_factor * info.min_DCT_scaled_size)
            return false;
    }
    return true;
}

// The whole picture at 1 / denominator, or (corner, at its size) its
// top-left target-sized part. The part's chroma is upsampled from the rows
// above and below it: each stripe of it also decodes the restart intervals
// just above and below, so that its rows have the neighbours a single
// decode gives them.
bool decodeInStripes(QIODevice& file, QImage& target, int denominator, bool corner) {
    const qint64 size = file.size();
    if (size <= 0 || size > kMostStripedBytes || !file.seek(0)) return false;
    // Most files have no restart markers: their headers tell, and the rest
    // of the file is left unread.
    ScanLayout layout;
    const QByteArray head = file.read(std::min<qint64>(size, 64 * 1024));
    const bool headRead = readFrameMarkers(head, layout);
    if (headRead ? layout.restartInterval == 0 : head.size() == size) return false;
    const QByteArray data = head + file.read(size - head.size());
    if (data.size() != size) return false;
    layout = ScanLayout{};
    if (!readFrameMarkers(data, layout)) return false;

    jpeg_decompress_struct info{};
    Failure failure{};
    info.err = jpeg_std_error(&failure);
    failure.error_exit = stopDecode;
    failure.output_message = keepWarning;
    const bool plain = readPlainHeader(info, failure, data, corner ? 0 : denominator);
    const JDIMENSION width = info.image_width, height = info.image_height;
    const auto mcuWidth = static_cast<JDIMENSION>(info.max_h_samp_factor * DCTSIZE);
    const auto mcuHeight = static_cast<JDIMENSION>(info.max_v_samp_factor * DCTSIZE);
    const unsigned interval = info.restart_interval;
    const qsizetype scanStart =
        plain ? info.src->next_input_byte - reinterpret_cast<const JOCTET*>(data.constData()) : 0;
    QImage resolution(1, 1, QImage::Format_RGB32);
    if (plain) setResolution(info, resolution);
    jpeg_destroy_decompress(&info);
    if (!plain || scanStart != layout.scanStart || mcuWidth == 0 || mcuHeight == 0 ||
        bigEndian16(reinterpret_cast<const uchar*>(data.constData()) + layout.heightAt) != int(height))
        return false;
    const auto d = static_cast<JDIMENSION>(denominator);
    const auto w = static_cast<JDIMENSION>(target.width()), h = static_cast<JDIMENSION>(target.height());
    if (corner ? (d != 1 || w > width || h > height) : (w != (width + d - 1) / d || h != (height + d - 1) / d))
        return false;

    const std::uint64_t perRow = (width + mcuWidth - 1) / mcuWidth, mcuRows = (height + mcuHeight - 1) / mcuHeight;
    const std::uint64_t intervals = (perRow * mcuRows + interval - 1) / interval;
    // A stripe starts where an MCU row and a restart interval both start.
    const std::uint64_t unitRows = interval / std::gcd<std::uint64_t>(perRow, interval);
    const std::uint64_t shownRows = corner ? (h + mcuHeight - 1) / mcuHeight : mcuRows;
    const std::uint64_t context = corner ? unitRows : 0;
    const std::uint64_t units = shownRows / unitRows;
    const std::uint64_t byPixels =
        std::uint64_t(width) * std::min<std::uint64_t>(height, shownRows * mcuHeight) / kStripePixels;
    const std::uint64_t stripes =
        std::min<std::uint64_t>({std::max(1u, std::thread::hardware_concurrency()), kMostStripes, units, byPixels});
    if (stripes < 2) return false;
    if (!readRestarts(data, layout, static_cast<std::size_t>(intervals - 1))) return false;

    // Stripe k shows MCU rows from rowsEach * k, the last down to the part's
    // bottom; its file starts and ends where restart intervals do.
    const std::uint64_t rowsEach = (units + stripes - 1) / stripes * unitRows;
    const QByteArray header = data.left(layout.scanStart);
    uchar* const base = target.bits();
    const JDIMENSION decodedWidth = corner ? w + kCropMargin + 64 : w;
    std::vector<char> done(stripes, 0);
    const auto decode = [&](std::uint64_t k) {
        const std::uint64_t top = rowsEach * k;
        const std::uint64_t bottom = k + 1 == stripes ? shownRows : std::min(shownRows, top + rowsEach);
        if (top >= bottom) return;
        const std::uint64_t from = top - std::min(top, context);
        const std::uint64_t to = std::min(mcuRows, (bottom + context + unitRows - 1) / unitRows * unitRows);
        const std::uint64_t first = from * perRow / interval;
        const std::uint64_t last = to == mcuRows ? intervals : to * perRow / interval;
        const qsizetype begin = first == 0 ? layout.scanStart : layout.starts[first - 1];
        const qsizetype end = last == intervals ? layout.scanEnd : layout.ends[last - 1];
        const JDIMENSION fileTop = JDIMENSION(from) * mcuHeight, shownTop = JDIMENSION(top) * mcuHeight;
        const JDIMENSION fileRows = std::min(height, JDIMENSION(to) * mcuHeight) - fileTop;
        const JDIMENSION shownBottom =
            corner ? std::min(h * d, JDIMENSION(bottom) * mcuHeight) : std::min(height, JDIMENSION(bottom) * mcuHeight);
        Stripe stripe;
        stripe.file = header;
        stripe.file.reserve(header.size() + (end - begin) + 2);
        stripe.file[layout.heightAt] = char(fileRows >> 8);
        stripe.file[layout.heightAt + 1] = char(fileRows & 255);
        const qsizetype body = stripe.file.size();
        stripe.file.append(data.constData() + begin, end - begin);
        for (std::uint64_t m = first; m + 1 < last; ++m)
            stripe.file[body + (layout.starts[m] - 1 - begin)] = char(JPEG_RST0 + int((m - first) % 8));
        stripe.file.append(char(0xFF));
        stripe.file.append(char(JPEG_EOI));
        stripe.skip = (shownTop - fileTop) / d;
        stripe.keep = (shownBottom - shownTop + d - 1) / d;
        stripe.bits = base + static_cast<qsizetype>(shownTop / d) * target.bytesPerLine();
        stripe.stride = target.bytesPerLine();
        stripe.width = w;
        stripe.denominator = denominator;
        done[k] = decodeStripe(stripe, decodedWidth);
    };
    // Memory a stripe cannot have fails that stripe alone; stripes without a
    // thread of their own are decoded on this one.
    const auto run = [&](std::uint64_t k) {
        try {
            decode(k);
        } catch (const std::bad_alloc&) {
            done[k] = 0;
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(stripes - 1);
    std::uint64_t started = 1;
    try {
        for (; started < stripes; ++started) threads.emplace_back(run, started);
    } catch (const std::system_error&) {}
    run(0);
    for (std::uint64_t k = started; k < stripes; ++k) run(k);
    for (std::thread& t : threads) t.join();
    for (std::uint64_t k = 0; k < stripes; ++k)
        if (!done[k] && rowsEach * k < shownRows) return false;
    target.setDotsPerMeterX(resolution.dotsPerMeterX());
    target.setDotsPerMeterY(resolution.dotsPerMeterY());
    return true;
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
    if (part.corner ? part.denominator == 1 : part.denominator > 1) {
        const bool striped = decodeInStripes(file, target, part.denominator, part.corner);
        file.seek(start);
        if (striped) return true;
    }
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

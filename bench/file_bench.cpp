// Opening and saving a 1920 x 1080 surface as BMP and as JPEG at quality 80
// (and saving it as PNG and lossless WebP) through the menu commands, beside the same decode and encode done with the
// image library directly on the same pixels and the same folder, and the
// JPEG decode done by the codec itself.
#include "bench/bench_form.h"
#include "files/jpeg_reader.h"
#include "files/picture_files.h"
#include "form/form1.h"

#include <type_traits>
#include "base/quiet_services.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>
extern "C" {
#include <jpeglib.h>
}

namespace {

// Every dialog answers with one path, every question with Yes.
struct FixedDialog : pm::FileDialog {
    QString path;
    QString run(const pm::FileDialogRequest&, const QString&) override { return path; }
};
struct YesBox : pm::MessageBox {
    bool askYesNo(const QString&, int) override { return true; }
};

struct Session {
    QTemporaryDir dir;
    pm::SetClock clock;
    FixedDialog dialog;
    YesBox box;
    std::unique_ptr<pm::Form1> form;
    Session() {
        pm::FormConfig cfg;
        cfg.screenWidth = 1920;
        cfg.screenHeight = 1080;
        cfg.folder = dir.path();
        form = std::make_unique<pm::Form1>(cfg, clock, dialog, box);
        form->startup();
        // Smooth gradients with fine detail, so JPEG has real work to do.
        pm::PixelRows rows = form->surf.writeRows();
        for (int y = 0; y < rows.height(); ++y) {
            std::uint32_t* r = rows.row(y);
            for (int x = 0; x < rows.width(); ++x) {
                const int red = (x * 255) / 1919;
                const int green = (y * 255) / 1079;
                const int blue = static_cast<int>(127 + 120 * std::sin(x * 0.05) * std::cos(y * 0.03)) ^ ((x * y) & 7);
                r[x] = 0xff000000u | (red << 16) | (green << 8) | (blue & 255);
            }
        }
    }
    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

const char* const kSaveItems[] = {"bmpsave", "jpg80", "pngsave", "webpsave"};

void BM_SaveCommand(benchmark::State& state) {
    Session s;
    s.dialog.path = s.file("out");
    const char* item = kSaveItems[state.range(0)];
    for (auto _ : state) s.form->clickMenu(item);
    state.SetLabel(item);
}

// The plain codec writing the same pixels: into a file opened for writing,
// or (replaceWhole) into a file replaced whole (written beside, flushed to
// disk, renamed), as the save command does: the durable part of its cost.
template <bool replaceWhole>
void plainEncode(benchmark::State& state) {
    Session s;
    const QString path = s.file("plain");
    // BMP, JPEG 80, PNG at the writer's default, WebP at quality 100 (lossless).
    const struct {
        const char* format;
        int quality;
        const char* label;
    } kinds[] = {{"bmp", -1, "bmp"}, {"jpeg", 80, "jpeg 80"}, {"png", -1, "png"}, {"webp", 100, "webp lossless"}};
    const auto& kind = kinds[state.range(0)];
    const QImage& img = s.form->surf.image();
    for (auto _ : state) {
        std::conditional_t<replaceWhole, QSaveFile, QFile> f(path);
        f.open(replaceWhole ? QIODevice::WriteOnly : QIODevice::WriteOnly | QIODevice::Truncate);
        QImageWriter w(&f, kind.format);
        if (kind.quality >= 0) w.setQuality(kind.quality);
        benchmark::DoNotOptimize(w.write(img));
        if constexpr (replaceWhole) f.commit();
    }
    state.SetLabel(kind.label);
}
void BM_PlainEncode(benchmark::State& state) { plainEncode<false>(state); }
void BM_PlainEncodeReplacingWhole(benchmark::State& state) { plainEncode<true>(state); }

// The file to open is written once by the save command itself.
void BM_OpenCommand(benchmark::State& state) {
    Session s;
    s.dialog.path = s.file("in");
    s.form->clickMenu(state.range(0) ? "jpg80" : "bmpsave");
    for (auto _ : state) s.form->clickMenu("bmpopen");
    state.SetLabel(state.range(0) ? "jpeg 80" : "bmp");
}

void BM_PlainDecode(benchmark::State& state) {
    Session s;
    s.dialog.path = s.file("in");
    s.form->clickMenu(state.range(0) ? "jpg80" : "bmpsave");
    for (auto _ : state) {
        QImageReader r(s.dialog.path);
        QImage img = r.read();
        benchmark::DoNotOptimize(img.constBits());
    }
    state.SetLabel(state.range(0) ? "jpeg 80" : "bmp");
}

struct JumpOnError : jpeg_error_mgr {
    std::jmp_buf jump;
};

// libjpeg-turbo's own fastest full decode at its default settings (those the
// image reader and the open command keep): the file read whole, the rows
// decoded straight into 32-bit pixels of an image reused between rounds;
// with eighths below 8, scaled by eighths / 8.
bool decodeStraight(const QByteArray& file, QImage& into, unsigned eighths = 8) {
    jpeg_decompress_struct info;
    JumpOnError err;
    info.err = jpeg_std_error(&err);
    err.error_exit = [](j_common_ptr c) { std::longjmp(static_cast<JumpOnError*>(c->err)->jump, 1); };
    jpeg_create_decompress(&info);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(file.constData()),
                 static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRX;
    info.scale_num = eighths;
    info.scale_denom = 8;
    jpeg_start_decompress(&info);
    if (into.width() != static_cast<int>(info.output_width) || into.height() != static_cast<int>(info.output_height))
        into = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height), QImage::Format_RGB32);
    uchar* bits = into.bits();
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[16];
        const JDIMENSION n = std::min<JDIMENSION>(16, info.output_height - info.output_scanline);
        for (JDIMENSION i = 0; i < n; ++i) rows[i] = bits + (info.output_scanline + i) * into.bytesPerLine();
        jpeg_read_scanlines(&info, rows, n);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// The entropy decode alone: every coefficient of the file read into the
// codec's arrays, nothing transformed or converted.
bool readCoefficients(const QByteArray& file) {
    jpeg_decompress_struct info;
    JumpOnError err;
    info.err = jpeg_std_error(&err);
    err.error_exit = [](j_common_ptr c) { std::longjmp(static_cast<JumpOnError*>(c->err)->jump, 1); };
    jpeg_create_decompress(&info);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(file.constData()),
                 static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    const bool read = jpeg_read_coefficients(&info) != nullptr;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return read;
}

// The JPEG through the codec alone, reading the file each round.
void BM_PlainDecodeStraight(benchmark::State& state) {
    Session s;
    // The save adds the extension, which the codec's own read must name.
    s.dialog.path = s.file("in.jpg");
    s.form->clickMenu("jpg80");
    QImage img;
    for (auto _ : state) {
        QFile f(s.dialog.path);
        f.open(QIODevice::ReadOnly);
        if (!decodeStraight(f.readAll(), img)) {
            state.SkipWithError("the JPEG could not be decoded");
            break;
        }
    }
    state.SetLabel("jpeg 80, libjpeg-turbo");
}

double medianMs(std::vector<double>& v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// The open command, the codec alone and the image reader taking turns on the
// same file, each timed on its own, so that all three meet the same load of a
// shared machine; the counters are their medians and the ratios of those.
// Between rounds the helper threads come to rest, so that neither side is
// timed while they work.
void BM_OpenBesideDecode(benchmark::State& state) {
    Session s;
    s.dialog.path = s.file("in.jpg");
    s.form->clickMenu("jpg80");
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::vector<double> open, codec, reader;
    QImage img;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        s.form->clickMenu("bmpopen");
        const auto t1 = Clock::now();
        // What the open leaves to helper threads (packing the undo step,
        // making memory ready for the next picture) is over before the
        // yardsticks are timed, as it is long over when a user opens the next
        // picture.
        s.form->history().settle(s.form->surf);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto t1b = Clock::now();
        {
            QFile f(s.dialog.path);
            f.open(QIODevice::ReadOnly);
            benchmark::DoNotOptimize(decodeStraight(f.readAll(), img));
        }
        const auto t2 = Clock::now();
        {
            QImageReader r(s.dialog.path);
            QImage read = r.read();
            benchmark::DoNotOptimize(read.constBits());
        }
        const auto t3 = Clock::now();
        open.push_back(ms(t1 - t0));
        codec.push_back(ms(t2 - t1b));
        reader.push_back(ms(t3 - t2));
    }
    const double o = medianMs(open), c = medianMs(codec), r = medianMs(reader);
    state.counters["open_ms"] = o;
    state.counters["codec_ms"] = c;
    state.counters["reader_ms"] = r;
    state.counters["open/codec"] = c > 0 ? o / c : 0;
    state.counters["open/reader"] = r > 0 ? o / r : 0;
    state.SetLabel("jpeg 80");
}

// The BMP, PNG and WebP saves taking turns on the same surface, each timed
// on its own, so that all three meet the same load of a shared machine; the
// counters are their medians and the ratios to the BMP save.
void BM_LosslessSavesBesideBmp(benchmark::State& state) {
    Session s;
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    const auto save = [&](const char* item, const char* name) {
        s.dialog.path = s.file(name);
        const auto t0 = Clock::now();
        s.form->clickMenu(item);
        return ms(Clock::now() - t0);
    };
    std::vector<double> bmp, png, webp;
    for (auto _ : state) {
        bmp.push_back(save("bmpsave", "out.bmp"));
        png.push_back(save("pngsave", "out.png"));
        webp.push_back(save("webpsave", "out.webp"));
    }
    const double b = medianMs(bmp), p = medianMs(png), w = medianMs(webp);
    state.counters["bmp_ms"] = b;
    state.counters["png_ms"] = p;
    state.counters["webp_ms"] = w;
    state.counters["png/bmp"] = b > 0 ? p / b : 0;
    state.counters["webp/bmp"] = b > 0 ? w / b : 0;
    state.counters["png_kb"] = static_cast<double>(QFileInfo(s.file("out.png")).size()) / 1024;
    state.counters["webp_kb"] = static_cast<double>(QFileInfo(s.file("out.webp")).size()) / 1024;
    state.SetLabel("1920x1080");
}

// Writes bytes with one write() into a fresh file at path; with durable, the
// file is then synced, renamed onto target and the folder synced, as the save
// replaces its file. False when anything failed.
bool writeOnce(const QByteArray& bytes, const QByteArray& path, const QByteArray& target, const QByteArray& folder,
               bool durable) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
    if (durable) ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (!durable) return ok;
    ok = ok && rename(path.constData(), target.constData()) == 0;
    const int dfd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ok = fsync(dfd) == 0 && ok;
        close(dfd);
    }
    return ok;
}

// The BMP save beside the floor of writing its bytes: one write() of the
// very file's bytes into a fresh file in the same folder, and the same write
// made durable as the save makes it (synced, renamed onto the target, the
// folder synced). The three take turns, each timed on its own; the counters
// are medians and the ratios of the save to each floor.
void BM_BmpSaveBesideWrite(benchmark::State& state) {
    Session s;
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    s.dialog.path = s.file("save.bmp");
    s.form->clickMenu("bmpsave");
    QFile saved(s.dialog.path);
    saved.open(QIODevice::ReadOnly);
    const QByteArray bytes = saved.readAll();
    const QByteArray folder = QFile::encodeName(s.dir.path());
    const QByteArray fresh = QFile::encodeName(s.file("fresh.bmp"));
    const QByteArray temp = QFile::encodeName(s.file("durable.tmp"));
    const QByteArray target = QFile::encodeName(s.file("durable.bmp"));
    std::vector<double> save, plain, durable;
    for (auto _ : state) {
        auto t0 = Clock::now();
        s.form->clickMenu("bmpsave");
        save.push_back(ms(Clock::now() - t0));
        t0 = Clock::now();
        const bool wrote = writeOnce(bytes, fresh, {}, {}, false);
        plain.push_back(ms(Clock::now() - t0));
        unlink(fresh.constData());
        t0 = Clock::now();
        const bool wroteDurably = writeOnce(bytes, temp, target, folder, true);
        durable.push_back(ms(Clock::now() - t0));
        if (!wrote || !wroteDurably || !s.form->ctl.saveError.isEmpty()) {
            state.SkipWithError("a write failed");
            break;
        }
    }
    const double b = medianMs(save), p = medianMs(plain), d = medianMs(durable);
    state.counters["save_ms"] = b;
    state.counters["write_ms"] = p;
    state.counters["durable_write_ms"] = d;
    state.counters["save/write"] = p > 0 ? b / p : 0;
    state.counters["save/durable_write"] = d > 0 ? b / d : 0;
    state.SetLabel("1920x1080, " + std::to_string(bytes.size()) + " bytes");
}

// A switchable answer to every question.
struct AnswerBox : pm::MessageBox {
    bool answer = false;
    bool askYesNo(const QString&, int) override { return answer; }
};

// One picture at any size: gradients with fine detail, as the surface above.
QImage photo(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* r = reinterpret_cast<QRgb*>(img.scanLine(y));
        const double v = double(y) / h;
        for (int x = 0; x < w; ++x) {
            const double u = double(x) / w;
            const int blue = static_cast<int>(127 + 120 * std::sin(u * 96) * std::cos(v * 32)) ^ ((x * y) & 7);
            r[x] = qRgb(static_cast<int>(u * 255), static_cast<int>(v * 255), blue & 255);
        }
    }
    return img;
}

// A JPEG at quality 80 with a restart marker after every restartRows MCU
// rows, as many cameras write them, through the codec itself.
bool saveWithRestarts(const QImage& img, const QString& path, int restartRows) {
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(img.width());
    info.image_height = static_cast<JDIMENSION>(img.height());
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 80, TRUE);
    info.restart_in_rows = restartRows;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(img.constScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QFile f(path);
    const bool written = f.open(QIODevice::WriteOnly) &&
                         f.write(reinterpret_cast<const char*>(out), static_cast<qint64>(size)) == qint64(size);
    std::free(out);
    return written;
}

// A 6000 x 4000 JPEG opened on a 1920 x 1080 surface at its size (No to the
// question) and shrunk to fit (Yes), beside a 1920 x 1080 JPEG of the same
// content opened as usual and the large one decoded whole as an open without
// the question would: each timed on its own in turns, as above; the counters
// are medians and the ratios to the surface-sized open. Beside them the
// codec alone on the large file: its entropy decode alone (every coefficient
// read, nothing transformed), its decode at 1/8 (the least the shrink can
// decode), and at 3/8 and 4/8 (the two scales the fit could decode at); and
// the at-size open's own decode of the part the surface shows, beside the
// codec's whole decode of the small file, both from memory. With
// restartRows, the large file has a restart marker every restartRows MCU rows.
void openLargeJpeg(benchmark::State& state, int restartRows) {
    QTemporaryDir dir;
    const QString small = dir.filePath("small.jpg"), large = dir.filePath("large.jpg");
    photo(1920, 1080).save(small, "jpeg", 80);
    if (restartRows == 0) {
        photo(6000, 4000).save(large, "jpeg", 80);
    } else if (!saveWithRestarts(photo(6000, 4000), large, restartRows)) {
        state.SkipWithError("the JPEG could not be written");
        return;
    }
    const auto bytesOf = [](const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    const QByteArray smallBytes = bytesOf(small), largeBytes = bytesOf(large);
    QBuffer largeBuffer;
    largeBuffer.setData(largeBytes);
    largeBuffer.open(QIODevice::ReadOnly);
    pm::SetClock clock;
    FixedDialog dialog;
    AnswerBox box;
    pm::FormConfig cfg;
    cfg.screenWidth = 1920;
    cfg.screenHeight = 1080;
    cfg.folder = dir.path();
    pm::Form1 form(cfg, clock, dialog, box);
    form.startup();
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    const auto open = [&](const QString& path, bool shrink) {
        dialog.path = path;
        box.answer = shrink;
        const auto t0 = Clock::now();
        form.clickMenu("bmpopen");
        const double took = ms(Clock::now() - t0);
        form.history().settle(form.surf);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return took;
    };
    const auto timed = [&](auto&& work) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(work());
        return ms(Clock::now() - t0);
    };
    std::vector<double> surface, atSize, shrunk, whole, coefficients, eighth, threeEighths, half, smallCodec, part;
    QImage eighthImg, threeEighthsImg, halfImg, smallImg, partImg(1920, 1080, QImage::Format_RGB32);
    for (auto _ : state) {
        surface.push_back(open(small, false));
        atSize.push_back(open(large, false));
        shrunk.push_back(open(large, true));
        whole.push_back(timed([&] { return pm::loadPicture(large); }));
        coefficients.push_back(timed([&] { return readCoefficients(largeBytes); }));
        eighth.push_back(timed([&] { return decodeStraight(largeBytes, eighthImg, 1); }));
        threeEighths.push_back(timed([&] { return decodeStraight(largeBytes, threeEighthsImg, 3); }));
        half.push_back(timed([&] { return decodeStraight(largeBytes, halfImg, 4); }));
        smallCodec.push_back(timed([&] { return decodeStraight(smallBytes, smallImg); }));
        part.push_back(timed([&] { return pm::decodePlainJpeg(largeBuffer, partImg, pm::JpegPart{1, true}); }));
    }
    const double s = medianMs(surface), a = medianMs(atSize), h = medianMs(shrunk), w = medianMs(whole);
    const double c = medianMs(coefficients), e = medianMs(eighth);
    state.counters["1920x1080_ms"] = s;
    state.counters["6000x4000_at_size_ms"] = a;
    state.counters["6000x4000_shrunk_ms"] = h;
    state.counters["6000x4000_whole_ms"] = w;
    state.counters["coefficients_ms"] = c;
    state.counters["decode_1/8_ms"] = e;
    state.counters["decode_3/8_ms"] = medianMs(threeEighths);
    state.counters["decode_4/8_ms"] = medianMs(half);
    const double sc = medianMs(smallCodec), p = medianMs(part);
    state.counters["codec_1920x1080_ms"] = sc;
    state.counters["at_size_decode_ms"] = p;
    state.counters["at_size_decode/codec_1920x1080"] = sc > 0 ? p / sc : 0;
    state.counters["at_size/1920x1080"] = s > 0 ? a / s : 0;
    state.counters["shrunk/1920x1080"] = s > 0 ? h / s : 0;
    state.counters["coefficients/1920x1080"] = s > 0 ? c / s : 0;
    state.counters["decode_1/8/1920x1080"] = s > 0 ? e / s : 0;
    state.SetLabel(restartRows ? "jpeg 80, restart markers" : "jpeg 80");
}
void BM_OpenLargeJpeg(benchmark::State& state) { openLargeJpeg(state, 0); }
void BM_OpenLargeJpegWithRestarts(benchmark::State& state) { openLargeJpeg(state, 1); }

}  // namespace

BENCHMARK(BM_SaveCommand)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpSaveBesideWrite)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_LosslessSavesBesideBmp)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_PlainEncode)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainEncodeReplacingWhole)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCommand)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDecodeStraight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenBesideDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLargeJpeg)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_OpenLargeJpegWithRestarts)->Unit(benchmark::kMillisecond)->Iterations(15);

namespace {

// Writes the two files the open rows read, through the same commands, so that
// other tools can be timed on the very same files.
int writePictures(const QString& folder, int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Session s;
    const QString bmp = QDir(folder).filePath(QStringLiteral("picture.bmp"));
    const QString jpg = QDir(folder).filePath(QStringLiteral("picture.jpg"));
    s.dialog.path = bmp;
    s.form->clickMenu("bmpsave");
    s.dialog.path = jpg;
    s.form->clickMenu("jpg80");
    return QFileInfo::exists(bmp) && QFileInfo::exists(jpg) ? 0 : 1;
}

// The open command on a file made elsewhere (by bench/compare_tools.sh, in
// formats the program reads but does not write).
void openFileCommand(benchmark::State& state, const QString& path) {
    Session s;
    s.dialog.path = path;
    for (auto _ : state) s.form->clickMenu("bmpopen");
    state.SetLabel(QFileInfo(path).fileName().toStdString());
}

}  // namespace

// --write-pictures=DIR writes DIR/picture.bmp and DIR/picture.jpg (quality 80)
// and runs no benchmark. With PELUMOVER_OPEN_FILE set, BM_OpenFileCommand
// times the open command on that file.
int main(int argc, char** argv) {
    constexpr std::string_view kWrite = "--write-pictures=";
    for (int i = 1; i < argc; ++i)
        if (std::string_view a = argv[i]; a.starts_with(kWrite))
            return writePictures(QString::fromLocal8Bit(a.substr(kWrite.size())), argc, argv);
    if (const QString file = qEnvironmentVariable("PELUMOVER_OPEN_FILE"); !file.isEmpty())
        benchmark::RegisterBenchmark("BM_OpenFileCommand", openFileCommand, file)->Unit(benchmark::kMillisecond);
    return pmbench::runBenchmarks(argc, argv);
}
